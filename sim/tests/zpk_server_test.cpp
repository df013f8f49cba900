// The simulated TCP controller as the client library reaches it: item reads
// and writes, program selection and the run handshake through libZpkLink.so
// loaded by file name, the reader port's registrations and change polls, and
// ncsim serving a TCP machine as its own process.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "ncwire/codes.h"
#include "ncwire/wire.h"
#include "ncwire/nc_item_numbers.h"
#include "platform/codec.h"
#include "platform/testing/foreign_listener.h"
#include "sim/alarm_text.h"
#include "sim/item_map.h"
#include "sim/zpk_server.h"
#include "ncsim_process.h"
#include "sim_test_util.h"
#include "zpk_test_util.h"
#include "zpklink/frame.h"
#include "zpklink/frame_layout.h"
#include "zpklink/tests/zpklink_module.h"

namespace {

using simtest::start_on_free_port;

namespace frame = zpklink::frame;
namespace layout = zpklink::layout;
constexpr unsigned kMachine1 = 0x01000000u;
constexpr unsigned address(int system, int axis) { return ZPK_ADDRESS(1, 0, system, axis); }

sim::ItemClass cls(int item, sim::Variant v = sim::Variant::system) { return *sim::item_class(1, v, item); }

void configure_machine1(decltype(zpkIoctl)* ioctl, int port, const std::string& address = "127.0.0.1") {
    int unused = 0;
    ASSERT_EQ(ioctl(nullptr, 0, ZPK_IOCTL_START_SOCKETS, &unused), 0);
    ZpkProtocol record = TcpRecord(address.c_str(), port);
    ASSERT_EQ(ioctl(nullptr, kMachine1, ZPK_IOCTL_SET_PROTOCOL, &record), 0);
}

class ZpkThroughLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        WriteKezcfg("");
        module = std::make_unique<ZpkLinkModule>();
        Read = module->Get<decltype(zpkReadData)>("zpkReadData");
        Write = module->Get<decltype(zpkWriteData)>("zpkWriteData");
        Select = module->Get<decltype(zpkSelectExecPrg)>("zpkSelectExecPrg");
        Block = module->Get<decltype(zpkGetCurrentPrgBlock)>("zpkGetCurrentPrgBlock");
        Alarm = module->Get<decltype(zpkGetCurrentAlarmMsg)>("zpkGetCurrentAlarmMsg");
        Ioctl = module->Get<decltype(zpkIoctl)>("zpkIoctl");
        port = start_on_free_port(server);
        configure_machine1(Ioctl, port);
    }
    void TearDown() override {
        int unused = 0;
        Ioctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused);
        module.reset();
        server.stop();
    }
    int read_i32(int item, int system, int axis, int& value) {
        const auto c = cls(item);
        std::int32_t v = 0;
        const int rc = Read(nullptr, address(system, axis), c.major, c.minor, &v, ZPK_TYPE_I32);
        value = v;
        return rc;
    }
    std::string read_text(int major, int minor, int system, int axis, int* rc = nullptr) {
        char text[64] = {};
        ZpkText record{sizeof text, text};
        const int r = Read(nullptr, address(system, axis), major, minor, &record, ZPK_TYPE_TEXT);
        if (rc) *rc = r;
        return r == 0 ? std::string(text) : std::string("<") + std::to_string(r) + ">";
    }
    int write_text(int major, int minor, int system, int axis, const std::string& t) {
        std::string copy = t;
        const ZpkText record{static_cast<int>(copy.size()), copy.data()};
        return Write(nullptr, address(system, axis), major, minor, &record, ZPK_TYPE_TEXT);
    }

    sim::Nc nc{simtest::machine(1)};
    sim::ZpkServer server{nc};
    int port = 0;
    std::unique_ptr<ZpkLinkModule> module;
    decltype(zpkReadData)* Read = nullptr;
    decltype(zpkWriteData)* Write = nullptr;
    decltype(zpkSelectExecPrg)* Select = nullptr;
    decltype(zpkGetCurrentPrgBlock)* Block = nullptr;
    decltype(zpkGetCurrentAlarmMsg)* Alarm = nullptr;
    decltype(zpkIoctl)* Ioctl = nullptr;
};

