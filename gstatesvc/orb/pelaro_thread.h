// gstatesvc/orb/pelaro_thread.h
#pragma once
#include "gstatesvc/orb/export.h"

#include <string>
#include <thread>

// Base of the broker's worker threads and of the service's watch thread.
class GSTATEORB_API PelaroThread {
public:
    explicit PelaroThread(std::string name, bool detached = false);
    virtual ~PelaroThread();
    PelaroThread(const PelaroThread&) = delete;
    PelaroThread& operator=(const PelaroThread&) = delete;

    virtual int Run() = 0;
    virtual int Init() { return 0; }   // below 0 refuses the start
    virtual void Exit() {}

    // 0, or -1 when the thread cannot be created.
    int Start();
    // Waits for the thread; nothing for a detached one or from the thread itself.
    void Join();

    const std::string& Name() const { return m_sName; }
    std::thread::id Id() const { return m_id; }

private:
    void Main();

    std::string m_sName;
    bool m_bDetached = false;
    std::thread m_thread;
    std::thread::id m_id;
};
