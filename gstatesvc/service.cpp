// gstatesvc/service.cpp
#include "gstatesvc/service.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <new>
#include <pthread.h>
#include <sys/signalfd.h>

#include "gstatesvc/client_watch.h"
#include "gstatesvc/device_table.h"
#include "gstatesvc/liveness.h"
#include "gstatesvc/modal_area.h"
#include "gstatesvc/nc_modal_servant.h"
#include "gstatesvc/orb/pelaro_adapter.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_orb.h"
#include "gstatesvc/orb/pelaro_server.h"
#include "gstatesvc/refused_object.h"
#include "gstatesvc/sender_filter.h"
#include "gstatesvc/service_log.h"
#include "outside/kezcfg/kezcfg.h"
#include "platform/paths.h"

namespace gstatesvc {

std::vector<std::string> split_command_line(const std::string& text) {
    const std::string line = text.substr(0, kCommandLineLimit - 1);
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

namespace {

constexpr const char* kSyncEventName = "NETMDL_PROCESS_SYNC_EVENT";

// What lives for the whole process: the watch thread may still use it when
// start-up fails, so it is never destroyed.
struct ServiceState {
    DeviceTable m_table;
    ModalAreaManager m_areas;
    LivenessTable m_liveness{m_areas};
};

// What a failed start says on stderr: the step that failed and, where the
// broker raised an exception, which and why.
std::string start_failure_text(int code, const PelaroEnv& env, int system_error) {
    std::string text;
    switch (code) {
        case kExitNoObject: text = "out of memory while starting"; break;
        case kExitWatchStart: text = "cannot open the control area or start the client watch"; break;
        case kExitBrokerInit: text = "cannot start the request broker"; break;
        case kExitAdapterInit: text = "cannot open the broker's listening socket"; break;
        case kExitReference: text = "cannot make the service's object reference"; break;
        case kExitLoop: text = "the broker's network loop failed"; break;
        default: text = "start failed"; break;
    }
    if (const PelaroSystemException* e = env.SystemException()) {
        text += " (";
        text += e->RepositoryId();
        char minor[24];
        std::snprintf(minor, sizeof minor, ", minor 0x%08x", static_cast<unsigned>(e->m_nMinor));
        text += minor;
        if (e->m_nMinor == pelaro::kMinorBind || e->m_nMinor == pelaro::kMinorListen) {
            text += e->m_nMinor == pelaro::kMinorBind ? ": bind: " : ": listen: ";
            text += std::strerror(system_error);
        } else if (e->m_nMinor == pelaro::kMinorPortRange) {
            text += ": the port (-P or PELARO_PORTNUM) is not within 1-65535";
        } else if (e->m_nMinor == pelaro::kMinorWorkerCountText) {
            text += ": the worker count after -t is not a number";
        }
        text += ")";
    }
    return text;
}

// A failed start is said on stderr and in the service's log.
void report_start_failure(const std::string& text) { log_line(text, true); }

// SIGTERM and SIGINT, where the program has blocked them for every thread,
// as a descriptor the watch thread waits on: they end the service as its
// last client's end does. -1 when neither is blocked (the service run inside
// another program keeps that program's handling).
int stop_signal_fd() {
    sigset_t blocked;
    sigemptyset(&blocked);
    if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0) return -1;
    sigset_t stop;
    sigemptyset(&stop);
    for (int signal : {SIGTERM, SIGINT})
        if (sigismember(&blocked, signal) == 1) sigaddset(&stop, signal);
    if (sigisemptyset(&stop) != 0) return -1;
    return ::signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
}

// How long the end waits for the watch thread to let go of what it holds,
// and how often it looks.
constexpr auto kWatchEndLimit = std::chrono::seconds(5);
constexpr auto kWatchEndPoll = std::chrono::milliseconds(5);

}  // namespace

}  // namespace gstatesvc