// Each row reads one item through the library in the type the NC interface
// library asks for; the NC answers in the item's own type and the library converts.
struct LinkRead {
    int item;
    sim::Variant variant;
    int system, axis;
    bool text;
    long long number;
    const char* expected_text;
};

TEST_F(ZpkThroughLibrary, ItemReadsAnswerTheMachinesValues) {
    const auto S = sim::Variant::system, Sp = sim::Variant::spindle;
    const LinkRead rows[] = {
        {1, S, 0, 0, false, 1, ""},            {2, S, 0, 0, false, 3, ""},
        {0, S, 1, 0, false, 3, ""},            {91, S, 0, 0, false, 1, ""},
        {4, S, 1, 0, false, 0x0003, ""},       {5, S, 1, 0, false, 1, ""},   // ready; MEM is bit 0
        {97, S, 0, 0, false, 7, ""},           {42, S, 1, 0, false, 1, ""},
        {11, S, 0, 0, true, 0, "KVNC1012M-S  G1"},{7, S, 0, 3, true, 0, "SVA-40"},
        {7, Sp, 0, 1, true, 0, "SPA-37"},      {51, S, 1, 2, true, 0, "Y"},
        {56, S, 1, 1, true, 0, "40000"},       {47, S, 1, 0, true, 0, "10000"},
    };
    for (const LinkRead& r : rows) {
        SCOPED_TRACE("item " + std::to_string(r.item));
        const auto c = cls(r.item, r.variant);
        if (r.text) {
            EXPECT_EQ(read_text(c.major, c.minor, r.system, r.axis), r.expected_text);
        } else {
            std::int32_t v = -12345;
            ASSERT_EQ(Read(nullptr, address(r.system, r.axis), c.major, c.minor, &v, ZPK_TYPE_I32), 0);
            EXPECT_EQ(v, r.number);
        }
    }
    // A 16-bit servo parameter read as a decimal text converts in the library.
    char text[16] = {};
    ZpkText record{sizeof text, text};
    const sim::ItemClass sv = cls(40);
    const std::int16_t gain = -300;
    ASSERT_EQ(Write(nullptr, address(0, 2), sv.major, 42200 + 5, &gain, ZPK_TYPE_I16), 0);
    ASSERT_EQ(Read(nullptr, address(0, 2), sv.major, 42200 + 5, &record, ZPK_TYPE_DECIMAL), 0);
    EXPECT_STREQ(text, "-300");
}

TEST_F(ZpkThroughLibrary, WritesChangeTheNcAndRefusalsComeBackAsTheNcsStatus) {
    const auto rapid = cls(56);
    ASSERT_EQ(write_text(rapid.major, rapid.minor, 1, 2, "25000"), 0);
    sim::Datum d;
    ASSERT_EQ(nc.get_data(1, 2, rapid.major, rapid.minor, 16, d), sim::kOk);
    EXPECT_EQ(d.text, "25000");
    // outside the parameter's limits, not a number, no such item
    EXPECT_EQ(write_text(rapid.major, rapid.minor, 1, 2, "0"), sim::kOutOfRange);
    EXPECT_EQ(write_text(rapid.major, rapid.minor, 1, 2, "fast"), sim::kBadType);
    const std::int32_t one = 1;
    EXPECT_EQ(Write(nullptr, address(1, 0), 1, 12345, &one, ZPK_TYPE_I32), sim::kNoSuchItem);
    int v = 0;
    EXPECT_EQ(read_i32(113, 0, 0, v), 0);
    EXPECT_EQ(Write(nullptr, address(0, 0), cls(113).major, cls(113).minor, &one, ZPK_TYPE_I32), sim::kReadOnly);

    // A hexadecimal text is a number to the NC.
    char hex[] = "1F";
    const ZpkText record{2, hex};
    const auto sv = cls(40);
    ASSERT_EQ(Write(nullptr, address(0, 1), sv.major, 42200 + 7, &record, ZPK_TYPE_HEX), 0);
    ASSERT_EQ(nc.get_data(0, 1, sv.major, 42200 + 7, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 31);

    // Injected faults reach the caller as the NC's status.
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kPartSystems, sim::kTimeOut, 1});
    EXPECT_EQ(read_i32(1, 0, 0, v), sim::kTimeOut);
    nc.inject(sim::Fault{sim::Fault::Kind::refuse_write, nc_item::kRapid, sim::kRefused, 1});
    EXPECT_EQ(write_text(rapid.major, rapid.minor, 1, 2, "26000"), sim::kRefused);
    EXPECT_EQ(read_i32(1, 0, 0, v), 0);
}

