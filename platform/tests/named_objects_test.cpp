/*
 * Checks named mutexes, events, shared memory and the single-instance lock, both through the
 * Windows-style calls and through the platform::named classes, within one process and between
 * several. A Child forks a second process, and single bytes over its two pipes put the steps of
 * both sides in order, so that a test knows an object is held before it goes on. The child reports
 * through its exit code. Names are kept apart by the prefix in AXIOTUNE_NAME_PREFIX, and files
 * starting with it are removed from /dev/shm when the run ends. Timed waits are also tested on a
 * virtual clock that another thread moves.
 */
#include "platform/named_objects.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A child process that runs body and exits with its result; the parent talks
// to it over two pipes.
struct Child {
    // Stays -1 if no child was started, and becomes -1 again once the child has been waited for.
    pid_t pid = -1;
    int to_child = -1;
    int from_child = -1;

    template <typename Body>
    explicit Child(Body body) {
        int down[2];
        int up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0) {
            return;
        }
        pid = ::fork();
        // Each side closes the pipe ends it does not use, or a reader holding the write end itself
        // would never see end of file. _exit ends the child without running exit handlers or
        // flushing stdio buffers copied from the parent.
        if (pid == 0) {
            ::close(down[1]);
            ::close(up[0]);
            ::_exit(body(down[0], up[1]));
        }
        ::close(down[0]);
        ::close(up[1]);
        to_child = down[1];
        from_child = up[0];
    }
    // Closing the pipes comes before the wait: a child blocked in receive_on then reads end of
    // file and can finish, as long as no other process holds a copy of the pipe's write end.
    ~Child() {
        ::close(to_child);
        ::close(from_child);
        if (pid > 0) {
            wait();
        }
    }
    void send(char c) const { EXPECT_EQ(::write(to_child, &c, 1), 1); }
    // Gives '\0' when the child ended without writing, so a comparison with the expected byte
    // fails instead of hanging.
    char receive() const {
        char c = 0;
        return ::read(from_child, &c, 1) == 1 ? c : '\0';
    }
    // Returns the exit code, or -1 when a signal ended the child: a body returning 2 gives 2, one
    // calling abort gives -1. Clearing pid keeps the destructor from waiting a second time.
    int wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Lock files outlive their users by design; objects whose holders
// all died wait for the next creator. This process's test names go when it ends.
class RemoveTestObjects : public ::testing::Environment {
public:
    void TearDown() override {
        // Prefixes that tests build by adding to this one, such as mine + "guard_", begin with it
        // too, so their files are matched as well.
        const std::string mine = platform::named::prefix();
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
            if (entry.path().filename().string().rfind(mine, 0) == 0) {
                std::filesystem::remove(entry.path(), ignored);
            }
        }
    }
};
[[maybe_unused]] auto* const g_cleanup = ::testing::AddGlobalTestEnvironment(new RemoveTestObjects);

char receive_on(int fd) {
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : '\0';
}
void send_on(int fd, char c) { (void)!::write(fd, &c, 1); }

}  // namespace

TEST(NamedMutex, AnOwnerThatDiesHoldingItLeavesItAbandonedToTheNextWaiter) {
    HANDLE mine = CreateMutex(nullptr, FALSE, "MUTEX_01");
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);

    // A failed EXPECT inside the child would be recorded only in the child's memory, so the steps
    // that can fail return codes of their own.
    Child child([](int in, int out) {
        HANDLE h = CreateMutex(nullptr, FALSE, "MUTEX_01");
        if (h == nullptr || GetLastError() != ERROR_ALREADY_EXISTS) {
            return 1;
        }
        if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) {
            return 2;
        }
        send_on(out, 'h');
        receive_on(in);  // told to die
        return 0;        // ends without ReleaseMutex
    });
    // The byte proves that the child owns the mutex, so the short wait below must time out.
    ASSERT_EQ(child.receive(), 'h');
    EXPECT_EQ(WaitForSingleObject(mine, 50), WAIT_TIMEOUT);  // contended
    child.send('x');
    EXPECT_EQ(child.wait(), 0);

    // WAIT_ABANDONED also grants ownership. With the next wait the mutex is held twice, so two
    // releases succeed and the third fails.
    EXPECT_EQ(WaitForSingleObject(mine, 5000), WAIT_ABANDONED);
    // Now ours, and as recursive as ever.
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mine));
    EXPECT_TRUE(ReleaseMutex(mine));
    EXPECT_FALSE(ReleaseMutex(mine));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mine));
    EXPECT_TRUE(CloseHandle(mine));
}

