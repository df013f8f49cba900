/*
 * Drives the library's C functions against a simulated NC over a real local socket and compares
 * what the caller gets with what the NC holds. Most tests run the NC and its server inside the
 * test process, so they can read items, move time or inject faults directly, past the wire. The
 * last one starts ncsim as a process of its own to see what outlives a restart. In both cases
 * AXIOTUNE_NCSIM_SOCKET leads the library to the right server, so it has to be set before the
 * first call that needs an exchange.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ncwire/codes.h"
#include "ncwire/wire.h"
#include "outside/ctrllink32/ctrllink32.h"
#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"
#include "sim/server.h"

extern char** environ;

namespace {

constexpr uint32_t kMachine = 0x01000000u;
// 0x01000100. Items that belong to a part system are asked for with this address; kMachine alone
// carries part system 0.
constexpr uint32_t kSystem1 = kMachine | (1u << 8);

// AXIOTUNE_SCRATCH_DIR must be set for the run, as its value goes into a string unchecked.
std::string scratch(const std::string& name) { return std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/" + name; }

// An NC served on a socket of the test's own, which the layer is pointed at.
class Served : public ::testing::Test {
protected:
    explicit Served(int controller_type = 0) : nc(spec(controller_type)), server(nc) {}
    static sim::MachineSpec spec(int ct) {
        auto s = sim::default_machine();
        s.controller_type = ct;
        s.auto_operator = false;
        return s;
    }
    void SetUp() override {
        // The process number keeps test programs that run side by side from meeting on one socket.
        path = scratch("nc-" + std::to_string(::getpid()) + ".sock");
        ::setenv("AXIOTUNE_NCSIM_SOCKET", path.c_str(), 1);
        std::string error;
        ASSERT_TRUE(server.start(path, error)) << error;
    }
    void TearDown() override { server.stop(); }
    int get_text(uint32_t address, int major, int minor, int axis_bit, std::string& text, int capacity = 32) {
        // Filled with 'x' so that a terminator found after a good read must have come from the
        // library and not from a zeroed buffer.
        std::vector<char> buffer(static_cast<std::size_t>(capacity), 'x');
        KezBuffer record{capacity, buffer.data()};
        const int r = kezGetData(0, address, major, minor, axis_bit, &record, 16);
        text = buffer.data();
        return r;
    }
    // Replaces a program on the NC by way of the library and returns the first non-zero code.
    int put_program(const char* path, const std::string& text) {
        int h = 0;
        // The result is ignored, since the file may well not exist yet.
        kezRemoveFile(0, kMachine, path);
        if (int r = kezCreateFile(0, kMachine, path, 2, &h)) return r;
        // Sends blocks of at most 250 bytes: a text of 686 bytes goes as 250, 250 and 186.
        for (std::size_t off = 0; off < text.size(); off += 250) {
            std::string block = text.substr(off, 250);
            KezBuffer b{static_cast<int32_t>(block.size()), block.data()};
            int count = 0;
            if (int r = kezWriteFile(0, kMachine, h, &b, &count)) return r;
            // A short write carries no error code of its own, so it is turned into -1 here.
            if (count != static_cast<int>(block.size())) return -1;
        }
        return kezCloseFile(0, kMachine, h);
    }
    std::string path;
    // Declared before the server, which is constructed from it: members are built in this order
    // and destroyed in reverse, so the NC outlives its server.
    sim::Nc nc;
    sim::Server server;
};

TEST_F(Served, ItemsOfEveryKindCrossTheLink) {
    std::string text;
    EXPECT_EQ(get_text(kMachine, 59, 38, 1 << 2, text), 0);  // amplifier of serial axis 3
    EXPECT_EQ(text, "SVA-40");
    EXPECT_EQ(get_text(kSystem1, 35, 10, 0, text), 0);
    EXPECT_EQ(text, "RDY");
    EXPECT_EQ(get_text(kSystem1, 35, 10, 0, text, 3), 0) << "cut to the buffer, terminated";
    EXPECT_EQ(text, "RD");
    int16_t code = -1;
    // The same item as the "RDY" above, now asked for as a 2-byte integer: the requested type
    // alone decides which form the caller gets.
    EXPECT_EQ(kezGetData(0, kSystem1, 35, 10, 0, &code, 2), 0);
    EXPECT_EQ(code, 2);
    int32_t count = 0;
    EXPECT_EQ(kezGetData(0, kMachine, 2, 2, 0, &count, 3), 0);
    EXPECT_EQ(count, 3);
    int8_t base = 0;
    EXPECT_EQ(kezGetData(0, kMachine, 2, 105, 0, &base, 1), 0);
    EXPECT_EQ(base, 7);
    double as_double = 0;
    int32_t first4 = 0;
    EXPECT_EQ(kezGetData(0, kSystem1, 127, 2001, 1, &as_double, 5), 0);
    std::memcpy(&first4, &as_double, 4);
    EXPECT_EQ(first4, 40000) << "a double request gets a 32-bit integer in its first 4 bytes";
    // writes: an integer, a double (truncated), a text, a servo word
    int32_t g0tl = 150;
    EXPECT_EQ(kezSetData(0, kSystem1, 127, 2004, 1 << 1, &g0tl, 3), 0);
    double clamp = 7999.9;
    EXPECT_EQ(kezSetData(0, kSystem1, 127, 2002, 1 << 1, &clamp, 5), 0);
    char value[32] = "180";
    KezBuffer rec{32, value};
    EXPECT_EQ(kezSetData(0, kSystem1, 127, 2005, 1 << 1, &rec, 16), 0);
    int16_t sv = -3;
    EXPECT_EQ(kezSetData(0, kMachine, 96, 12, 1 << 0, &sv, 2), 0);
    // Read from the NC itself, past the library, so a mistake made alike in writing and reading
    // back could not hide. The bit 1 << 1 has to arrive as axis 2.
    sim::Datum d;
    ASSERT_EQ(nc.get_data(1, 2, 127, 2004, 3, d), 0);
    EXPECT_EQ(d.number, 150);
    ASSERT_EQ(nc.get_data(1, 2, 127, 2002, 3, d), 0);
    EXPECT_EQ(d.number, 7999);
    ASSERT_EQ(nc.get_data(1, 2, 127, 2005, 3, d), 0);
    EXPECT_EQ(d.number, 180);
    ASSERT_EQ(nc.get_data(0, 1, 96, 12, 3, d), 0);
    // The -3 was sent as a signed number and is held as an unsigned 16-bit word: 65536 - 3 is
    // 65533, or 0xFFFD.
    EXPECT_EQ(d.number, 0xFFFD);
    // the NC's own refusals pass through unchanged
    int32_t big = 6000;
    EXPECT_EQ(kezSetData(0, kSystem1, 127, 2004, 1 << 1, &big, 3), sim::kOutOfRange);
    EXPECT_EQ(kezGetData(0, kMachine, 999, 1, 0, &count, 3), sim::kNoSuchItem);
    // This and the next refusal come from the library itself, before anything is sent.
    EXPECT_EQ(kezGetData(0, 0x02000000u, 2, 2, 0, &count, 3), sim::kBadAddress) << "machine 2";
    EXPECT_EQ(kezGetData(0, kMachine, 59, 38, 0b11, &count, 3), sim::kBadAddress) << "two axis bits";
}

// The modal-data service's link release and cancel: accepted for the NC's
// machine, refused for another machine, a missing record or an unknown code.
TEST(LinkControl, ReleaseCloseAndCancelForTheNcsMachineOnly) {
    std::uint8_t record[24] = {};
    std::uint32_t word = 0;
    EXPECT_EQ(kezIoctl(0, kMachine, 0xFFF, record), sim::kOk);
    EXPECT_EQ(kezIoctl(0, kMachine, 5, &word), sim::kOk);
    EXPECT_EQ(kezIoctl(0, kMachine, 6, &word), sim::kBadArgument);
    EXPECT_EQ(kezIoctl(0, kMachine, 5, nullptr), sim::kBadArgument);
    EXPECT_EQ(kezIoctl(0, 0x02000000u, 5, &word), sim::kBadAddress);
    EXPECT_EQ(kezCancelModal(0, kMachine, -1), sim::kOk);
    EXPECT_EQ(kezCancelModal(0, 0x02000000u, -1), sim::kBadAddress);
}

TEST_F(Served, FilesAndListingsRoundTrip) {
    std::string text;
    // 40 lines of 17 bytes and an ending of 6 make 686 bytes, so the program takes several blocks
    // both ways and the last one is not full.
    for (int i = 0; i < 40; ++i) text += "G91G01X1.F1000.\r\n";
    text += "M30\r\n%";
    ASSERT_EQ(put_program("M01:\\PRG\\USER\\5", text), 0);
    ASSERT_EQ(put_program("M01:\\PRG\\USER\\2", "M30\r\n%"), 0);
    int h = 0;
    ASSERT_EQ(kezOpenDirectory(0, kMachine, "M01:\\PRG\\USER\\", &h), 0);
    std::vector<std::string> names;
    for (;;) {
        char entry[30];
        KezBuffer e{30, entry};
        ASSERT_EQ(kezReadDirectory(0, kMachine, h, &e), 0);
        // The end of the listing is an empty name with code 0, so the return code alone would
        // never end this loop.
        if (entry[0] == '\0') break;
        names.push_back(entry);
    }
    ASSERT_EQ(kezCloseDirectory(0, kMachine, h), 0);
    // The listing comes back as 2, 5 although 5 was stored first.
    EXPECT_EQ(names, (std::vector<std::string>{"2", "5"}));
    ASSERT_EQ(kezOpenFile(0, kMachine, "M01:\\PRG\\USER\\5", 0, 0, &h), 0);
    std::string back;
    for (;;) {
        char block[250];
        KezBuffer b{250, block};
        int count = 0;
        ASSERT_EQ(kezReadFile(0, kMachine, h, &b, 259, &count), 0);
        back.append(block, static_cast<std::size_t>(count));
        // A block that is not full marks the end. The third read brings 186 bytes and stops the
        // loop.
        if (count < 250) break;
    }
    ASSERT_EQ(kezCloseFile(0, kMachine, h), 0);
    EXPECT_EQ(back, text);
    EXPECT_EQ(kezDeleteFile(0, "M01:\\PRG\\USER\\2"), 0);
    // The second removal must fail, which shows that the first reached the NC and that its refusal
    // comes back unchanged.
    EXPECT_EQ(kezDeleteFile(0, "M01:\\PRG\\USER\\2"), sim::kNoFile);
    EXPECT_EQ(kezOpenFile(0, kMachine, "M01:\\PRG\\USER\\2", 0, 0, &h), sim::kNoFile);
}

TEST_F(Served, UploadedProgramRunsThroughTheHandshake) {
    ASSERT_EQ(put_program("M01:\\PRG\\USER\\99999999",
                          "(smptime=1.2)\r\nG91G94G64G49G40\r\nG01X20.F1200.\r\nG04X0\r\nM30\r\n%"), 0);
    char number[] = "99999999";
    // The length counts the closing zero, 8 digits and 1.
    KezBuffer sel{9, number};
    ASSERT_EQ(kezSelectExecPrg(0, kSystem1, &sel, 16, 0, 0), 0);
    int32_t zero = 0;
    ASSERT_EQ(kezSetData(0, kSystem1, 74, 75, 0, &zero, 3), 0);  // item 37 := 0
    // The order counts: the program is selected and the run item set to 0 before this write starts
    // the cycle, so the 1 read next can only come from the start.
    ASSERT_EQ(kezSetData(0, kMachine, 74, 72, 0, &zero, 3), 0);  // item 34 := 0, cycle start
    int32_t run = 0;
    ASSERT_EQ(kezGetData(0, kSystem1, 74, 75, 0, &run, 3), 0);
    EXPECT_EQ(run, 1);
    // The move of 20 at 1200 per minute takes 1 s, so 1.2 s of simulated time is enough to bring
    // the run item from 1 to 2.
    nc.advance(static_cast<long>(1.2 * sim::kTicksPerSecond));
    ASSERT_EQ(kezGetData(0, kSystem1, 74, 75, 0, &run, 3), 0);
    EXPECT_EQ(run, 2);
    char missing[] = "123";
    KezBuffer none{4, missing};
    EXPECT_EQ(kezSelectExecPrg(0, kSystem1, &none, 16, 0, 0), sim::kNoFile);
}

TEST_F(Served, InjectedFaultsReachTheCallerAsTheirCodes) {
    int32_t v = 0;
    nc.inject({sim::Fault::Kind::time_out, -1, sim::kTimeOut, 1});
    // The codes have their top bit set and the functions return a signed int, hence the cast
    // before comparing.
    EXPECT_EQ(kezGetData(0, kMachine, 2, 2, 0, &v, 3), static_cast<int>(0x82020014u));
    nc.inject({sim::Fault::Kind::time_out, -1, sim::kTimeOutLink, 1});
    EXPECT_EQ(kezGetData(0, kMachine, 2, 2, 0, &v, 3), static_cast<int>(0x8202000Au));
    nc.inject({sim::Fault::Kind::refuse_write, 58, sim::kRefused, 1});
    v = 10;
    EXPECT_EQ(kezSetData(0, kSystem1, 127, 2004, 1, &v, 3), sim::kRefused);
    // the link drops: nothing answers, and it comes back when the line does
    nc.set_link_down(true);
    EXPECT_EQ(kezGetData(0, kMachine, 2, 2, 0, &v, 3), static_cast<int>(0x8202000Au));
    nc.set_link_down(false);
    // The same call works again with no reconnect step by the caller: a connection closed after a
    // failure is opened anew by the next exchange.
    EXPECT_EQ(kezGetData(0, kMachine, 2, 2, 0, &v, 3), 0);
    // a full program area refuses the create
    nc.set_program_area_full(true);
    int h = 0;
    EXPECT_EQ(kezCreateFile(0, kMachine, "M01:\\PRG\\USER\\99999999", 2, &h), sim::kNoProgramArea);
    // ncsim gone
    server.stop();
    // Here no server is left to send a status; the code is made in the library, and it is the same
    // one the NC's link time-out has.
    EXPECT_EQ(kezGetData(0, kMachine, 2, 2, 0, &v, 3), static_cast<int>(0x8202000Au));
}

// ncsim as its own process: parameters persist across a restart, and time is
// driven by the client when its scale is 0.
TEST(NcsimProcess, ServesTheLayerAndKeepsParametersAcrossRestarts) {
    const char* program = NCSIM_PROGRAM;
    const std::string machine = scratch("machine.ini");
    const std::string sock = scratch("ncsim-proc.sock");
    ::setenv("AXIOTUNE_NCSIM_SOCKET", sock.c_str(), 1);
    auto start = [&] {
        pid_t pid = 0;
        // Scale 0 keeps the process's clock still, so the elapsed time checked below does not
        // depend on how fast the test runs.
        std::vector<std::string> args{program, "--machine", machine, "--socket", sock, "--scale", "0"};
        std::vector<char*> argv;
        // The pointers lead into the strings of `args`, which must stay unchanged until the spawn;
        // the list has to end with a null pointer.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ), 0);
        // The socket is not there at once, so a harmless read is repeated until it succeeds. The
        // pauses add up to 4 s; after that the process number is returned all the same and the
        // test's own checks fail.
        for (int i = 0; i < 200; ++i) {
            int32_t v = 0;
            if (kezGetData(0, kMachine, 2, 1, 0, &v, 3) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return pid;
    };
    auto stop = [](pid_t pid) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Zero means that ncsim caught the signal and left by itself; death by a signal gives -1.
        // Waiting for it also makes sure the old process is gone before the next one uses the same
        // files.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    pid_t pid = start();
    EXPECT_TRUE(std::filesystem::exists(machine)) << "a fresh ncsim writes the default machine";
    int32_t value = 444;
    ASSERT_EQ(kezSetData(0, kSystem1, 127, 2007, 1, &value, 3), 0);
    // time stands still until a client moves it
    sim::wire::Client control(sock);
    std::string reply;
    ASSERT_TRUE(control.transact(sim::wire::Writer(sim::wire::kStatus).i32(1).frame(), reply));
    sim::wire::Reader status(reply);
    EXPECT_EQ(status.i32(), sim::kCondReady);
    // Fields can only be read in turn, so these three are read to be skipped: they lie at offsets
    // 36, 40 and 44, and the elapsed time follows at 52.
    status.i32();
    status.i32();
    status.i64();
    EXPECT_EQ(status.i64(), 0) << "no simulated time has passed";
    EXPECT_EQ(stop(pid), 0);

    pid = start();
    // Cleared first, so that the 444 can only come from the new process.
    value = 0;
    ASSERT_EQ(kezGetData(0, kSystem1, 127, 2007, 1, &value, 3), 0);
    EXPECT_EQ(value, 444);
    EXPECT_EQ(stop(pid), 0);
}

}  // namespace
