// The modal-data areas: sender mode and device mode, the area tree, and the
// areas that other processes made first.
#include "gstatesvc/tests/service_fixture.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace gstatetest;
using gstatesvc::ModalArea;
using gstatesvc::ModalAreaManager;

namespace {

TEST(SenderAreas, ASecondRegistrationGetsTheSameAreaWhateverItsSize) {
    ModalAreaManager areas;
    areas.Init();
    EXPECT_FALSE(areas.DeviceMode());
    ModalArea* first = nullptr;
    ModalArea* second = nullptr;
    ASSERT_EQ(areas.RegisterArea("10.5.5.5", 20000, first), 0);
    // The larger size is ignored because the name is already registered: the caller gets the
    // existing area of 20000 bytes and no error.
    ASSERT_EQ(areas.RegisterArea("10.5.5.5", 30000, second), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->m_nDataSize, 20000u);
    AreaReader reader("10.5.5.5");
    // In sender mode the owner word holds the id of the process that made the area; in device mode
    // it holds the device index.
    EXPECT_EQ(reader.Owner(), static_cast<std::int32_t>(getpid()));
    EXPECT_EQ(reader.DataSize(), 20000u);
}

TEST(SenderAreas, AnAreaMadeSmallerByAnotherProcessIsRefused) {
    bool created = false;
    std::error_code error;
    // An area is an 8-byte header, with a 32-bit owner and a 32-bit data size, followed by the
    // data, here 100 bytes.
    auto other = platform::named::SharedMemory::create("10.6.6.6", 8 + 100, created, error);
    ASSERT_TRUE(other);
    gstatesvc::store<std::int32_t>(static_cast<std::uint8_t*>(other->data()), 999);
    gstatesvc::store<std::uint32_t>(static_cast<std::uint8_t*>(other->data()) + 4, 100);
    // Has to be in place before RegisterArea raises its message box, so that the box can be
    // inspected below.
    platform::message_box::ScopedResponder boxes;
    ModalAreaManager areas;
    areas.Init();
    ModalArea* area = nullptr;
    // The request for 200 bytes exceeds the 100 recorded in the header, which gives -3 and leaves
    // the output pointer null.
    EXPECT_EQ(areas.RegisterArea("10.6.6.6", 200, area), -3);
    EXPECT_EQ(area, nullptr);
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    // Sizes are shown in hex, the existing one first: 0x64 is 100 and 0xC8 is 200.
    EXPECT_EQ(boxes.responder.boxes()[0].text, "A modal data area exceeded a regulated size. (0x64 -> 0xC8)");
    EXPECT_EQ(boxes.responder.boxes()[0].caption, "GSTATESVC.EXE");
    // Its event does not exist either: an area that fits is still refused.
    EXPECT_EQ(areas.RegisterArea("10.6.6.6", 50, area), -2);
    EXPECT_EQ(areas.FindArea("10.6.6.6"), nullptr);
}

TEST(SenderAreas, AnAreaOfAnotherProcessIsOpenedWithItsObjects) {
    bool created = false;
    std::error_code error;
    auto other = platform::named::SharedMemory::create("10.7.7.7", 8 + 20000, created, error);
    gstatesvc::store<std::int32_t>(static_cast<std::uint8_t*>(other->data()), 4321);
    gstatesvc::store<std::uint32_t>(static_cast<std::uint8_t*>(other->data()) + 4, 20000);
    // The event's name starts with the owner word from the header, 4321, not with this process's
    // id.
    auto event = platform::named::Event::create("4321.evt", true, false, created, error);
    ModalAreaManager areas;
    areas.Init();
    ModalArea* area = nullptr;
    ASSERT_EQ(areas.RegisterArea("10.7.7.7", 20000, area), 0);
    EXPECT_EQ(area->m_nDataSize, 20000u);
    SetEvent(area->m_event);
    // The signal set through the area's handle is seen through the other handle, so both refer to
    // one named event.
    EXPECT_EQ(event->wait(0), platform::named::WaitResult::signalled);
    // Opening an existing area must leave its owner word alone; writing this process's id here
    // would break the link to the objects named after 4321.
    EXPECT_EQ(gstatesvc::load<std::int32_t>(static_cast<std::uint8_t*>(other->data())), 4321);
}

// Names registered in an order that gives nodes with two children; freeing
// any one keeps every other findable.
TEST(AreaTree, FreeingAnyNodeKeepsTheOthersFindable) {
    // In a name-ordered tree without rebalancing, m is the root over f and t, which hold c, h and
    // p, w; g hangs under h and r under p. Freeing each name in turn then covers leaves, nodes
    // with one child and nodes with two.
    const std::vector<std::string> names = {"m", "f", "t", "c", "h", "p", "w", "g", "r"};
    for (const auto& freed : names) {
        ModalAreaManager areas;
        areas.Init();
        for (const auto& n : names) {
            ModalArea* area = nullptr;
            ASSERT_EQ(areas.RegisterArea("10.8." + n, 15000, area), 0) << n;
        }
        areas.FreeArea("10.8." + freed);
        EXPECT_EQ(areas.FindArea("10.8." + freed), nullptr) << freed;
        for (const auto& n : names) {
            if (n == freed) continue;
            EXPECT_NE(areas.FindArea("10.8." + n), nullptr) << freed << " " << n;
        }
        // The freed name must be usable again, and the new node must be reachable from the root.
        ModalArea* again = nullptr;
        EXPECT_EQ(areas.RegisterArea("10.8." + freed, 15000, again), 0) << freed;
        EXPECT_EQ(areas.FindArea("10.8." + freed), again);
    }
}

class DeviceAreas : public ::testing::Test {
protected:
    // Runs before the test body, so the setting is there when Init picks the mode. The client
    // table, a member, already exists by then.
    void SetUp() override { write_config("ModalService", "UseDeviceTable", "1"); }
    ClientTable m_client{3};
};

TEST_F(DeviceAreas, EveryDeviceHasItsAreaFromTheStart) {
    ModalAreaManager areas;
    areas.Init();
    EXPECT_TRUE(areas.DeviceMode());
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "MapModalData%02X", i);
        AreaReader reader(name);
        ASSERT_TRUE(reader.Open()) << i;
        // The owner is the device index here, not a process id.
        EXPECT_EQ(reader.Owner(), i);
        EXPECT_EQ(reader.DataSize(), 32768u);
    }
    std::error_code error;
    // An area's 512 item mutexes are one object, which readers open by the
    // item mutex names.
    bool created = true;
    EXPECT_TRUE(platform::named::MutexGroup::create("2.items", 512, created, error));
    // Starting from true, a false value shows that the call itself reported an existing object.
    EXPECT_FALSE(created);
    EXPECT_TRUE(platform::named::Event::open("2.evt", error));
    // Three client records give devices 0 to 2, so no objects may exist for index 3.
    EXPECT_FALSE(platform::named::Event::open("3.evt", error));
}