TEST(NamedMutex, IsRecursiveForItsOwnerAndExcludesOtherThreads) {
    // TRUE makes this thread the owner at once, so the wait below raises the count to 2 and two
    // releases are needed.
    HANDLE m = CreateMutex(nullptr, TRUE, "recursive");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    DWORD other = 0;
    std::thread([&] { other = WaitForSingleObject(m, 20); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread([&] {
        other = WaitForSingleObject(m, 1000);
        ReleaseMutex(m);
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    // An existing mutex is opened, never owned on creation.
    HANDLE again = CreateMutex(nullptr, TRUE, "recursive");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(ReleaseMutex(again));
    CloseHandle(again);
    CloseHandle(m);
}

TEST(NamedMutex, ATimedWaitOnTheVirtualClockEndsWhenVirtualTimePassesIt) {
    HANDLE m = CreateMutex(nullptr, FALSE, "machine");
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread holder([&] {
        WaitForSingleObject(m, INFINITE);
        held = true;
        while (!done) {
            std::this_thread::sleep_for(1ms);
        }
        ReleaseMutex(m);
    });
    while (!held) {
        std::this_thread::sleep_for(1ms);
    }
    platform::clock::VirtualClock clock;
    {
        platform::clock::ScopedClock installed(clock);
        // The real 20 ms gives the main thread time to start waiting. Its deadline is then virtual
        // now plus 60'000 ms, which one advance of 60 s reaches exactly.
        std::thread mover([&] {
            std::this_thread::sleep_for(20ms);
            clock.advance(60s);
        });
        const auto real_start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitForSingleObject(m, 60'000), WAIT_TIMEOUT);
        // A wait on the real clock would need 60 s; the bound of 10 s tells the two apart.
        EXPECT_LT(std::chrono::steady_clock::now() - real_start, 10s);
        mover.join();
    }
    done = true;
    holder.join();
    CloseHandle(m);
}

TEST(NamedObjects, CreateRacesBetweenProcessesHaveExactlyOneCreator) {
    constexpr int kProcesses = 6;
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(std::make_unique<Child>([](int in, int out) {
            receive_on(in);  // start together
            HANDLE m = CreateMutex(nullptr, FALSE, "race");
            // ERROR_SUCCESS with a non-null handle means created, ERROR_ALREADY_EXISTS means
            // opened. The value has to be read before CreateFileMapping sets it anew.
            const bool mutex_created = m != nullptr && GetLastError() == ERROR_SUCCESS;
            HANDLE s = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8644, "race");
            const bool map_created = s != nullptr && GetLastError() == ERROR_SUCCESS;
            if (m == nullptr || s == nullptr) {
                return 9;
            }
            send_on(out, 'r');
            receive_on(in);  // hold both until everybody has opened them
            // Bit 0 stands for the mutex and bit 1 for the mapping: a child that made just the
            // mapping returns 2, one that made both returns 3.
            return (mutex_created ? 1 : 0) + (map_created ? 2 : 0);
        }));
    }
    for (auto& c : children) {
        c->send('g');
    }
    for (auto& c : children) {
        ASSERT_EQ(c->receive(), 'r');
    }
    // No child may end before all have reported: an object goes with its last holder, so a late
    // process would create it again and be counted as a second creator.
    for (auto& c : children) {
        c->send('e');
    }
    int mutex_creators = 0;
    int map_creators = 0;
    for (auto& c : children) {
        const int code = c->wait();
        // Has to come before the counting, since 9 has bit 0 set and would pass for a mutex
        // creator.
        ASSERT_NE(code, 9);
        mutex_creators += code & 1;
        map_creators += (code >> 1) & 1;
    }
    EXPECT_EQ(mutex_creators, 1);
    EXPECT_EQ(map_creators, 1);
}

TEST(NamedEvent, AutomaticResetLetsOneWaiterThroughManualResetLetsAll) {
    HANDLE autoe = CreateEvent(nullptr, FALSE, FALSE, "PROCMGR_READY_EVENT");
    HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, "0.evt");
    ASSERT_NE(autoe, nullptr);
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoe, 0), WAIT_TIMEOUT);

    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(autoe, 300) == WAIT_OBJECT_0) {
                ++through;
            }
        });
    }
    // Lets the waiters block first. The result does not hang on it: an automatic event stays set
    // until one wait takes it, and the other two waits run out after 300 ms.
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(SetEvent(autoe));
    for (auto& w : waiters) {
        w.join();
    }
    EXPECT_EQ(through.load(), 1);
    EXPECT_EQ(WaitForSingleObject(autoe, 0), WAIT_TIMEOUT);  // reset itself

    ASSERT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
    ASSERT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(autoe);
    CloseHandle(manual);
}

