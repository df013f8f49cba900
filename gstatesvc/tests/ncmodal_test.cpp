// Every ncModal operation end to end: our stub, the broker, the servant, and
// the modal-data area as a reader sees it in shared memory.
#include "gstatesvc/tests/service_fixture.h"

#include "gstatesvc/nc_modal_skeleton.h"
#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/tests/giop_wire.h"
#include "outside/kezwin/kezwin.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace gstatetest;
using ncmodal::BulkItem;
using ncmodal::BulkItem2;
using ncmodal::ModalItem;

namespace {

// These tests drive the service through its client stub and then open the sender's shared-memory
// area to check entries, data bytes and the tag. The service runs inside the test process, so a
// test can also reach into its areas and swap a handle. Refusals come back as a user exception in
// the environment while the call itself still returns 0. After a send, free or normal registration
// the tests call settle before reading, since the area could otherwise still show its earlier
// contents. One fixture finds areas by the sender's address, the other through a device table.
const std::string kSender = "127.0.0.1";

// Gives 0xFFFFFFFF both when there is no exception and when it is of another type, because
// dynamic_cast yields null for either. A result of 0 therefore means a real user exception whose
// code is 0, which the last test relies on.
std::uint32_t user_code(const PelaroEnv& env) {
    auto* e = dynamic_cast<ncmodal::ncModalException*>(env.Exception());
    return e != nullptr ? e->m_nCode : 0xFFFFFFFFu;
}

ncmodal::OctetSeq bytes(std::initializer_list<int> values) {
    ncmodal::OctetSeq out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Areas here belong to the sender's address, with no device table. The test framework builds a new
// fixture for each test, so each starts with its own service.
class SenderMode : public ::testing::Test {
protected:
    void SetUp() override {
        write_config("ModalService", "UseDeviceTable", "0");
        ASSERT_TRUE(m_service.m_bOpen);
    }
    // A first registration of two items: 4 bytes at 20000 and 2 bytes at 20100.
    void RegisterTwo(std::int32_t tag = 5) {
        // A failed ASSERT in this helper ends only the helper, and the calling test runs on.
        PelaroEnv env;
        const ncmodal::ModalItemSeq items = {{0x70000, 9, 20000, 4, 11, 12}, {1, 8, 20100, 2, 21, 22}};
        // The six data bytes are dealt out in item order by each item's size: 1 to 4 go to 20000,
        // then 5 and 6 to 20100.
        ASSERT_EQ(m_service.Stub().modalFirstRegist1(tag, 2, 32768, 10, items, bytes({1, 2, 3, 4, 5, 6}), env), 0);
        ASSERT_FALSE(env.HasException());
    }
    LiveService m_service{false};
    // Declared after m_service, so it is destroyed first, before the service stops.
    platform::message_box::ScopedResponder m_boxes;
};

TEST_F(SenderMode, FirstRegistrationWritesEntriesDataTagAndSetsTheEvent) {
    RegisterTwo();
    AreaReader area(kSender);
    ASSERT_TRUE(area.Open());
    EXPECT_EQ(area.Owner(), static_cast<std::int32_t>(getpid()));
    EXPECT_EQ(area.DataSize(), 32768u);
    EXPECT_EQ(area.Tag(), 5);
    EXPECT_EQ(area.ItemCount(), 2);
    // State 3 marks an entry that holds data and 0 an empty one. The id 0x70000 reaching entry 0,
    // like 0x10001 reaching entry 1 further down, fits an entry number taken from the low 16 bits.
    EXPECT_EQ(area.State(0), 3);   // id 0x70000: entry 0
    EXPECT_EQ(area.Attribute(0), 9);
    EXPECT_EQ(area.Offset(0), 20000u);
    EXPECT_EQ(area.Size(0), 4u);
    EXPECT_EQ(area.Registration(0), 11);
    EXPECT_EQ(area.SendWord(0), 12u);
    EXPECT_EQ(area.Bytes(20000, 4), bytes({1, 2, 3, 4}));
    EXPECT_EQ(area.State(1), 3);
    EXPECT_EQ(area.Bytes(20100, 2), bytes({5, 6}));
    // The event is named after the owner's process id, the same number the area stores as its
    // owner.
    EXPECT_TRUE(event_set(std::to_string(getpid()) + ".evt"));
}

TEST_F(SenderMode, FormsWithoutTagActAsTagZero) {
    PelaroEnv env;
    // Entry 3 is used although the registered count is 1, so the count does not limit the entry
    // numbers to those below it.
    const ncmodal::ModalItemSeq items = {{3, 1, 16000, 2, 0, 0}};
    ASSERT_EQ(m_service.Stub().modalFirstRegist1(77, 1, 32768, 4, items, bytes({9, 8}), env), 0);
    AreaReader area(kSender);
    EXPECT_EQ(area.Tag(), 77);
    // A copy of the whole area, so the comparison below also catches a change outside the item.
    const auto before = area.Bytes(0, 32768);
    ASSERT_EQ(m_service.Stub().modalFirstRegist("M01", 1, 32768, 4, items, bytes({9, 8}), env), 0);
    EXPECT_EQ(area.Tag(), 0);
    auto after = area.Bytes(0, 32768);
    // The tag starts at byte 4. Both 77 and 0 fit in its lowest byte, so patching that one byte
    // makes the two copies equal if nothing else changed.
    after[4] = 77;   // only the tag differs
    EXPECT_EQ(after, before);

    // A bulk item is an entry number and a new send word; place and length come from the
    // registration.
    m_service.Stub().modalBulkSend1(31, "x", {{3, 5}}, bytes({1, 1}), env);
    settle(m_service.Stub());
    EXPECT_EQ(area.Tag(), 31);
    m_service.Stub().modalBulkSend("name", "label", {{3, 6}}, bytes({2, 2}), env);
    // Runs before the settle, so only the tag of the later call is seen: 41 replaces the 0 of the
    // untagged send.
    m_service.Stub().modalAreaFree1(41, {3}, env);
    settle(m_service.Stub());
    EXPECT_EQ(area.Tag(), 41);
    m_service.Stub().modalAreaFree("name", {3}, env);
    // Fills the entry that was just freed; its tag 0 replaces 41.
    m_service.Stub().modalNormalRegist("name", items, bytes({4, 4}), env);
    settle(m_service.Stub());
    EXPECT_EQ(area.Tag(), 0);
    EXPECT_EQ(area.Bytes(16000, 2), bytes({4, 4}));
}

TEST_F(SenderMode, TooManyItemsIsRefusedWithABoxAndLeavesNoArea) {
    PelaroEnv env;
    // The announced count of 513 is enough for the refusal, as the item list itself is empty. The
    // check comes before any area is made, so none can be opened afterwards.
    EXPECT_EQ(m_service.Stub().modalFirstRegist1(1, 513, 32768, 10, {}, {}, env), 0);
    EXPECT_EQ(user_code(env), 1u);
    ASSERT_EQ(m_boxes.responder.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.responder.boxes()[0].text, "The number of modal registration exceeded the maximum. (512 < 513)");
    EXPECT_EQ(m_boxes.responder.boxes()[0].caption, "GSTATESVC.EXE");
    EXPECT_EQ(m_boxes.responder.boxes()[0].style, 0x10030u);
    EXPECT_FALSE(AreaReader(kSender).Open());
}

TEST_F(SenderMode, GetConfigGrantsAtMost512AndResetsThoseEntries) {
    RegisterTwo();
    PelaroEnv env;
    std::int32_t granted = 0;
    std::int32_t size = 0;
    // The grant is the smaller of the request and 512, so 1000 becomes 512. The size answered is
    // the one the area was registered with.
    EXPECT_EQ(m_service.Stub().modalGetConfig(1000, 0, 4, granted, size, env), 0);
    EXPECT_FALSE(env.HasException());
    EXPECT_EQ(granted, 512);
    EXPECT_EQ(size, 32768);
    AreaReader area(kSender);
    EXPECT_EQ(area.ItemCount(), 512);
    EXPECT_EQ(area.State(0), 0);
    EXPECT_EQ(area.State(1), 0);
    EXPECT_EQ(area.Bytes(20000, 4), bytes({1, 2, 3, 4}));   // data stay
}

// The rule under test: an empty entry accepts only its stored sequence plus one, and an entry that
// holds data accepts only the stored sequence itself. A refused segment leaves the data as they
// were.
TEST_F(SenderMode, SegmentedSendFollowsTheSequenceProtocol) {
    RegisterTwo();
    PelaroEnv env;
    std::int32_t granted = 0;
    std::int32_t size = 0;
    ASSERT_EQ(m_service.Stub().modalGetConfig(4, 0, 4, granted, size, env), 0);
    AreaReader area(kSender);
    // Settles after each send, so every check sees the result of exactly one step.
    auto send = [&](std::uint16_t sequence, int value) {
        m_service.Stub().modalBulkSend2(3, "", {{2, sequence, 6, 24000, 4, 4, 1, 2}},
                                        bytes({value, value, value, value}), env);
        settle(m_service.Stub());
    };
    send(2, 7);   // state 0, stored 0: only 1 is next
    EXPECT_EQ(area.State(2), 0);
    EXPECT_EQ(area.Bytes(24000, 4), bytes({0, 0, 0, 0}));
    send(1, 7);
    EXPECT_EQ(area.State(2), 3);
    EXPECT_EQ(area.Sequence(2), 1);
    EXPECT_EQ(area.Bytes(24000, 4), bytes({7, 7, 7, 7}));
    send(1, 8);   // present: the same sequence overwrites
    EXPECT_EQ(area.Bytes(24000, 4), bytes({8, 8, 8, 8}));
    send(2, 9);   // present: the next one is refused
    EXPECT_EQ(area.Bytes(24000, 4), bytes({8, 8, 8, 8}));
    // Plays the reader: the entry becomes empty but its stored sequence stays 1. That makes 2 the
    // next valid number; had it gone back to 0, the send of 2 would be refused as it was at the
    // start.
    area.TakeData(2);
    send(2, 9);
    EXPECT_EQ(area.State(2), 3);
    EXPECT_EQ(area.Sequence(2), 2);
    EXPECT_EQ(area.Bytes(24000, 4), bytes({9, 9, 9, 9}));
    EXPECT_EQ(area.Tag(), 3);
}

TEST_F(SenderMode, SegmentedSendClearsTheRestOfTheItemAndKeepsPositions) {
    RegisterTwo();
    PelaroEnv env;
    std::int32_t granted = 0;
    std::int32_t size = 0;
    ASSERT_EQ(m_service.Stub().modalGetConfig(8, 0, 4, granted, size, env), 0);
    AreaReader area(kSender);
    // Fills the item's place with a non-zero pattern, so the zeros found later prove that the
    // service cleared them.
    std::memset(area.MutableData() + 25000, 0xEE, 100);
    // Bytes 0 to 39 are for item 4, 40 and 41 for item 5, and 42 for item 6. The last three differ
    // so that a wrong read position shows.
    ncmodal::OctetSeq data(40 + 3, 0x11);
    data[40] = 0x21;
    data[41] = 0x22;
    data[42] = 0x23;
    // Item 4: 40 of 100 bytes; item 5 refused (wrong sequence) with 2 bytes;
    // item 6 takes its byte from after both.
    m_service.Stub().modalBulkSend2(0, "", {{4, 1, 1, 25000, 100, 40, 0, 0}, {5, 9, 1, 26000, 2, 2, 0, 0},
                                            {6, 1, 1, 26100, 1, 1, 0, 0}}, data, env);
    settle(m_service.Stub());
    EXPECT_EQ(area.Bytes(25000, 40), ncmodal::OctetSeq(40, 0x11));
    // 100 bytes of item less 40 sent leaves 60 to clear, from 25040 on.
    EXPECT_EQ(area.Bytes(25040, 60), ncmodal::OctetSeq(60, 0));
    EXPECT_EQ(area.State(5), 0);
    // A refused item must still use up its 2 bytes. If it did not, item 6 would receive 0x21
    // instead of 0x23.
    EXPECT_EQ(area.Bytes(26100, 1), bytes({0x23}));
}

TEST_F(SenderMode, BulkSendUsesRegisteredPlacesAndFreeEmptiesEntries) {
    RegisterTwo();
    PelaroEnv env;
    // Entry 1 comes first, so it takes 9, 9 by its registered size of 2, and entry 0 takes the
    // four sevens. Bytes follow the order of the request, not that of the entries.
    m_service.Stub().modalBulkSend1(8, "lbl", {{1, 555}, {0, 444}}, bytes({9, 9, 7, 7, 7, 7}), env);
    settle(m_service.Stub());
    AreaReader area(kSender);
    EXPECT_EQ(area.SendWord(1), 555u);
    EXPECT_EQ(area.SendWord(0), 444u);
    EXPECT_EQ(area.Bytes(20100, 2), bytes({9, 9}));
    EXPECT_EQ(area.Bytes(20000, 4), bytes({7, 7, 7, 7}));
    EXPECT_EQ(area.State(0), 3);
    // Freeing only empties the entry; the bytes at 20100 stay in the area.
    m_service.Stub().modalAreaFree1(9, {0x10001}, env);
    settle(m_service.Stub());
    EXPECT_EQ(area.State(1), 0);
    EXPECT_EQ(area.State(0), 3);
    EXPECT_EQ(area.Bytes(20100, 2), bytes({9, 9}));
    EXPECT_EQ(area.Tag(), 9);
}

// An item whose mutex cannot be taken: a registration fails with code 1; a
// send empties that entry and the next item still reads its own bytes.
TEST_F(SenderMode, AnItemWhoseMutexCannotBeTaken) {
    RegisterTwo();
    gstatesvc::ModalArea* area = m_service.m_areas.FindArea(kSender);
    ASSERT_NE(area, nullptr);
    // The real handle is kept and put back at the end, so the area gets its own mutex back. The
    // checks in between are EXPECT and not ASSERT, so a failed one cannot skip that step.
    const KezMutex kept = area->m_mutexes[1];
    area->m_mutexes[1] = kKezNoMutex;
    PelaroEnv env;
    // Entry 1 is passed over together with its two eights, so entry 0 still gets the sevens. The
    // old bytes 5, 6 and send word 22 of entry 1 remain.
    m_service.Stub().modalBulkSend1(0, "", {{1, 5}, {0, 6}}, bytes({8, 8, 7, 7, 7, 7}), env);
    settle(m_service.Stub());
    AreaReader reader(kSender);
    EXPECT_EQ(reader.State(1), 0);
    EXPECT_EQ(reader.Bytes(20100, 2), bytes({5, 6}));
    EXPECT_EQ(reader.SendWord(1), 22u);
    EXPECT_EQ(reader.Bytes(20000, 4), bytes({7, 7, 7, 7}));
    EXPECT_EQ(reader.SendWord(0), 6u);

    const ncmodal::ModalItemSeq items = {{0, 1, 20000, 4, 0, 0}, {1, 1, 20100, 2, 0, 0}};
    m_service.Stub().modalNormalRegist1(0, items, bytes({1, 1, 1, 1, 2, 2}), env);
    settle(m_service.Stub());
    EXPECT_EQ(reader.Bytes(20000, 4), bytes({1, 1, 1, 1}));
    EXPECT_EQ(reader.State(1), 0);
    EXPECT_EQ(reader.Bytes(20100, 2), bytes({5, 6}));

    // Items are written in order and nothing is rolled back: item 0 already holds the new bytes
    // when item 1 fails the call.
    EXPECT_EQ(m_service.Stub().modalFirstRegist1(0, 2, 32768, 1, items, bytes({3, 3, 3, 3, 4, 4}), env), 0);
    EXPECT_EQ(user_code(env), 1u);
    EXPECT_EQ(reader.Bytes(20000, 4), bytes({3, 3, 3, 3}));   // written before the failure
    area->m_mutexes[1] = kept;
}

TEST_F(SenderMode, ItemsOutsideTheAreaOrBlockAreNotWritten) {
    PelaroEnv env;
    // Entry 600 does not exist; an item past the area's end and one past the
    // block's end are passed over; the last one still lands.
    const ncmodal::ModalItemSeq items = {{600, 0, 20000, 1, 0, 0}, {1, 0, 32767, 4, 0, 0},
                                         {2, 0, 20000, 1, 0, 0}, {3, 0, 20001, 50, 0, 0}};
    ASSERT_EQ(m_service.Stub().modalFirstRegist1(0, 4, 32768, 1, items, bytes({1, 2, 3, 4, 5, 6}), env), 0);
    AreaReader area(kSender);
    EXPECT_EQ(area.State(1), 0);
    EXPECT_EQ(area.State(2), 3);
    EXPECT_EQ(area.Bytes(20000, 1), bytes({6}));
    EXPECT_EQ(area.State(3), 0);
}

// Items of no bytes with an empty data block: registration, bulk send and
// segmented send take them without touching the area's data.
TEST_F(SenderMode, ItemsOfNoBytesWithAnEmptyBlockAreTaken) {
    PelaroEnv env;
    const ncmodal::ModalItemSeq items = {{0, 9, 20000, 0, 11, 12}, {1, 8, 20100, 0, 21, 22}};
    ASSERT_EQ(m_service.Stub().modalFirstRegist1(4, 2, 32768, 10, items, {}, env), 0);
    ASSERT_FALSE(env.HasException());
    AreaReader area(kSender);
    ASSERT_TRUE(area.Open());
    EXPECT_EQ(area.State(0), 3);
    EXPECT_EQ(area.Size(1), 0u);
    m_service.Stub().modalBulkSend1(6, "", {{1, 555}, {0, 444}}, {}, env);
    settle(m_service.Stub());
    EXPECT_EQ(area.SendWord(1), 555u);
    EXPECT_EQ(area.Tag(), 6);
    std::int32_t granted = 0;
    std::int32_t size = 0;
    ASSERT_EQ(m_service.Stub().modalGetConfig(8, 0, 4, granted, size, env), 0);
    std::memset(area.MutableData() + 25000, 0xEE, 4);
    // The item is 4 bytes long but carries none, so all 4 are cleared and the entry still becomes
    // present.
    m_service.Stub().modalBulkSend2(7, "", {{4, 1, 1, 25000, 4, 0, 0, 0}}, {}, env);
    settle(m_service.Stub());
    EXPECT_EQ(area.State(4), 3);
    EXPECT_EQ(area.Bytes(25000, 4), ncmodal::OctetSeq(4, 0));
    EXPECT_EQ(area.Tag(), 7);
}

TEST_F(SenderMode, PcShutdownReportsARefusal) {
    PelaroEnv env;
    std::vector<int> modes;
    // Stands in for the real shutdown: mode 1 succeeds and any other mode is refused.
    auto old = kezwin::set_shutdown_action([&](int mode) { modes.push_back(mode); return mode == 1 ? 0 : -1; });
    EXPECT_EQ(m_service.Stub().pcShutdown(1, env), 0);
    EXPECT_FALSE(env.HasException());
    EXPECT_EQ(m_service.Stub().pcShutdown(0, env), 0);
    EXPECT_EQ(user_code(env), 10u);
    // The action refers to the local list of modes, so it must be replaced before this test
    // returns.
    kezwin::set_shutdown_action(old);
    EXPECT_EQ(modes, (std::vector<int>{1, 0}));
    EXPECT_FALSE(AreaReader(kSender).Open());   // no area is touched
}

TEST_F(SenderMode, UnknownOperationAndShortOctetsAreSystemReplies) {
    // A raw connection is used because these requests must be malformed in ways the stub would not
    // produce.
    const int fd = connect_loopback(m_service.m_adapter.Server().Port());
    ASSERT_GE(fd, 0);
    // The servant's own object key, so the requests reach it and fail for the operation or the
    // arguments instead.
    const Bytes key = m_service.m_servant->m_ref.m_key;
    {
        PelaroBuffer b;
        begin_request(b, 1, true, key, "modalNoSuchThing");
        ASSERT_TRUE(send_bytes(fd, message_bytes(b)));
        auto answer = recv_message(fd, 3000);
        ASSERT_TRUE(answer);
        // The reply is not decoded; finding the exception's repository id among its bytes is
        // enough.
        EXPECT_NE(std::string(answer->begin(), answer->end()).find("IDL:omg.org/CORBA/BAD_OPERATION:1.0"),
                  std::string::npos);
    }
    {
        PelaroBuffer b;
        // Sent on the same connection, which must therefore survive the first error reply. The
        // arguments are written by hand in the operation's order.
        begin_request(b, 2, true, key, "modalFirstRegist1");
        b.WriteLong(0);
        b.WriteLong(1);
        b.WriteLong(32768);
        b.WriteShort(1);
        b.WriteULong(0);        // no items
        b.WriteULong(1000);     // octets announced, 2 present
        b.WriteOctet(1);
        b.WriteOctet(2);
        ASSERT_TRUE(send_bytes(fd, message_bytes(b)));
        auto answer = recv_message(fd, 3000);
        ASSERT_TRUE(answer);
        EXPECT_NE(std::string(answer->begin(), answer->end()).find("IDL:omg.org/CORBA/MARSHAL:1.0"),
                  std::string::npos);
    }
    ::close(fd);
    // Neither request got as far as making an area.
    EXPECT_FALSE(AreaReader(kSender).Open());
}

// Areas here belong to devices in a table made by the client. The tests create the service
// themselves, after the setting and the device record are in place.
class DeviceMode : public ::testing::Test {
protected:
    void SetUp() override { write_config("ModalService", "UseDeviceTable", "1"); }
    ClientTable m_client{2};
};

TEST_F(DeviceMode, RequestsGoToTheDeviceThatCarriesTheSenderName) {
    m_client.Use(1, kSender, 4242);
    LiveService service(true);
    ASSERT_TRUE(service.m_bOpen);
    EXPECT_EQ(gstatesvc::load<std::int32_t>(m_client.View()), 2);   // kept as the client made it
    PelaroEnv env;
    const ncmodal::ModalItemSeq items = {{0, 0, 15000, 3, 0, 0}};
    // Asks for 100 bytes, yet the area has 32768 and takes an item at 15000, so the requested size
    // does not set the size here.
    ASSERT_EQ(service.Stub().modalFirstRegist1(6, 1, 100, 2, items, bytes({4, 5, 6}), env), 0);
    // The area, its owner and its event all go by the device index 1, not by the sender's address
    // or a process id.
    AreaReader area("MapModalData01");
    ASSERT_TRUE(area.Open());
    EXPECT_EQ(area.Owner(), 1);
    EXPECT_EQ(area.DataSize(), 32768u);
    EXPECT_EQ(area.Bytes(15000, 3), bytes({4, 5, 6}));
    EXPECT_EQ(m_client.Record(1).InUse(), 1);
    EXPECT_TRUE(event_set("1.evt"));
    // Device 0 is in the table too but must not be signalled.
    EXPECT_FALSE(event_set("0.evt"));
}

TEST_F(DeviceMode, ASenderWithoutADeviceHasNoArea) {
    m_client.Use(0, "10.0.0.9", 4242);
    LiveService service(true);
    PelaroEnv env;
    std::int32_t granted = 0;
    std::int32_t size = 0;
    service.Stub().modalGetConfig(4, 0, 1, granted, size, env);
    // Code 0 is still an exception; without one the helper would give 0xFFFFFFFF.
    EXPECT_EQ(user_code(env), 0u);
    EXPECT_EQ(m_client.Record(0).InUse(), 0);
}

}  // namespace
