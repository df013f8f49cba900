// What ncsim keeps across a kill, as the library and the tools reach it: a
// write it cannot save is refused and taken back, so that what it answered is
// what comes back after a SIGKILL; and its state and log stay in places of its
// user's own, whatever another local user put in their way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ncwire/codes.h"
#include "ncwire/wire.h"
#include "sim/servo_axis.h"
#include "sim/tests/ncsim_process.h"

namespace {

namespace fs = std::filesystem;
namespace wire = sim::wire;

constexpr int kReplyMs = 10000;
// A servo parameter as the library addresses it on controller type 0: axis
// field serial + 1, major class 96, minor the parameter number, 16 bits.
constexpr int kServoMajor = 96;
constexpr int kServoType = 2;

fs::path scratch() { return fs::path(std::getenv("AXIOTUNE_SCRATCH_DIR")); }

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A servo parameter of the first axis written over the local socket as the
// library writes it; the NC's answer, or nothing when it did not answer.
std::optional<std::int32_t> write_servo(const std::string& socket, int number, long long value) {
    wire::Client client(socket);
    std::string reply;
    const auto request = wire::Writer(wire::kSetData)
                             .i32(0)
                             .i32(1)
                             .i32(kServoMajor)
                             .i32(number)
                             .i32(kServoType)
                             .i32(0)
                             .i64(value)
                             .bytes({});
    if (!client.transact(request.frame(), reply, kReplyMs)) return std::nullopt;
    return wire::Reader(reply).status();
}

std::optional<long long> read_servo(const std::string& socket, int number) {
    wire::Client client(socket);
    std::string reply;
    const auto request = wire::Writer(wire::kGetData).i32(0).i32(1).i32(kServoMajor).i32(number).i32(kServoType);
    if (!client.transact(request.frame(), reply, kReplyMs)) return std::nullopt;
    wire::Reader r(reply);
    if (r.status() != sim::kOk) return std::nullopt;
    r.i32();  // a number, not a text
    return r.i64();
}

// A small file system of the test's own, mounted where it runs as root.
class SmallFileSystem {
public:
    explicit SmallFileSystem(fs::path at) : m_at(std::move(at)) {
        fs::create_directories(m_at);
        if (::mount("tmpfs", m_at.c_str(), "tmpfs", 0, "size=256k") == 0) {
            m_mounted = true;
        } else {
            m_why = std::strerror(errno);
        }
    }
    ~SmallFileSystem() {
        if (m_mounted) ::umount2(m_at.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& why() const { return m_why; }
    // Fills it to the last byte; false when it never became full.
    bool fill(const fs::path& filler) {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::string block(4096, 'x');
        bool full = false;
        for (int i = 0; i < 100000 && !full; ++i) {
            full = ::write(fd, block.data(), block.size()) < 0 && errno == ENOSPC;
        }
        // The last partial page too, byte by byte.
        while (full && ::write(fd, "x", 1) == 1) {
        }
        ::close(fd);
        return full;
    }

private:
    fs::path m_at;
    bool m_mounted = false;
    std::string m_why;
};

// On a full disk ncsim cannot save a parameter it is asked to change: it
// refuses the write and keeps the value it had, so that a kill right after
// loses nothing it acknowledged; once there is room again writes are kept.
TEST(NcsimOnAFullDisk, RefusesAWriteItCannotSaveSoThatAfterAKillTheNcHoldsWhatItAnswered) {
    if (::getuid() != 0) GTEST_SKIP() << "a full file system needs root here, to mount a small tmpfs";
    const fs::path disk = scratch() / "small-disk";
    SmallFileSystem small(disk);
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs at " << disk << ": " << small.why();
    const fs::path machine = disk / "ncsim.ini";  // ncsim writes the default machine there
    const std::string socket = (scratch() / "small-disk.sock").string();
    simtest::NcsimProcess ncsim(machine, socket);
    ASSERT_TRUE(ncsim.start());
    ASSERT_EQ(write_servo(socket, sim::sv::PGN1, 33), sim::kOk);

    ASSERT_TRUE(small.fill(disk / "filler"));
    const auto refused = write_servo(socket, sim::sv::PGN1, 77);
    ASSERT_TRUE(refused.has_value()) << "the NC answers";
    EXPECT_EQ(*refused, sim::kRefused) << "a write the NC cannot keep is refused";
    EXPECT_EQ(read_servo(socket, sim::sv::PGN1), 33) << "and taken back at once";
    EXPECT_NE(read_text(machine.string() + ".out").find("cannot save the NC's state"), std::string::npos)
        << "ncsim says why";

    ncsim.kill();
    fs::remove(disk / "filler");
    ASSERT_TRUE(ncsim.start());
    EXPECT_EQ(read_servo(socket, sim::sv::PGN1), 33) << "after the kill: the value the NC answered for";

    // With room again the same write is kept across a kill.
    ASSERT_EQ(write_servo(socket, sim::sv::PGN1, 77), sim::kOk);
    ncsim.kill();
    ASSERT_TRUE(ncsim.start());
    EXPECT_EQ(read_servo(socket, sim::sv::PGN1), 77);
}

}  // namespace