TEST(NamedEvent, IsSetAcrossProcessesAndOpenFindsOnlyExistingEvents) {
    EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, FALSE, "NETMDL_PROCESS_SYNC_EVENT"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, "NETMDL_PROCESS_SYNC_EVENT");
    ASSERT_NE(e, nullptr);
    Child child([](int, int out) {
        HANDLE h = OpenEvent(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, "NETMDL_PROCESS_SYNC_EVENT");
        if (h == nullptr) {
            return 1;
        }
        send_on(out, 'w');
        return WaitForSingleObject(h, 5000) == WAIT_OBJECT_0 ? 0 : 2;
    });
    ASSERT_EQ(child.receive(), 'w');
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(SetEvent(e));
    EXPECT_EQ(child.wait(), 0);
    CloseHandle(e);
}

TEST(NamedEvent, ATimedWaitOnTheVirtualClockTimesOutInVirtualTime) {
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);  // this process only
    platform::clock::VirtualClock clock;
    platform::clock::ScopedClock installed(clock);
    std::thread mover([&] {
        std::this_thread::sleep_for(20ms);
        // The wait ends when virtual time reaches the deadline, 10 s after its start, not only
        // once it has passed it.
        clock.advance(10s);
    });
    EXPECT_EQ(WaitForSingleObject(e, 10'000), WAIT_TIMEOUT);
    mover.join();
    CloseHandle(e);
}

TEST(SharedMemory, CreateOrOpenTellsWhichKeepsTheSizeAndSharesTheBytes) {
    HANDLE a = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8644, "MapDeviceUseTbl");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 8644; ++i) {
        ASSERT_EQ(view[i], 0) << i;
    }
    std::int32_t sixty = 60;
    std::memcpy(view, &sixty, 4);

    // A second creator with another size opens the same object, of its first size.
    HANDLE b = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, "MapDeviceUseTbl");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    auto* whole = static_cast<unsigned char*>(MapViewOfFile(b, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(whole, view);
    std::int32_t read = 0;
    std::memcpy(&read, whole, 4);
    EXPECT_EQ(read, 60);
    EXPECT_EQ(MapViewOfFile(b, FILE_MAP_ALL_ACCESS, 0, 0, 8645), nullptr);  // beyond its end

    Child child([](int, int) {
        HANDLE h = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "MapDeviceUseTbl");
        auto* p = h != nullptr ? static_cast<unsigned char*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
        // On a little-endian machine the 32-bit value 60 has its low byte first, so p[0] holds 60.
        if (p == nullptr || p[0] != 60) {
            return 1;
        }
        // Index 8643 is the last byte, which exists only if the object kept its first size.
        p[8643] = 0xA5;
        return 0;
    });
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(view[8643], 0xA5);
    EXPECT_TRUE(UnmapViewOfFile(whole));
    EXPECT_FALSE(UnmapViewOfFile(whole));
    EXPECT_TRUE(CloseHandle(b));
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_FALSE(CloseHandle(a));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(SharedMemory, ObjectsLiveWhileOpenAnywhereAndCrashLeftoversAreGone) {
    // Closed by everyone: gone. A view alone keeps the object alive.
    HANDLE a = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "192.168.1.2");
    auto* view = static_cast<char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    view[0] = 'x';
    CloseHandle(a);
    // The handle is closed, yet opening by name works because the view still counts as a holder.
    // Closing this second handle leaves the view as the last one, so unmapping it removes the
    // object.
    HANDLE again = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "192.168.1.2");
    ASSERT_NE(again, nullptr);
    CloseHandle(again);
    UnmapViewOfFile(view);
    EXPECT_EQ(OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "192.168.1.2"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // A process that dies with the object open leaves nothing usable behind.
    Child child([](int, int) {
        HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "crashed");
        auto* p = static_cast<char*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        p[0] = 'z';
        std::abort();
        // Not reached; it gives the lambda the int result that Child passes to _exit.
        return 0;
    });
    EXPECT_EQ(child.wait(), -1);
    EXPECT_EQ(OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "crashed"), nullptr);
    // The leftover of the dead process is replaced, not reopened: the call reports a new object,
    // and its first byte is 0 instead of 'z'.
    HANDLE fresh = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "crashed");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* p = static_cast<char*>(MapViewOfFile(fresh, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    EXPECT_EQ(p[0], 0);
    UnmapViewOfFile(p);
    CloseHandle(fresh);
}

TEST(NamedObjects, NamesAreEscapedPrefixedAndBounded) {
    // Names that are paths elsewhere are plain names here, each its own object.
    HANDLE a = CreateMutex(nullptr, FALSE, "../etc/x");
    // This is how the first name would look with only its slashes escaped. The percent sign has to
    // be escaped as well, or both names would mean one object.
    HANDLE b = CreateMutex(nullptr, FALSE, "..%2Fetc%2Fx");
    HANDLE c = CreateMutex(nullptr, FALSE, "Global\\x");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "../ETC/x"), nullptr);  // case-sensitive

    EXPECT_EQ(CreateMutex(nullptr, FALSE, std::string(300, 'n').c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);

    // Another prefix is another world.
    const std::string mine = platform::named::prefix();
    ::setenv("AXIOTUNE_NAME_PREFIX", (mine + "other_").c_str(), 1);
    // The object still exists but is looked up under the new prefix, so changing the variable
    // takes effect for the very next call.
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "../etc/x"), nullptr);
    ::setenv("AXIOTUNE_NAME_PREFIX", mine.c_str(), 1);
    HANDLE found = OpenMutex(SYNCHRONIZE, FALSE, "../etc/x");
    EXPECT_NE(found, nullptr);
    for (HANDLE h : {a, b, c, found}) {
        CloseHandle(h);
    }
}