TEST_F(ZpkThroughLibrary, AProgramSelectedAndStartedRunsThroughTheHandshake) {
    nc.set_auto_operator(false);
    ASSERT_EQ(nc.put_file(simtest::kSlot, simtest::program({"(smptime=1)", "G91G01X10.F600.", "G04X0.2", "M30"})),
              sim::kOk);
    const char* name = "99999999";
    const ZpkProgramName program{static_cast<int>(std::strlen(name)), name};
    ASSERT_EQ(Select(nullptr, address(1, 0), &program, 16, 0, 0), 0);
    const char* missing = "12";
    const ZpkProgramName none{2, missing};
    EXPECT_EQ(Select(nullptr, address(1, 0), &none, 16, 0, 0), sim::kNoFile);

    const std::int32_t zero = 0;
    ASSERT_EQ(Write(nullptr, address(1, 0), cls(37).major, cls(37).minor, &zero, ZPK_TYPE_I32), 0);
    ASSERT_EQ(Write(nullptr, address(1, 0), cls(34).major, cls(34).minor, &zero, ZPK_TYPE_I32), 0);
    int run = 0, status = 0;
    ASSERT_EQ(read_i32(37, 1, 0, run), 0);
    EXPECT_EQ(run, 1);
    ASSERT_EQ(read_i32(4, 1, 0, status), 0);
    EXPECT_EQ(status, 0x0B) << "in order and running";

    nc.advance(simtest::ticks(0.1));
    char text[128] = {};
    ZpkBlock block{0, sizeof text, text};
    ASSERT_EQ(Block(nullptr, address(1, 0), 1, &block, 258), 0);
    EXPECT_EQ(block.number, 2);
    EXPECT_STREQ(text, "G91G01X10.F600.\r\n");

    ASSERT_TRUE(nc.run_until_idle(simtest::ticks(10)));
    ASSERT_EQ(read_i32(37, 1, 0, run), 0);
    EXPECT_EQ(run, 2);
    ASSERT_EQ(Block(nullptr, address(1, 0), 1, &block, 258), 0);
    EXPECT_EQ(block.number, 0) << "no block once the program ended";

    // A soft-limit alarm is the current alarm message.
    ASSERT_EQ(nc.put_file(simtest::kSlot, simtest::program({"G90G01X9000.F600.", "M30"})), sim::kOk);
    nc.press_cycle_start(1);
    nc.advance(simtest::ticks(0.1));
    char message[128] = {};
    ZpkText alarm{sizeof message, message};
    ASSERT_EQ(Alarm(nullptr, address(1, 0), 1, 0, &alarm, ZPK_TYPE_TEXT), 0);
    // In the controller's code page, as the rest of its texts.
    EXPECT_NE(std::string(message).find(platform::codec::to_cp932(sim::as_text(u8"ｿﾌﾄﾘﾐｯﾄ X+"))), std::string::npos) << message;
}

TEST_F(ZpkThroughLibrary, ACutLineTimesOutAndTheNextRequestReconnects) {
    const int tenths = 3;  // a 300 ms transport time-out
    ASSERT_EQ(Ioctl(nullptr, kMachine1, ZPK_IOCTL_SET_TIMEOUT, const_cast<int*>(&tenths)), 0);
    int v = 0;
    ASSERT_EQ(read_i32(2, 0, 0, v), 0);
    nc.set_link_down(true);
    EXPECT_EQ(read_i32(2, 0, 0, v), static_cast<int>(0x82020014u));
    nc.set_link_down(false);
    ASSERT_EQ(read_i32(2, 0, 0, v), 0);
    EXPECT_EQ(v, 3);
}

