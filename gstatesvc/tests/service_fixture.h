// gstatesvc/tests/service_fixture.h
#pragma once
// The service's parts on a live broker in this process: device table, areas,
// liveness records, the servant on a loopback port, and a stub that calls it.
#include "gstatesvc/device_table.h"
#include "gstatesvc/liveness.h"
#include "gstatesvc/modal_area.h"
#include "gstatesvc/nc_modal_servant.h"
#include "gstatesvc/nc_modal_stub.h"
#include "gstatesvc/orb/pelaro_adapter.h"
#include "gstatesvc/orb/pelaro_client.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_server.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/named_objects.h"
#include "platform/profile.h"

extern char** environ;

namespace gstatetest {

// A client process that lives until it is told to end.
class ClientProcess {
public:
    ClientProcess() {
        char program[] = "sleep";
        char seconds[] = "60";
        char* argv[] = {program, seconds, nullptr};
        EXPECT_EQ(::posix_spawnp(&m_pid, program, nullptr, nullptr, argv, environ), 0);
    }
    ~ClientProcess() { End(); }
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;
    void End() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    // The process id as the service's tables keep it.
    std::uint32_t Pid() const { return static_cast<std::uint32_t>(m_pid); }

private:
    pid_t m_pid = 0;
};


inline void write_config(const char* section, const char* key, const char* value) {
    WritePrivateProfileString(section, key, value, "kezcfg.ini");
}

// A device-use table made before the service, as a client would make it.
class ClientTable {
public:
    explicit ClientTable(int count) {
        bool created = false;
        std::error_code error;
        m_map = platform::named::SharedMemory::create(gstatesvc::kDeviceTableName, gstatesvc::kDeviceTableSize,
                                                      created, error);
        gstatesvc::store<std::int32_t>(View(), count);
    }
    std::uint8_t* View() const { return static_cast<std::uint8_t*>(m_map->data()); }
    gstatesvc::DeviceRecord Record(int i) const { return gstatesvc::device_record(View(), i); }
    // A client's use of a device: its name, and its key in the next slot.
    void Use(int i, const std::string& name, std::uint32_t key) {
        std::memcpy(View() + 4 + 140 * i, name.c_str(), name.size() + 1);
        auto r = Record(i);
        r.SetKey(r.UseCount(), key);
        r.SetUseCount(static_cast<std::uint16_t>(r.UseCount() + 1));
    }

private:
    std::unique_ptr<platform::named::SharedMemory> m_map;
};

// A reader's view of an area: its header and entries, by name.
class AreaReader {
public:
    explicit AreaReader(const std::string& mapping) {
        std::error_code error;
        m_map = platform::named::SharedMemory::open(mapping, error);
    }
    bool Open() const { return m_map != nullptr; }
    const std::uint8_t* Base() const { return static_cast<const std::uint8_t*>(m_map->data()); }
    std::int32_t Owner() const { return gstatesvc::load<std::int32_t>(Base()); }
    std::uint32_t DataSize() const { return gstatesvc::load<std::uint32_t>(Base() + 4); }
    const std::uint8_t* Data() const { return Base() + 8; }
    std::uint8_t* MutableData() const { return static_cast<std::uint8_t*>(m_map->data()) + 8; }
    std::int32_t Tag() const { return gstatesvc::load<std::int32_t>(Data() + 4); }
    std::int32_t ItemCount() const { return gstatesvc::load<std::int32_t>(Data() + 12); }
    const std::uint8_t* Entry(int i) const { return Data() + 16 + 28 * i; }
    std::uint16_t Sequence(int i) const { return gstatesvc::load<std::uint16_t>(Entry(i) + 2); }
    std::uint16_t State(int i) const { return gstatesvc::load<std::uint16_t>(Entry(i) + 8); }
    void TakeData(int i) { gstatesvc::store<std::uint16_t>(MutableData() + 16 + 28 * i + 8, 0); }
    std::uint16_t Attribute(int i) const { return gstatesvc::load<std::uint16_t>(Entry(i) + 10); }
    std::uint32_t Offset(int i) const { return gstatesvc::load<std::uint32_t>(Entry(i) + 12); }
    std::uint32_t Size(int i) const { return gstatesvc::load<std::uint32_t>(Entry(i) + 16); }
    std::int32_t Registration(int i) const { return gstatesvc::load<std::int32_t>(Entry(i) + 20); }
    std::uint32_t SendWord(int i) const { return gstatesvc::load<std::uint32_t>(Entry(i) + 24); }
    std::vector<std::uint8_t> Bytes(std::size_t offset, std::size_t n) const {
        return std::vector<std::uint8_t>(Data() + offset, Data() + offset + n);
    }

private:
    std::unique_ptr<platform::named::SharedMemory> m_map;
};

// True when the named event is set (tested without waiting, and set again).
inline bool event_set(const std::string& name) {
    std::error_code error;
    auto event = platform::named::Event::open(name, error);
    if (!event) return false;
    return event->wait(0) == platform::named::WaitResult::signalled;
}

class LiveService {
public:
    explicit LiveService(bool with_table) {
        if (with_table) m_table.Open();
        m_adapter.Server().m_settings.m_sListenAddress = "127.0.0.1";
        PelaroEnv env;
        m_bOpen = m_adapter.Server().Open(0, "127.0.0.1", 3, env) == 1;
        m_servant = std::make_unique<gstatesvc::NcModalServant>(&m_adapter, m_table, m_areas, m_liveness);
        m_stub = std::make_unique<NcModalStub>(m_servant->m_ref);
        m_loop = std::thread([this] {
            PelaroEnv loop_env;
            m_adapter.Server().RunEventLoop(loop_env);
        });
    }
    ~LiveService() {
        PelaroClient::CloseAll();
        PelaroEnv env;
        m_adapter.Server().Shutdown(env);
        if (m_loop.joinable()) m_loop.join();
        m_servant.reset();
        m_table.Close();
    }
    NcModalStub& Stub() { return *m_stub; }

    gstatesvc::DeviceTable m_table;
    gstatesvc::ModalAreaManager m_areas;
    gstatesvc::LivenessTable m_liveness{m_areas};
    PelaroAdapter m_adapter;
    std::unique_ptr<gstatesvc::NcModalServant> m_servant;
    std::unique_ptr<NcModalStub> m_stub;
    bool m_bOpen = false;
    std::thread m_loop;
};

// Oneway calls return once sent; a two-way call after them on the same
// connection is answered only after they ran.
inline void settle(NcModalStub& stub) {
    PelaroEnv env;
    stub.pcShutdown(-12345, env);
}

}  // namespace gstatetest