TEST(SingleInstanceLock, OneHolderAtATimeReleasedWhenTheHolderEnds) {
    std::error_code error;
    auto first = platform::named::SingleInstanceLock::try_acquire("KVTInstance", error);
    ASSERT_NE(first, nullptr) << error.message();
    // Null with no error means that somebody holds the lock, even when it is this process; an
    // error would mean that the attempt itself failed.
    EXPECT_EQ(platform::named::SingleInstanceLock::try_acquire("KVTInstance", error), nullptr);
    EXPECT_FALSE(error);

    Child refused([](int, int) {
        std::error_code e;
        return platform::named::SingleInstanceLock::try_acquire("KVTInstance", e) == nullptr && !e ? 0 : 1;
    });
    EXPECT_EQ(refused.wait(), 0);

    // A holder that dies gives the lock up.
    first.reset();
    // Forked after first was reset, so the child's attempt finds the lock free.
    Child holder([](int in, int out) {
        std::error_code e;
        auto lock = platform::named::SingleInstanceLock::try_acquire("KVTInstance", e);
        send_on(out, lock ? 'y' : 'n');
        receive_on(in);
        std::abort();
        return 0;
    });
    ASSERT_EQ(holder.receive(), 'y');
    EXPECT_EQ(platform::named::SingleInstanceLock::try_acquire("KVTInstance", error), nullptr);
    holder.send('x');
    // The lock is free only once the process is gone, so its end has to be awaited before the next
    // attempt.
    holder.wait();
    EXPECT_NE(platform::named::SingleInstanceLock::try_acquire("KVTInstance", error), nullptr);
}

namespace {

// A file of the object folder that another user made first: theirs, open to
// all, and (for the guard) locked by them for good.
struct ForeignFile {
    // Makes the file anew with O_EXCL, then hands it to the other user id, which takes root. The
    // fchmod is needed because the umask may have taken bits from 0666.
    explicit ForeignFile(const std::string& path) : path(path) {
        ::unlink(path.c_str());   // ours, from earlier calls: made afresh when needed
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::fchown(fd, kOtherUser, kOtherUser);
            ::fchmod(fd, 0666);
        }
    }
    ~ForeignFile() {
        if (fd >= 0) ::close(fd);
        ::unlink(path.c_str());
    }
    static constexpr uid_t kOtherUser = 65534;
    std::string path;
    int fd = -1;
};

}  // namespace