// The reader answers kept reads from memory only while the NC answers it: once
// it has heard nothing for longer than the cache age the read goes to the NC.
TEST_F(ZpkThroughLibrary, ACachedValueIsNotServedOnceTheReaderHearsNothing) {
    const int tenths = 3;  // a 300 ms transport time-out for the direct reads
    ASSERT_EQ(Ioctl(nullptr, kMachine1, ZPK_IOCTL_SET_TIMEOUT, const_cast<int*>(&tenths)), 0);
    int age = 0;
    ASSERT_EQ(Ioctl(nullptr, kMachine1, ZPK_IOCTL_GET_CACHE_AGE, &age), 0);
    // Kept read until the reader has registered and polled it.
    int v = 0;
    const auto cached_by = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < cached_by) {
        ASSERT_EQ(read_i32(nc_item::kPartSystems, 0, 0, v), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    nc.set_link_down(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(age + 500));
    EXPECT_EQ(read_i32(nc_item::kPartSystems, 0, 0, v), static_cast<int>(0x82020014u))
        << "a value the reader last heard of " << age << " ms ago is served as current";
    nc.set_link_down(false);
}

// --- the reader port, in frames ------------------------------------------

sockaddr_in loopback(const std::string& address, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    EXPECT_EQ(::inet_pton(AF_INET, address.c_str(), &a.sin_addr), 1) << address;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return a;
}

// One TCP connection to a port of the simulated NC, exchanging whole frames.
class FrameLink {
public:
    explicit FrameLink(int port, const std::string& address = "127.0.0.1") {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(address, port);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        timeval tv{2, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~FrameLink() { ::close(m_fd); }
    FrameLink(const FrameLink&) = delete;
    FrameLink& operator=(const FrameLink&) = delete;

    std::vector<std::uint8_t> exchange(std::vector<std::uint8_t> request) {
        EXPECT_EQ(::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        std::vector<std::uint8_t> area(frame::kReplyArea);
        frame::Reader reader(area, frame::kMaxLength, frame::kHeaderSize);
        while (reader.Check() == frame::Reader::State::Incomplete) {
            const auto want = reader.Want();
            const ssize_t n = ::recv(m_fd, want.data(), want.size(), 0);
            if (n <= 0) {
                ADD_FAILURE() << "no reply";
                return std::vector<std::uint8_t>(frame::kHeaderSize, 0);
            }
            reader.Advance(static_cast<std::size_t>(n));
        }
        area.resize(reader.Received());
        return area;
    }

private:
    int m_fd = -1;
};

// A request frame of a command with room for L bytes after the length word.
std::vector<std::uint8_t> request(std::uint16_t command, std::uint16_t length) {
    std::vector<std::uint8_t> r(length + 2u, 0);
    frame::Frame f(r);
    f.PutU16(0, length);
    f.PutU16(2, command);
    return r;
}

class ReaderPort : public ::testing::Test {
protected:
    void SetUp() override {
        port = start_on_free_port(server);
        link = std::make_unique<FrameLink>(server.reader_port());
    }
    std::vector<std::uint8_t> exchange(std::vector<std::uint8_t> r) { return link->exchange(std::move(r)); }
    struct Key { int major, minor, system, axis; };
    std::vector<std::uint8_t> registration(const std::vector<Key>& add, const std::vector<int>& release) {
        std::vector<std::uint8_t> r(1066, 0);
        frame::Frame f(r);
        f.PutU16(0, 1064);
        f.PutU16(2, 2);
        f.PutI16(4, number);
        f.PutU16(30, static_cast<std::uint16_t>(add.size()));
        for (std::size_t i = 0; i < add.size(); ++i) {
            f.PutI32(36 + 12 * i, add[i].major);
            f.PutI32(40 + 12 * i, add[i].minor);
            f.PutU8(44 + 12 * i, static_cast<std::uint8_t>(add[i].system));
            f.PutU8(45 + 12 * i, static_cast<std::uint8_t>(add[i].axis));
        }
        f.PutU16(804, static_cast<std::uint16_t>(release.size()));
        for (std::size_t i = 0; i < release.size(); ++i) f.PutI32(808 + 4 * i, release[i]);
        return r;
    }
    // Applies a poll reply to the mirror; returns its number of blocks.
    int poll() {
        std::vector<std::uint8_t> r(32, 0);
        frame::Frame f(r);
        f.PutU16(0, 30);
        f.PutU16(2, 1);
        f.PutI16(4, number);
        auto reply = exchange(r);
        frame::Frame in(reply);
        EXPECT_EQ(in.Command(), 1);
        EXPECT_EQ(in.I32(8), 0);
        EXPECT_EQ(in.I16(4), number);
        const int blocks = in.U16(32);
        std::size_t at = 34;
        for (int b = 0; b < blocks; ++b) {
            const std::size_t offset = in.U16(at), length = in.U16(at + 2);
            const auto bytes = in.Bytes(at + 4, length);
            EXPECT_EQ(bytes.size(), length);
            EXPECT_LE(offset + length, mirror.size());
            if (offset + length <= mirror.size()) std::memcpy(mirror.data() + offset, bytes.data(), bytes.size());
            at += 4 + length;
        }
        return blocks;
    }
    // The value of the record of an NC index, as the client's cache holds it.
    bool value(int index, int& type, std::vector<std::uint8_t>& bytes) {
        frame::Frame m(mirror);
        const std::size_t record = 16 + 28 * static_cast<std::size_t>(index);
        if ((m.U16(record + 8) & 3) != 3) return false;
        type = m.I32(record + 20);
        const auto b = m.Bytes(static_cast<std::size_t>(m.I32(record + 12)), static_cast<std::size_t>(m.I32(record + 16)));
        bytes.assign(b.begin(), b.end());
        return true;
    }

    sim::Nc nc{simtest::machine(1)};
    sim::ZpkServer server{nc};
    int port = 0;
    std::unique_ptr<FrameLink> link;
    std::int16_t number = -1;
    std::vector<std::uint8_t> mirror = std::vector<std::uint8_t>(13312, 0);
};

TEST_F(ReaderPort, RegisteredItemsArriveAtThePollAndThenOnlyWhenTheyChange) {
    const auto sv = cls(40), status = cls(4), missing = sim::ItemClass{1, 12345, 3};
    auto reply = exchange(registration({{sv.major, 42210, 0, 1}, {status.major, status.minor, 1, 0},
                                        {missing.major, missing.minor, 0, 0}}, {}));
    frame::Frame in(reply);
    ASSERT_EQ(in.Command(), 2);
    ASSERT_EQ(in.I32(8), 0);
    number = in.I16(4);
    EXPECT_GT(number, 0) << "the NC hands out a registration number";
    const int servo_index = in.I32(36), status_index = in.I32(40);
    EXPECT_GE(servo_index, 0);
    EXPECT_GE(status_index, 0);
    EXPECT_NE(servo_index, status_index);
    EXPECT_LT(in.I32(44), 0) << "an item the NC does not have is refused";

    EXPECT_EQ(poll(), 4) << "value and record of each item";
    int type = 0;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(value(status_index, type, bytes));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x03, 0x00}));
    EXPECT_EQ(poll(), 0) << "nothing changed";

    ASSERT_EQ(nc.set_data(0, 1, sv.major, 42210, 2, sim::Datum::of(0x1234)), sim::kOk);
    EXPECT_GT(poll(), 0);
    ASSERT_TRUE(value(servo_index, type, bytes));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x34, 0x12}));

    // A released index is given again to the next registration.
    reply = exchange(registration({{sv.major, 42211, 0, 1}}, {servo_index}));
    EXPECT_EQ(frame::Frame(reply).I32(36), servo_index);
}

