// zpklink/tests/link_fixture.h
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "zpklink/testnc/test_nc.h"
#include "zpklink/tests/zpklink_module.h"

// The library loaded afresh for each test, with machine 1 on a loopback test
// NC of its own.
class LinkTest : public ::testing::Test {
protected:
    // The top byte of an address word is the machine number, so 0x01000000 is machine 1 with the
    // remaining bytes zero.
    static constexpr unsigned kMachine1 = 0x01000000u;

    void SetUp() override {
        // The settings are written before the library is loaded, so it cannot start on those of an
        // earlier test.
        WriteKezcfg(Settings());
        module = std::make_unique<ZpkLinkModule>();
        ReadData = module->Get<decltype(zpkReadData)>("zpkReadData");
        WriteData = module->Get<decltype(zpkWriteData)>("zpkWriteData");
        SelectExecPrg = module->Get<decltype(zpkSelectExecPrg)>("zpkSelectExecPrg");
        ActivatePLC = module->Get<decltype(zpkActivatePLC)>("zpkActivatePLC");
        GetCurrentAlarmMsg = module->Get<decltype(zpkGetCurrentAlarmMsg)>("zpkGetCurrentAlarmMsg");
        GetCurrentPrgBlock = module->Get<decltype(zpkGetCurrentPrgBlock)>("zpkGetCurrentPrgBlock");
        DispNcConfirm = module->Get<decltype(kezDispNcConfirm)>("kezDispNcConfirm");
        Ioctl = module->Get<decltype(zpkIoctl)>("zpkIoctl");
        SetProto = module->Get<decltype(SetProtocol)>("SetProtocol");
        GetLastErr = module->Get<decltype(zpkGetLastError)>("zpkGetLastError");
        DriveList = module->Get<decltype(zpkGetDriveList)>("zpkGetDriveList");
        int unused = 0;
        ASSERT_EQ(Ioctl(nullptr, 0, ZPK_IOCTL_START_SOCKETS, &unused), 0);
        if (AddMachine1()) {
            // The library adds 2 to the port it is given (64758 is stored as 64760), so the record
            // carries the NC's data port less 2.
            const ZpkProtocol record = TcpRecord("127.0.0.1", nc.DataPort() - 2);
            ASSERT_EQ(Ioctl(nullptr, kMachine1, ZPK_IOCTL_SET_PROTOCOL, const_cast<ZpkProtocol*>(&record)), 0);
        }
    }
    void TearDown() override {
        int unused = 0;
        // The sockets stop, and the background reader with them, while the library is still
        // loaded. After the reset the function pointers below must not be called.
        Ioctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused);
        module.reset();
    }
    // A virtual clock for a stretch of a test. The library's background reader
    // may be waiting on it, so the library's sockets (and the reader with them)
    // stop before the clock goes away, and start again for the rest of the test.
    class VirtualTime {
    public:
        explicit VirtualTime(LinkTest& test) : m_test(test) {}
        // A destructor's body runs before the members are destroyed, so the clock is still alive
        // while the sockets stop.
        ~VirtualTime() {
            int unused = 0;
            m_test.Ioctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused);
            m_test.Ioctl(nullptr, 0, ZPK_IOCTL_START_SOCKETS, &unused);
        }
        VirtualTime(const VirtualTime&) = delete;
        VirtualTime& operator=(const VirtualTime&) = delete;
        platform::clock::VirtualClock clock;

    private:
        // Declared after clock, so it is built on a finished clock and destroyed before it.
        platform::clock::ScopedClock m_use{clock};
        LinkTest& m_test;
    };

    // SetUp writes this text to kezcfg.ini; a derived fixture overrides it to configure machines
    // before the library loads.
    virtual std::string Settings() const { return ""; }
    // A fixture that returns false configures machine 1 itself, through Settings(), and the
    // protocol call is left out.
    virtual bool AddMachine1() const { return true; }

    // The library gets the address of a local copy, so anything it stores there is lost; the
    // result code is returned for the test to check.
    int SetIoctl(unsigned address, int code, int value) { return Ioctl(nullptr, address, code, &value); }
    int GetIoctl(unsigned address, int code) {
        // An unlikely start value, so a call that reports success without storing anything shows
        // up in the caller's comparison.
        int value = -12345;
        EXPECT_EQ(Ioctl(nullptr, address, code, &value), 0);
        return value;
    }

    // Declared before module, so the NC is destroyed after it.
    zpklink::testnc::TestNc nc;
    std::unique_ptr<ZpkLinkModule> module;
    decltype(zpkReadData)* ReadData = nullptr;
    decltype(zpkWriteData)* WriteData = nullptr;
    decltype(zpkSelectExecPrg)* SelectExecPrg = nullptr;
    decltype(zpkActivatePLC)* ActivatePLC = nullptr;
    decltype(zpkGetCurrentAlarmMsg)* GetCurrentAlarmMsg = nullptr;
    decltype(zpkGetCurrentPrgBlock)* GetCurrentPrgBlock = nullptr;
    decltype(kezDispNcConfirm)* DispNcConfirm = nullptr;
    decltype(zpkIoctl)* Ioctl = nullptr;
    decltype(SetProtocol)* SetProto = nullptr;
    decltype(zpkGetLastError)* GetLastErr = nullptr;
    decltype(zpkGetDriveList)* DriveList = nullptr;
};