TEST_F(DeviceAreas, OnlyASenderNamedInAUsedRecordGetsAnArea) {
    m_client.Use(1, "10.9.0.1", 77);
    // Record 2 starts at 4 + 140 * 2 = 284 bytes into the view. Nine bytes are the eight
    // characters of the name and its terminator.
    std::memcpy(m_client.View() + 4 + 140 * 2, "10.9.0.2", 9);   // named, but nobody uses it
    ModalAreaManager areas;
    areas.Init();
    ModalArea* area = nullptr;
    EXPECT_EQ(areas.RegisterArea("10.9.0.2", 0, area), -1);
    EXPECT_EQ(areas.RegisterArea("10.9.0.3", 0, area), -1);
    EXPECT_EQ(area, nullptr);
    EXPECT_FALSE(AreaReader("10.9.0.3").Open());
    // The size passed is 0, yet the area has 32768 bytes: a device area's size is fixed and does
    // not come from the caller.
    ASSERT_EQ(areas.RegisterArea("10.9.0.1", 0, area), 0);
    EXPECT_EQ(m_client.Record(1).InUse(), 1);
    EXPECT_EQ(area->m_nDataSize, 32768u);
}

TEST_F(DeviceAreas, AFreedDeviceKeepsItsMappingAndData) {
    m_client.Use(0, "10.9.1.1", 77);
    ModalAreaManager areas;
    areas.Init();
    ModalArea* area = nullptr;
    ASSERT_EQ(areas.RegisterArea("10.9.1.1", 0, area), 0);
    area->m_data[20000] = 0x5A;
    // Kept aside because the area pointer is not to be used once FreeArea has run.
    std::uint8_t* view = area->m_view;
    areas.FreeArea("10.9.1.1");
    EXPECT_EQ(areas.FindArea("10.9.1.1"), nullptr);
    ModalArea* again = nullptr;
    ASSERT_EQ(areas.RegisterArea("10.9.1.1", 0, again), 0);
    EXPECT_EQ(again->m_view, view);
    EXPECT_EQ(again->m_data[20000], 0x5A);
}

TEST_F(DeviceAreas, AnExistingDeviceAreaKeepsItsContents) {
    bool created = false;
    std::error_code error;
    // 32776 is the 8-byte header plus 32768 data bytes, the full size of a device area.
    auto early = platform::named::SharedMemory::create("MapModalData01", 32776, created, error);
    static_cast<std::uint8_t*>(early->data())[100] = 0x33;
    ModalAreaManager areas;
    areas.Init();
    EXPECT_EQ(static_cast<std::uint8_t*>(early->data())[100], 0x33);
    // The header was never filled in, so its size word is still the zero of fresh shared memory.
    // Init writes the size only into areas it creates itself.
    EXPECT_EQ(gstatesvc::load<std::uint32_t>(static_cast<std::uint8_t*>(early->data()) + 4), 0u);
}

}  // namespace