// --- files on the data port, in frames ----------------------------------

std::int32_t status_of(std::vector<std::uint8_t> reply) { return frame::Frame(reply).Status(); }

struct Listing { std::int32_t status; std::vector<std::pair<std::string, std::string>> entries; };
Listing list(FrameLink& link, const std::string& folder) {
    auto open = request(257, 288);
    frame::Frame(open).PutText(32, folder, 256);
    Listing l{status_of(link.exchange(open)), {}};
    if (l.status != 0) return l;
    for (int guard = 0; guard < 100; ++guard) {
        auto read = request(263, 296);
        frame::Frame(read).PutText(40, "*", 2);
        auto reply = link.exchange(read);
        frame::Frame f(reply);
        l.status = f.Status();
        const auto area = f.Bytes(40, static_cast<std::size_t>(f.I16(34)));
        std::vector<std::string> texts;
        std::string text;
        for (std::uint8_t b : area) {
            if (b == 0) {
                texts.push_back(text);
                text.clear();
            } else {
                text.push_back(static_cast<char>(b));
            }
        }
        for (std::size_t i = 0; i + 4 <= texts.size(); i += 4) l.entries.emplace_back(texts[i], texts[i + 1]);
        if (l.status != 0) break;
    }
    return l;
}

TEST(DataPortFiles, AProgramGoesUpInBlocksIsListedComesBackAndIsDeleted) {
    sim::Nc nc(simtest::machine(1));
    sim::ZpkServer server(nc);
    start_on_free_port(server);
    FrameLink link(server.data_port());
    std::string program = "(smptime=1)\r\n";
    while (program.size() < 1700) program += "G91G01X1.F1000.\r\nG91G01X-1.\r\n";
    program += "M30\r\n%";
    const std::string path = "M01:\\PRG\\USER\\4711";
    // The free space of a drive, from the reply's word at 32.
    auto free_space = [&](const std::string& drive, std::int32_t& status) {
        auto ask = request(264, 288);
        frame::Frame(ask).PutText(32, drive, 256);
        auto reply = link.exchange(ask);
        status = status_of(reply);
        return frame::Frame(reply).I32(32);
    };
    std::int32_t asked = -1;
    const std::int32_t free_before = free_space("M01:", asked);
    ASSERT_EQ(asked, 0);
    EXPECT_GT(free_before, 0);

    auto open = request(262, 296);
    frame::Frame(open).PutI16(32, 1);
    frame::Frame(open).PutText(40, path, 256);
    ASSERT_EQ(status_of(link.exchange(open)), 0);
    std::int16_t block = 1;
    std::int32_t status = 0;
    for (std::size_t at = 0; at < program.size(); at += 750, ++block) {
        const std::size_t n = std::min<std::size_t>(750, program.size() - at);
        auto data = request(262, 792);
        frame::Frame f(data);
        f.PutI16(32, 1);
        f.PutI16(34, static_cast<std::int16_t>(n < 750 ? -block : block));
        f.PutI16(36, static_cast<std::int16_t>(n));
        f.PutBytes(40, program.data() + at, n);
        status = status_of(link.exchange(data));
        ASSERT_EQ(status, n < 750 ? 1 : 0) << "block " << block;
    }
    EXPECT_EQ(nc.get_file(path), program);
    EXPECT_EQ(free_space("m01:\\PRG\\", asked), free_before - static_cast<std::int32_t>(program.size()));
    EXPECT_EQ(asked, 0);
    free_space("M02:", asked);
    EXPECT_EQ(asked, sim::kBadAddress) << "the NC has one drive";

    const Listing l = list(link, "M01:\\PRG\\USER\\");
    EXPECT_EQ(l.status, 1);
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].first, "4711");
    EXPECT_EQ(l.entries[0].second, std::to_string(program.size()));

    auto fetch = request(262, 300);
    frame::Frame(fetch).PutI16(32, 2);
    frame::Frame(fetch).PutText(44, path, 256);
    ASSERT_EQ(status_of(link.exchange(fetch)), 0);
    std::string back;
    for (std::int16_t b = 1; b < 10; ++b) {
        auto next = request(262, 300);
        frame::Frame(next).PutI16(32, 2);
        frame::Frame(next).PutI16(34, b);
        auto reply = link.exchange(next);
        frame::Frame f(reply);
        const auto bytes = f.Bytes(40, static_cast<std::size_t>(f.I16(38)));
        back.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (f.Status() != 0) {
            EXPECT_EQ(f.Status(), 1);
            break;
        }
    }
    EXPECT_EQ(back, program);

    auto remove = request(260, 288);
    frame::Frame(remove).PutText(32, path, 256);
    EXPECT_EQ(status_of(link.exchange(remove)), 0);
    EXPECT_TRUE(list(link, "M01:\\PRG\\USER\\").entries.empty());
    EXPECT_EQ(status_of(link.exchange(remove)), sim::kNoFile);

    // A full program area refuses the upload when it opens.
    nc.set_program_area_full(true);
    EXPECT_EQ(status_of(link.exchange(open)), sim::kNoProgramArea);
    EXPECT_EQ(free_space("M01:", asked), 0);
}

