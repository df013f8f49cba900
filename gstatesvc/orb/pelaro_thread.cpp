// gstatesvc/orb/pelaro_thread.cpp
#include "gstatesvc/orb/pelaro_thread.h"

#include <pthread.h>
#include <system_error>

// Runs a subclass's Init, Run and Exit on a new thread: Start launches Main, which goes on to Run
// and Exit only if Init returns 0 or more. Start returning 0 means just that the thread was
// created.
PelaroThread::PelaroThread(std::string name, bool detached)
    : m_sName(std::move(name)), m_bDetached(detached) {}

PelaroThread::~PelaroThread() {
    // The subclass part is already destroyed here, so a subclass whose Run uses its own members
    // joins in its own destructor, as PelaroWorker does.
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id()) {
            m_thread.detach();
        } else {
            m_thread.join();
        }
    }
}

int PelaroThread::Start() {
    try {
        m_thread = std::thread([this] { Main(); });
    } catch (const std::system_error&) {
        return -1;
    }
    m_id = m_thread.get_id();
    if (!m_sName.empty()) {
        // Thread names are at most 15 characters on Linux.
        ::pthread_setname_np(m_thread.native_handle(), m_sName.substr(0, 15).c_str());
    }
    if (m_bDetached) {
        m_thread.detach();
    }
    return 0;
}

void PelaroThread::Join() {
    if (m_bDetached || !m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) {
        return;
    }
    m_thread.join();
}

void PelaroThread::Main() {
    if (Init() >= 0) {
        Run();
        Exit();
    }
}