// Another local user cannot take over or stall this user's named objects by
// making their files first: such a file is refused at once, not used.
TEST(NamedObjects, FilesAnotherUserMadeFirstAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    const std::string folder = "/dev/shm/";
    {
        // The path has to be the very one the library uses for the event Squatted, or create would
        // succeed beside it.
        ForeignFile object(folder + platform::named::prefix() + "e.Squatted");
        ASSERT_GE(object.fd, 0);
        std::error_code error;
        bool created = false;
        EXPECT_EQ(platform::named::Event::create("Squatted", false, false, created, error), nullptr);
        EXPECT_EQ(error, std::errc::operation_not_permitted);
        EXPECT_EQ(platform::named::Event::open("Squatted", error), nullptr);
        EXPECT_EQ(error, std::errc::operation_not_permitted);
    }
    {
        ForeignFile guard(folder + platform::named::prefix() + "guard");
        ASSERT_GE(guard.fd, 0);
        // flock locks belong to an open file, not to the process, so a lock taken through the
        // library's own open of the guard would have to wait for this one too.
        ASSERT_EQ(::flock(guard.fd, LOCK_EX), 0);   // the other user holds it for good
        std::error_code error;
        bool created = false;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(platform::named::SharedMemory::create("Other", 64, created, error), nullptr);
        EXPECT_EQ(error, std::errc::operation_not_permitted);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "refused at once, not stalled";
    }
    // With the other user's files gone, the objects are ours again.
    std::error_code error;
    bool created = false;
    EXPECT_NE(platform::named::Event::create("Squatted", false, false, created, error), nullptr);
}

// The guard file of a prefix goes with the last object of the prefix closed,
// here or in another process, and the next object brings it back and works
// as before.
TEST(NamedObjects, TheGuardFileGoesOnceNoObjectIsLeft) {
    // A prefix of its own: objects the other tests leave waiting for their
    // next creator keep the guard of theirs.
    const std::string mine = platform::named::prefix();
    ::setenv("AXIOTUNE_NAME_PREFIX", (mine + "guard_").c_str(), 1);
    // Puts the prefix back in a destructor, because a failing ASSERT returns from the test early.
    struct PrefixBack {
        std::string prefix;
        ~PrefixBack() { ::setenv("AXIOTUNE_NAME_PREFIX", prefix.c_str(), 1); }
    } back{mine};
    const std::string guard = platform::named::guard_file();
    std::error_code error;
    std::error_code ignored;
    bool created = false;
    std::unique_ptr<platform::named::Event> event;
    {
        // Another process holds an object of the prefix: made before any of
        // ours, so that it shares none of our descriptors (as a process of its
        // own would), its close is the last.
        Child holder([](int in, int out) {
            std::error_code e;
            bool made = false;
            auto held = platform::named::Event::create("Held", true, false, made, e);
            send_on(out, held ? 'o' : 'x');
            // held is destroyed as the body returns, before _exit, so the event is closed in the
            // regular way and this close can remove the guard.
            return receive_on(in) == 'g' && held ? 0 : 1;
        });
        ASSERT_EQ(holder.receive(), 'o');
        event = platform::named::Event::create("Kept", true, false, created, error);
        ASSERT_NE(event, nullptr);
        auto mutex = platform::named::Mutex::create("KeptMutex", false, created, error);
        ASSERT_NE(mutex, nullptr);
        auto lock = platform::named::SingleInstanceLock::try_acquire("Instance", ignored);  // needs no guard
        platform::named::remove_guard_if_unused();
        EXPECT_TRUE(std::filesystem::exists(guard, ignored)) << "an event is still open";
        mutex.reset();
        EXPECT_TRUE(std::filesystem::exists(guard, ignored)) << "the event is still open";
        event.reset();
        EXPECT_TRUE(std::filesystem::exists(guard, ignored)) << "the other process still holds its event";
        holder.send('g');
        EXPECT_EQ(holder.wait(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(guard, ignored)) << "the last close takes it";
    // Calling it with no guard there is allowed and must not bring the file back.
    platform::named::remove_guard_if_unused();
    EXPECT_FALSE(std::filesystem::exists(guard, ignored));

    event = platform::named::Event::create("Kept", true, false, created, error);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(created);
    Child other([](int, int) {
        std::error_code e;
        auto seen = platform::named::Event::open("Kept", e);
        return seen && seen->set() ? 0 : 1;
    });
    EXPECT_EQ(other.wait(), 0);
    // The event was set by a process that has already ended and still reads as signalled here, so
    // both processes used one object.
    EXPECT_EQ(event->wait(0), platform::named::WaitResult::signalled);
}