// --- ncsim as its own process --------------------------------------------

// ncsim serving an R31 machine of its own on a free base port, ended when the
// object goes.
class NcsimOnTcp {
public:
    // A port free when probed may be taken before ncsim binds it (a client's
    // ephemeral port, another test's server): ncsim then ends with "cannot
    // listen", and the start goes again on another port.
    NcsimOnTcp() {
        const std::string dir = std::getenv("AXIOTUNE_SCRATCH_DIR");
        const std::string machine = dir + "/r31.ini";
        for (int attempt = 0; attempt < kStartAttempts && !serving(); ++attempt) {
            {
                sim::Nc probe(simtest::machine(1));
                sim::ZpkServer s(probe);
                m_nPort = start_on_free_port(s);
            }
            std::ofstream(machine, std::ios::binary) << "[Machine]\r\nController=R31\r\nPort=" << m_nPort << "\r\n";
            m_process = std::make_unique<simtest::NcsimProcess>(machine, dir + "/r31.sock");
            if (!m_process->start()) m_process.reset();
        }
        EXPECT_TRUE(serving()) << "ncsim did not start serving on any of " << kStartAttempts << " ports";
    }

    // Where ncsim's TCP controller listens: its installation's and this user's own address.
    static std::string address() {
        return sim::wire::default_tcp_address(std::filesystem::canonical(NCSIM_PROGRAM).parent_path(), ::getuid());
    }
    int port() const { return m_nPort; }
    int data_port() const { return m_nPort + 2; }
    int reader_port() const { return m_nPort + 3; }
    bool serving() const { return m_process && m_process->running(); }
    // Ends ncsim; true when it ended of itself on SIGTERM.
    bool Stop() { return serving() && m_process->stop(); }

private:
    static constexpr int kStartAttempts = 10;
    std::unique_ptr<simtest::NcsimProcess> m_process;
    int m_nPort = 0;
};