int GStateSvcMain(const std::string& command_line) {
    using namespace gstatesvc;
    std::vector<std::string> words = split_command_line(command_line);
    // The broker reads the words after a program name.
    std::string program = "gstatesvc";
    std::vector<char*> argv{program.data()};
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;

    HANDLE ready = CreateEvent(nullptr, FALSE, FALSE, kReadyEventName);
    auto* state = new (std::nothrow) ServiceState;
    if (state == nullptr) {
        if (ready != nullptr) CloseHandle(ready);
        return kExitNoObject;
    }
    state->m_table.Open();
    ServiceParts parts{state->m_table, state->m_areas, state->m_liveness};

    std::unique_ptr<NcModalServant> servant;
    std::unique_ptr<PelaroAdapter> adapter;
    ClientWatchThread* watch = nullptr;
    bool watch_running = false;
    // Release at every exit. The state stays when the watch thread has run:
    // the process is ending and the thread object may still be in it.
    PelaroEnv env;
    int system_error = 0;
    std::string failure_detail;
    auto finish = [&](int code) {
        if (code != kExitNormal && code != kExitAreas) {
            std::string text = start_failure_text(code, env, system_error);
            if (!failure_detail.empty()) text += ": " + failure_detail;
            report_start_failure(text);
        }
        if (watch_running) {
            // The watch ends before the servant and the server go, as it
            // uses both until then. A start that failed ends it without
            // ending the service; after a normal end it has shut the server
            // down and is just finishing (its last client or a stop signal).
            if (code != kExitNormal) watch->RequestStop();
            const auto until = std::chrono::steady_clock::now() + kWatchEndLimit;
            while (!watch->Finished() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(kWatchEndPoll);
        }
        servant.reset();
        adapter.reset();
        if (!watch_running) {
            delete watch;
            state->m_table.Close();
            delete state;
        } else {
            // What the watch held goes too, so that nothing is left in
            // /dev/shm.
            if (watch->Finished()) {
                watch->CloseControlArea();
                state->m_areas.Shutdown();
                state->m_table.Close();
            } else if (state->m_table.m_mutex != kKezNoMutex) {
                KezWinCloseMutex(state->m_table.m_mutex);
                state->m_table.m_mutex = kKezNoMutex;
            }
        }
        if (ready != nullptr) CloseHandle(ready);
        ready = nullptr;
        platform::named::remove_guard_if_unused();
        return code;
    };

    watch = new (std::nothrow) ClientWatchThread(parts, ready);
    if (watch == nullptr) return finish(kExitNoObject);
    watch->SetStopSignals(stop_signal_fd());
    if (watch->OpenControlArea() != 0) {
        failure_detail = refused_object(platform::named::ObjectKind::shared_memory, kControlAreaName);
        if (failure_detail.empty())
            failure_detail = refused_object(platform::named::ObjectKind::event, kHandInEventName);
        return finish(kExitWatchStart);
    }
    if (watch->Start() != 0) return finish(kExitWatchStart);
    watch_running = true;
    WaitForSingleObject(ready, INFINITE);

    PelaroOrb* orb = PelaroOrb::Init(argc, argv.data(), "", env);
    if (orb == nullptr || env.HasException()) return finish(kExitBrokerInit);
    // The NCs deliver over the network: listen on every local address (or
    // the one configured) and serve this PC and the configured NCs only.
    PelaroServer::Defaults().m_sListenAddress = kezcfg::service_listen_address();
    auto senders = std::make_shared<SenderFilter>(kezcfg::machine_names());
    PelaroServer::Defaults().m_acceptPeer = [senders](const std::string& peer) { return senders->Accept(peer); };
    PelaroServer::Defaults().m_nIdleTimeoutMs = kezcfg::service_idle_timeout_ms();
    errno = 0;
    adapter.reset(orb->InitAdapter(argc, argv.data(), "", env));
    system_error = errno;
    if (adapter == nullptr || env.HasException()) return finish(kExitAdapterInit);
    watch->SetServer(&adapter->Server());

    servant.reset(new (std::nothrow) NcModalServant(adapter.get(), state->m_table, state->m_areas,
                                                   state->m_liveness));
    if (servant == nullptr) return finish(kExitNoObject);
    if (!state->m_areas.InitFailure().empty()) {
        // Serving without them would lose every NC's data without a trace.
        report_start_failure(state->m_areas.InitFailure());
        return finish(kExitAreas);
    }
    std::string reference;
    if (servant->m_ref.IsNil() || !orb->ObjectToString(servant->m_ref, reference, env))
        return finish(kExitReference);

    if (HANDLE sync = OpenEvent(EVENT_ALL_ACCESS, FALSE, kSyncEventName)) {
        SetEvent(sync);
        CloseHandle(sync);
    }
    adapter->Server().RunEventLoop(env);
    return finish(env.HasException() ? kExitLoop : kExitNormal);
}
