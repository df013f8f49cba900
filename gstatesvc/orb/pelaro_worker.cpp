// gstatesvc/orb/pelaro_worker.cpp
#include "gstatesvc/orb/pelaro_worker.h"

#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_server.h"

#include <algorithm>
#include <sys/epoll.h>

using pelaro::HeldSet;

PelaroWorker::PelaroWorker(PelaroServer& server, std::size_t index)
    : PelaroThread("tORB"), m_server(server), m_nIndex(index), m_staging(kStagingSize) {}

PelaroWorker::~PelaroWorker() { Join(); }

int PelaroWorker::Run() {
    HeldSet& held = m_server.m_held;
    for (;;) {
        if (m_server.Stopping()) {
            return 0;
        }
        // With connections of its own still to serve, the worker only looks
        // whether another connection has spoken before it goes on with them.
        // While connections are held it looks out for a worker kept busy.
        held.MarkIdle(m_nIndex);
        int timeout = -1;
        if (!m_again.empty()) {
            timeout = 0;
        } else if (held.Count() > 0) {
            timeout = held.OtherBusy(m_nIndex) ? HeldSet::kLookMs : kQuietMs;
        }
        int taken = 0;
        if (!held.Wait(m_nIndex, timeout, taken)) {
            return 0;
        }
        HeldSet::Event event;
        while (held.Next(m_nIndex, event)) {
            if (!Handle(event)) {
                return 0;
            }
        }
        // Only a worker that found nothing of its own takes another's work.
        while (taken == 0 && m_again.empty() && held.Steal(m_nIndex, event)) {
            if (!Handle(event)) {
                return 0;
            }
        }
        if (!m_again.empty()) {
            std::vector<PelaroConnection*> again;
            again.swap(m_again);
            for (PelaroConnection* connection : again) {
                Serve(connection);
            }
        }
        const auto now = PelaroConnection::Clock::now();
        if (held.Count() > 0 && held.TurnDue(now, std::chrono::milliseconds(kQuietMs))) {
            LetQuietOnesGo(now);
        }
    }
}

bool PelaroWorker::Handle(const HeldSet::Event& event) {
    switch (event.kind) {
    case HeldSet::Kind::kCancel:
        return false;   // every worker sees it in its own set
    case HeldSet::Kind::kQueue:
        if (PelaroConnection* connection = m_server.m_queue.TryTake()) {
            Adopt(connection);
        }
        break;
    case HeldSet::Kind::kConnection:
        Serve(event.connection);
        break;
    case HeldSet::Kind::kNothing:
        break;
    }
    return true;
}

void PelaroWorker::Adopt(PelaroConnection* connection) {
    // Without a free slot it is served all the same and goes back to the
    // loop afterwards.
    m_server.m_held.Hold(*connection);
    Serve(connection);
}

void PelaroWorker::Serve(PelaroConnection* connection) {
    for (;;) {
        m_server.ReadHeld(*connection, m_staging);
        int run = 0;
        for (;;) {
            bool handle = false;
            bool again = false;
            bool give_back = false;
            {
                std::lock_guard<std::mutex> lock(connection->m_lock);
                const bool ending = connection->m_bCloseWanted || m_server.Stopping();
                if (!ending && !connection->m_pending.empty()) {
                    // After a run of messages the others get their turn.
                    handle = run < static_cast<int>(PelaroConnection::kMaxPending);
                    again = !handle;
                } else if (ending || connection->m_bPeerClosed) {
                    give_back = true;
                } else if (connection->m_bReadPaused || connection->m_bSignalled) {
                    connection->m_bSignalled = false;
                    again = true;   // bytes are left to read
                }
            }
            if (give_back) {
                GiveBack(connection);
                return;
            }
            if (again) {
                if (std::find(m_again.begin(), m_again.end(), connection) == m_again.end()) {
                    m_again.push_back(connection);
                }
                return;
            }
            if (!handle) {
                break;
            }
            ++run;
            PelaroEnv env;
            env.m_sPeerAddress = connection->m_sPeerAddress;
            m_server.HandleMessage(*connection, env);
        }
        if (connection->m_nHeldSlot >= 0) {
            if (m_server.m_held.Release(*connection)) {
                return;   // its next bytes wake a free worker
            }
        } else if (ReturnToLoop(connection)) {
            return;
        }
        // It spoke while being answered: read it again.
    }
}

void PelaroWorker::GiveBack(PelaroConnection* connection) {
    // Out of the held set before the loop may close the socket, whose
    // number could then name another connection.
    m_server.m_held.Drop(*connection);
    m_again.erase(std::remove(m_again.begin(), m_again.end(), connection), m_again.end());
    {
        // Handed back under the connection's lock: the loop frees a
        // connection only after seeing it idle under the same lock.
        std::lock_guard<std::mutex> lock(connection->m_lock);
        --connection->m_nBusy;
        std::lock_guard<std::mutex> done(m_server.m_doneLock);
        m_server.m_done.push_back(connection);
    }
    m_server.Signal(m_server.m_nWake);
}

bool PelaroWorker::ReturnToLoop(PelaroConnection* connection) {
    m_server.m_held.Drop(*connection);
    // Armed in the loop before it is let go, so that nothing that comes
    // between is missed: an event meanwhile sets m_bSignalled.
    if (!m_server.Arm(connection, EPOLL_CTL_MOD)) {
        m_server.RequestClose(*connection);
        GiveBack(connection);
        return true;
    }
    std::lock_guard<std::mutex> lock(connection->m_lock);
    if (connection->m_bSignalled) {
        connection->m_bSignalled = false;
        return false;   // it spoke just now: the event disarmed it again
    }
    --connection->m_nBusy;
    return true;
}

void PelaroWorker::LetQuietOnesGo(PelaroConnection::Clock::time_point now) {
    const auto quiet = std::chrono::milliseconds(kQuietMs);
    std::vector<PelaroConnection*> claimed;
    m_server.m_held.ClaimWhere([&](const PelaroConnection& c) { return now - c.m_lastActivity >= quiet; },
                               claimed);
    const int deadline_ms = m_server.m_settings.m_read.m_nMessageDeadlineMs;
    for (PelaroConnection* connection : claimed) {
        if (connection->InsideMessage() && deadline_ms >= 0 &&
            now - connection->MessageStart() >= std::chrono::milliseconds(deadline_ms)) {
            GiveBack(connection);   // its sender is too slow: no answer
            continue;
        }
        if (!ReturnToLoop(connection)) {
            Adopt(connection);
        }
    }
}