// On an address of its installation's own, so that another folder's or
// another user's controller can listen on the same fixed ports beside it.
TEST(NcsimTcpController, ServesTheLibraryOnItsOwnLoopbackAddressAtThePortPlusTwo) {
    NcsimOnTcp ncsim;
    ASSERT_TRUE(ncsim.serving());
    WriteKezcfg("");
    {
        ZpkLinkModule module;
        auto read = module.Get<decltype(zpkReadData)>("zpkReadData");
        configure_machine1(module.Get<decltype(zpkIoctl)>("zpkIoctl"), ncsim.port(), ncsim.address());
        char text[32] = {};
        ZpkText record{sizeof text, text};
        const auto model = cls(11);
        int rc = -1;
        for (int i = 0; i < 100 && rc != 0; ++i) {
            rc = read(nullptr, address(0, 0), model.major, model.minor, &record, ZPK_TYPE_TEXT);
            if (rc != 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        EXPECT_EQ(rc, 0);
        EXPECT_STREQ(text, "KVNC1012M-S  G1");
        int unused = 0;
        module.Get<decltype(zpkIoctl)>("zpkIoctl")(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused);
    }
    EXPECT_TRUE(ncsim.Stop());
}

// Any local user may listen on this folder's address before its ncsim does
// and relay every frame to an NC of their own. ncsim then does not start and
// says that another program holds the address, and the library, which sends
// nothing to a listener of another user on this computer, says the same.
TEST(NcsimTcpController, AnotherUsersListenerOnItsAddressStopsNcsimAndTheLibrarySendsItNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can listen as another user here";
    const std::string held = NcsimOnTcp::address();
    platform_testing::ForeignListener other(held, 0);
    ASSERT_TRUE(other.listening());
    constexpr int kDataPortOffset = 2;
    const int configured = other.port() - kDataPortOffset;
    ASSERT_GT(configured, 0);

    const std::string machine = std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/held.ini";
    std::filesystem::remove(machine + ".out");
    std::ofstream(machine, std::ios::binary) << "[Machine]\r\nController=R31\r\nPort=" << configured << "\r\n";
    simtest::NcsimProcess ncsim(machine, machine + ".sock");
    EXPECT_FALSE(ncsim.start());
    std::ifstream said(machine + ".out");
    const std::string output((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_NE(output.find("cannot listen on " + held + ":" + std::to_string(other.port()) +
                          ": another program holds the address (a program of user 65534"),
              std::string::npos)
        << output;

    WriteKezcfg("");
    ZpkLinkModule module;
    configure_machine1(module.Get<decltype(zpkIoctl)>("zpkIoctl"), configured, held);
    const auto model = cls(11);
    char text[32] = {};
    ZpkText record{sizeof text, text};
    EXPECT_NE(module.Get<decltype(zpkReadData)>("zpkReadData")(nullptr, address(0, 0), model.major, model.minor,
                                                               &record, ZPK_TYPE_TEXT),
              0);
    EXPECT_EQ(module.Get<decltype(zpkGetLastError)>("zpkGetLastError")(), ZPK_ERROR_LISTENER_NOT_OWN);
    EXPECT_GE(other.connections(), 1) << "the library reached the listener";
    // Whatever the library would send goes at once after the connect.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(other.receives(), 0) << "a request went to another user's listener";
    int unused = 0;
    module.Get<decltype(zpkIoctl)>("zpkIoctl")(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused);
}

// Any local user can open connections to the NC's ports until it closes the
// idle ones, the library's among them. The library makes its links anew, and
// a value the reader held before is never served once the NC has another.
TEST(NcsimTcpController, AfterAFloodOfConnectionsTheLibraryReadsTheNcsValuesAgain) {
    NcsimOnTcp ncsim;
    WriteKezcfg("");
    ZpkLinkModule module;
    auto read = module.Get<decltype(zpkReadData)>("zpkReadData");
    auto ioctl = module.Get<decltype(zpkIoctl)>("zpkIoctl");
    configure_machine1(ioctl, ncsim.port(), ncsim.address());
    const auto item = cls(nc_item::kCommonVariable);
    auto read_value = [&] {
        std::int32_t v = -1;
        return read(nullptr, address(0, 0), item.major, item.minor, &v, ZPK_TYPE_I32) == 0 ? v : -1;
    };
    // Written over a link of its own, as another client of the NC would.
    auto write_elsewhere = [&](std::int32_t value) {
        FrameLink link(ncsim.data_port(), ncsim.address());
        auto r = request(layout::kWriteItem, 312);
        frame::Frame f(r);
        f.PutI32(layout::kItemMajor, item.major);
        f.PutI32(layout::kItemMinor, item.minor);
        f.PutI32(layout::kWriteType, ZPK_TYPE_I32);
        f.PutI32(layout::kWriteValue, value);
        return status_of(link.exchange(r));
    };
    // Reads every 20 ms until the value is the one asked for or the time is up.
    auto reads_until = [&](std::int32_t wanted, std::chrono::milliseconds within) {
        const auto end = std::chrono::steady_clock::now() + within;
        std::int32_t v = -1;
        while ((v = read_value()) != wanted && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return v;
    };
    constexpr auto kCacheTime = std::chrono::milliseconds(1500);  // the reader registers and polls the item
    // How long a value may take to come through on a loaded or sanitized run;
    // the reads end as soon as it does.
    constexpr auto kComesThrough = std::chrono::seconds(20);

    ASSERT_TRUE(ncsim.serving());
    ASSERT_EQ(write_elsewhere(1), 0);
    EXPECT_EQ(reads_until(1, kComesThrough), 1);
    // Kept read, so that the reader serves it from its cache.
    reads_until(-2, kCacheTime);

    // Bursts far beyond what the NC serves at once, on both ports, while the library reads on.
    constexpr int kBursts = 4, kPerBurst = 2 * static_cast<int>(sim::ZpkServer::kMaxConnections);
    for (int burst = 0; burst < kBursts; ++burst) {
        std::vector<int> flood;
        for (int k = 0; k < kPerBurst; ++k) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a = loopback(ncsim.address(), k % 2 ? ncsim.reader_port() : ncsim.data_port());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                flood.push_back(fd);
            else
                ::close(fd);
        }
        read_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const int fd : flood) ::close(fd);
        read_value();
    }

    ASSERT_EQ(write_elsewhere(2), 0);
    EXPECT_EQ(reads_until(2, kComesThrough), 2) << "the library's reads stay with the value from before the flood";
    int unused = 0;
    ioctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused);
}

}  // namespace
