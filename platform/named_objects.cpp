// platform/named_objects.cpp
#include "platform/named_objects.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>

namespace platform::named {

namespace {

constexpr const char* kObjectFolder = "/dev/shm/";
constexpr std::size_t kMaxFileName = 255;
// Waits on a virtual clock look at it this often (real time), since another
// process cannot be woken by it.
constexpr long kVirtualSliceNs = 2'000'000;

constexpr std::uint32_t kMutexMagic = 0x3158544Du;  // "MTX1"
constexpr std::uint32_t kEventMagic = 0x31545645u;  // "EVT1"
constexpr std::uint32_t kGroupMagic = 0x31505247u;  // "GRP1"

struct MutexBlock {
    std::uint32_t magic;
    std::uint32_t reserved;
    pthread_mutex_t mutex;
};

struct GroupHeader {
    std::uint32_t magic;
    std::uint32_t count;
    std::uint64_t reserved;
};

std::size_t group_size(std::size_t count) { return sizeof(GroupHeader) + count * sizeof(pthread_mutex_t); }

struct EventBlock {
    std::uint32_t magic;
    std::uint32_t manual;
    std::uint32_t signalled;
    std::uint32_t reserved;
    pthread_mutex_t mutex;
    pthread_cond_t cond;
};

std::error_code last_errno() { return {errno, std::generic_category()}; }

std::string escape(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '.';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// "<folder><prefix><kind>.<name>", or empty when the file name is too long.
std::string object_path(char kind, std::string_view name) {
    std::string file = escape(prefix()) + kind + "." + escape(name);
    if (file.size() > kMaxFileName) {
        return {};
    }
    return kObjectFolder + file;
}

// Thousands of named objects (one per data item) need as many descriptors:
// when the soft limit is met, raise it to the hard limit once and try again.
// The folder is shared by every user of the machine: a file another user made
// there first (or owns) could stall every call through its lock or feed us its
// contents, so it is refused with EPERM instead of being used.
int open_file(const char* path, int flags, mode_t mode = 0600) {
    int fd = ::open(path, flags | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0 && errno == EMFILE) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) {
                fd = ::open(path, flags | O_CLOEXEC | O_NOFOLLOW, mode);
            }
        }
    }
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// Serialises every open and close of named objects under one prefix, in this
// process (the mutex) and across processes (the lock on the guard file), so
// the test "does anyone else hold it" and the removal that follows are one step.
std::string guard_path() { return kObjectFolder + escape(prefix()) + "guard"; }

class Guard {
public:
    Guard() : m_lock(process_mutex()) {
        const std::string path = guard_path();
        // The file may be removed while we wait for its lock (the last user of
        // the prefix tidies it away): a lock on a removed file guards nothing,
        // so take the file that is there now.
        for (;;) {
            m_fd = open_file(path.c_str(), O_RDWR | O_CREAT);
            if (m_fd < 0) {
                return;
            }
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            struct stat held {};
            struct stat there {};
            if (::fstat(m_fd, &held) == 0 && ::lstat(path.c_str(), &there) == 0 && held.st_ino == there.st_ino &&
                held.st_dev == there.st_dev) {
                return;
            }
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Guard() {
        if (m_fd >= 0) {
            ::close(m_fd);  // drops the lock
        }
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    bool ok() const { return m_fd >= 0; }

private:
    static std::mutex& process_mutex() {
        static auto* m = new std::mutex;
        return *m;
    }
    std::unique_lock<std::mutex> m_lock;
    int m_fd = -1;
};

bool holders_besides_us(int fd) {
    // Every holder keeps a shared lock: an exclusive try fails while one does.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return false;
    }
    return true;
}

// With the guard held: removes the guard file when no object of the prefix
// is left (a lock file does without the guard), so that nothing of a program
// stays in the folder once its last object is closed.
void remove_guard_when_unused() {
    const std::string stem = escape(prefix());
    bool in_use = false;
    if (DIR* folder = ::opendir(kObjectFolder)) {
        while (const dirent* entry = ::readdir(folder)) {
            // "<prefix><kind>.<name>"
            const std::string_view name(entry->d_name);
            if (name.size() > stem.size() + 1 && name.substr(0, stem.size()) == stem && name[stem.size()] != 'l' &&
                name[stem.size() + 1] == '.') {
                in_use = true;
                break;
            }
        }
        ::closedir(folder);
    } else {
        in_use = true;
    }
    if (!in_use) {
        ::unlink(guard_path().c_str());
    }
}

timespec monotonic_after(long long nanoseconds) {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const long long total = static_cast<long long>(ts.tv_nsec) + nanoseconds;
    ts.tv_sec += static_cast<time_t>(total / 1'000'000'000LL);
    ts.tv_nsec = static_cast<long>(total % 1'000'000'000LL);
    return ts;
}

enum class Mode { create, open };

}  // namespace

std::string prefix() {
    const char* env = std::getenv("AXIOTUNE_NAME_PREFIX");
    if (env != nullptr && *env != '\0') {
        return env;
    }
    return "axiotune-" + std::to_string(::getuid()) + ".";
}

std::string object_file(ObjectKind kind, std::string_view name) { return object_path(static_cast<char>(kind), name); }

std::string guard_file() { return guard_path(); }

void remove_guard_if_unused() {
    Guard guard;
    if (!guard.ok()) {
        return;
    }
    remove_guard_when_unused();
}

// ---- single instance ----

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::try_acquire(std::string_view name, std::error_code& error) {
    error.clear();
    const std::string path = object_path('l', name);
    if (path.empty()) {
        error = std::make_error_code(std::errc::filename_too_long);
        return nullptr;
    }
    const int fd = open_file(path.c_str(), O_RDWR | O_CREAT);
    if (fd < 0) {
        error = last_errno();
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            error = last_errno();
        }
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd));
}

SingleInstanceLock::~SingleInstanceLock() { ::close(m_fd); }

// ---- the file and mapping behind an object ----

struct Backing {
    int fd = -1;
    std::string path;  // empty for an object of this process only
    void* base = nullptr;
    std::size_t size = 0;

    ~Backing() {
        if (base != nullptr) {
            ::munmap(base, size);
        }
        if (fd < 0) {
            return;
        }
        if (path.empty()) {
            ::close(fd);
            return;
        }
        Guard guard;
        ::close(fd);  // our shared lock goes with our descriptor
        const int probe = open_file(path.c_str(), O_RDWR);
        if (probe >= 0) {
            const bool last = !holders_besides_us(probe);
            if (last) {
                ::unlink(path.c_str());
            }
            ::close(probe);
            if (last && guard.ok()) {
                remove_guard_when_unused();
            }
        }
    }
};

namespace {

using Init = std::function<void(void*)>;

bool map_backing(Backing& b, std::error_code& error) {
    void* p = ::mmap(nullptr, b.size, PROT_READ | PROT_WRITE, MAP_SHARED, b.fd, 0);
    if (p == MAP_FAILED) {
        error = last_errno();
        return false;
    }
    b.base = p;
    return true;
}

// Opens or creates the object behind a name. For mutexes and events `size` is
// the block's size and `magic` its stamp; for shared memory magic is 0 and an
// existing object keeps its own size.
std::unique_ptr<Backing> open_backing(char kind, std::string_view name, Mode mode, std::size_t size,
                                      std::uint32_t magic, const Init& init, bool& created,
                                      std::error_code& error) {
    error.clear();
    created = false;
    auto b = std::make_unique<Backing>();
    if (name.empty()) {
        if (mode == Mode::open) {
            error = std::make_error_code(std::errc::invalid_argument);
            return nullptr;
        }
        b->fd = ::memfd_create("axiotune-private", MFD_CLOEXEC);
        if (b->fd < 0 || ::ftruncate(b->fd, static_cast<off_t>(size)) != 0) {
            error = last_errno();
            return nullptr;
        }
        b->size = size;
        if (!map_backing(*b, error)) {
            return nullptr;
        }
        init(b->base);
        created = true;
        return b;
    }
    const std::string path = object_path(kind, name);
    if (path.empty()) {
        error = std::make_error_code(std::errc::filename_too_long);
        return nullptr;
    }
    Guard guard;
    if (!guard.ok()) {
        error = last_errno();
        return nullptr;
    }
    int fd = open_file(path.c_str(), O_RDWR);
    bool fresh = false;
    if (fd >= 0 && !holders_besides_us(fd)) {
        // Left behind by processes that have all ended: it no longer exists.
        if (mode == Mode::open) {
            ::unlink(path.c_str());
            ::close(fd);
            error = std::make_error_code(std::errc::no_such_file_or_directory);
            return nullptr;
        }
        if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            error = last_errno();
            ::close(fd);
            return nullptr;
        }
        fresh = true;
    } else if (fd < 0) {
        if (errno != ENOENT || mode == Mode::open) {
            error = last_errno();
            return nullptr;
        }
        fd = open_file(path.c_str(), O_RDWR | O_CREAT | O_EXCL);
        if (fd < 0) {
            error = last_errno();
            return nullptr;
        }
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            error = last_errno();
            ::unlink(path.c_str());
            ::close(fd);
            return nullptr;
        }
        fresh = true;
    }
    // From here on a failure closes the descriptor itself (the guard is held,
    // so the object's destructor must not run its own close) and removes a
    // file it made.
    auto fail = [&](std::error_code e) -> std::unique_ptr<Backing> {
        error = e;
        if (b->base != nullptr) {
            ::munmap(b->base, b->size);
            b->base = nullptr;
        }
        if (fresh) {
            ::unlink(path.c_str());
        }
        ::close(fd);
        b->fd = -1;
        return nullptr;
    };
    b->fd = fd;
    if (fresh) {
        b->size = size;
    } else {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            return fail(last_errno());
        }
        b->size = static_cast<std::size_t>(st.st_size);
        if ((magic != 0 && b->size < size) || b->size == 0) {
            return fail(std::make_error_code(std::errc::invalid_argument));
        }
    }
    // Our shared lock marks the object as held (converted from the exclusive
    // try above; the guard keeps anyone from looking in between).
    if (::flock(fd, LOCK_SH) != 0) {
        return fail(last_errno());
    }
    std::error_code map_error;
    if (!map_backing(*b, map_error)) {
        return fail(map_error);
    }
    if (fresh) {
        init(b->base);
        created = true;
    } else if (magic != 0 && *static_cast<const std::uint32_t*>(b->base) != magic) {
        return fail(std::make_error_code(std::errc::invalid_argument));
    }
    b->path = path;
    return b;
}

void init_robust_mutex(pthread_mutex_t* m, bool recursive) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    if (recursive) {
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    }
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
}

WaitResult lock_result(int r, pthread_mutex_t* m) {
    switch (r) {
    case 0:
        return WaitResult::signalled;
    case EOWNERDEAD:
        pthread_mutex_consistent(m);
        return WaitResult::abandoned;
    case ETIMEDOUT:
    case EBUSY:
        return WaitResult::timeout;
    default:
        return WaitResult::failed;
    }
}

// Waits for a recursive robust mutex: milliseconds, INFINITE for none, on
// the current clock.
WaitResult wait_on(pthread_mutex_t* m, DWORD milliseconds) {
    // A mutex that is free (or already this thread's, or left by an owner
    // that died) is taken at once, without a deadline read from the clock.
    if (const int r = pthread_mutex_trylock(m); r != EBUSY || milliseconds == 0) {
        return lock_result(r, m);
    }
    if (milliseconds == INFINITE) {
        return lock_result(pthread_mutex_lock(m), m);
    }
    const clock::Clock& clock = clock::current();
    if (!clock.is_virtual()) {
        const timespec until = monotonic_after(static_cast<long long>(milliseconds) * 1'000'000LL);
        return lock_result(pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &until), m);
    }
    const auto deadline = clock::deadline_after(milliseconds, clock);
    for (;;) {
        const timespec until = monotonic_after(kVirtualSliceNs);
        const int r = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &until);
        if (r != ETIMEDOUT || clock.now() >= deadline) {
            return lock_result(r, m);
        }
    }
}

MutexBlock* mutex_block(const Backing& b) { return static_cast<MutexBlock*>(b.base); }
EventBlock* event_block(const Backing& b) { return static_cast<EventBlock*>(b.base); }

// Takes an event's inner lock; the state stays usable when a holder died.
bool lock_event(EventBlock* e) {
    const int r = pthread_mutex_lock(&e->mutex);
    if (r == EOWNERDEAD) {
        pthread_mutex_consistent(&e->mutex);
        return true;
    }
    return r == 0;
}

}  // namespace

// ---- mutex ----

Mutex::Mutex(std::unique_ptr<Backing> backing) : m_backing(std::move(backing)) {}
Mutex::~Mutex() = default;

std::unique_ptr<Mutex> Mutex::create(std::string_view name, bool initially_owned, bool& created,
                                     std::error_code& error) {
    auto init = [](void* p) {
        auto* block = static_cast<MutexBlock*>(p);
        init_robust_mutex(&block->mutex, true);
        block->magic = kMutexMagic;
    };
    auto b = open_backing('m', name, Mode::create, sizeof(MutexBlock), kMutexMagic, init, created, error);
    if (!b) {
        return nullptr;
    }
    std::unique_ptr<Mutex> mutex(new Mutex(std::move(b)));
    if (created && initially_owned) {
        mutex->wait(0);
    }
    return mutex;
}

std::unique_ptr<Mutex> Mutex::open(std::string_view name, std::error_code& error) {
    bool created = false;
    auto b = open_backing('m', name, Mode::open, sizeof(MutexBlock), kMutexMagic, [](void*) {}, created, error);
    return b ? std::unique_ptr<Mutex>(new Mutex(std::move(b))) : nullptr;
}

WaitResult Mutex::wait(DWORD milliseconds) { return wait_on(&mutex_block(*m_backing)->mutex, milliseconds); }

bool Mutex::release() { return pthread_mutex_unlock(&mutex_block(*m_backing)->mutex) == 0; }

// ---- mutex group ----

MutexGroup::MutexGroup(std::unique_ptr<Backing> backing) : m_backing(std::move(backing)) {}
MutexGroup::~MutexGroup() = default;

std::unique_ptr<MutexGroup> MutexGroup::create(std::string_view name, std::size_t count, bool& created,
                                               std::error_code& error) {
    created = false;
    if (count == 0) {
        error = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    auto init = [count](void* p) {
        auto* header = static_cast<GroupHeader*>(p);
        auto* members = reinterpret_cast<pthread_mutex_t*>(header + 1);
        for (std::size_t i = 0; i < count; ++i) {
            init_robust_mutex(&members[i], true);
        }
        header->count = static_cast<std::uint32_t>(count);
        header->magic = kGroupMagic;
    };
    auto b = open_backing('g', name, Mode::create, group_size(count), kGroupMagic, init, created, error);
    if (!b) {
        return nullptr;
    }
    const auto* header = static_cast<const GroupHeader*>(b->base);
    if (header->count < count || group_size(header->count) > b->size) {
        error = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    return std::unique_ptr<MutexGroup>(new MutexGroup(std::move(b)));
}

std::size_t MutexGroup::count() const { return static_cast<const GroupHeader*>(m_backing->base)->count; }

namespace {

pthread_mutex_t* group_member(const Backing& b, std::size_t index) {
    return reinterpret_cast<pthread_mutex_t*>(static_cast<GroupHeader*>(b.base) + 1) + index;
}

}  // namespace

WaitResult MutexGroup::wait(std::size_t index, DWORD milliseconds) {
    if (index >= count()) {
        return WaitResult::failed;
    }
    return wait_on(group_member(*m_backing, index), milliseconds);
}

bool MutexGroup::release(std::size_t index) {
    return index < count() && pthread_mutex_unlock(group_member(*m_backing, index)) == 0;
}

// ---- event ----

Event::Event(std::unique_ptr<Backing> backing) : m_backing(std::move(backing)) {}
Event::~Event() = default;

std::unique_ptr<Event> Event::create(std::string_view name, bool manual_reset, bool initially_set, bool& created,
                                     std::error_code& error) {
    auto init = [manual_reset, initially_set](void* p) {
        auto* block = static_cast<EventBlock*>(p);
        init_robust_mutex(&block->mutex, false);
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&block->cond, &attr);
        pthread_condattr_destroy(&attr);
        block->manual = manual_reset ? 1 : 0;
        block->signalled = initially_set ? 1 : 0;
        block->magic = kEventMagic;
    };
    auto b = open_backing('e', name, Mode::create, sizeof(EventBlock), kEventMagic, init, created, error);
    return b ? std::unique_ptr<Event>(new Event(std::move(b))) : nullptr;
}

std::unique_ptr<Event> Event::open(std::string_view name, std::error_code& error) {
    bool created = false;
    auto b = open_backing('e', name, Mode::open, sizeof(EventBlock), kEventMagic, [](void*) {}, created, error);
    return b ? std::unique_ptr<Event>(new Event(std::move(b))) : nullptr;
}

bool Event::manual_reset() const { return event_block(*m_backing)->manual != 0; }

bool Event::set() {
    EventBlock* e = event_block(*m_backing);
    if (!lock_event(e)) {
        return false;
    }
    e->signalled = 1;
    pthread_cond_broadcast(&e->cond);
    pthread_mutex_unlock(&e->mutex);
    return true;
}

bool Event::reset() {
    EventBlock* e = event_block(*m_backing);
    if (!lock_event(e)) {
        return false;
    }
    e->signalled = 0;
    pthread_mutex_unlock(&e->mutex);
    return true;
}

WaitResult Event::wait(DWORD milliseconds) {
    EventBlock* e = event_block(*m_backing);
    const clock::Clock& clock = clock::current();
    const bool is_virtual = clock.is_virtual();
    const auto deadline = clock::deadline_after(milliseconds, clock);
    const timespec real_until = monotonic_after(static_cast<long long>(milliseconds) * 1'000'000LL);
    if (!lock_event(e)) {
        return WaitResult::failed;
    }
    WaitResult result = WaitResult::timeout;
    for (;;) {
        if (e->signalled != 0) {
            if (e->manual == 0) {
                e->signalled = 0;
            }
            result = WaitResult::signalled;
            break;
        }
        if (milliseconds == 0) {
            break;
        }
        int r = 0;
        if (milliseconds == INFINITE) {
            r = pthread_cond_wait(&e->cond, &e->mutex);
        } else if (!is_virtual) {
            r = pthread_cond_timedwait(&e->cond, &e->mutex, &real_until);
        } else {
            if (clock.now() >= deadline) {
                break;
            }
            const timespec slice = monotonic_after(kVirtualSliceNs);
            r = pthread_cond_timedwait(&e->cond, &e->mutex, &slice);
            if (r == ETIMEDOUT) {
                r = 0;
            }
        }
        if (r == EOWNERDEAD) {
            pthread_mutex_consistent(&e->mutex);
        } else if (r == ETIMEDOUT) {
            if (e->signalled != 0) {
                continue;
            }
            break;
        } else if (r != 0) {
            result = WaitResult::failed;
            break;
        }
    }
    pthread_mutex_unlock(&e->mutex);
    return result;
}

// ---- shared memory ----

SharedMemory::SharedMemory(std::unique_ptr<Backing> backing) : m_backing(std::move(backing)) {}
SharedMemory::~SharedMemory() = default;

std::unique_ptr<SharedMemory> SharedMemory::create(std::string_view name, std::size_t size, bool& created,
                                                   std::error_code& error) {
    created = false;
    if (size == 0) {
        error = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    // A new object is zero-filled by the file system; nothing to initialise.
    auto b = open_backing('s', name, Mode::create, size, 0, [](void*) {}, created, error);
    return b ? std::unique_ptr<SharedMemory>(new SharedMemory(std::move(b))) : nullptr;
}

std::unique_ptr<SharedMemory> SharedMemory::open(std::string_view name, std::error_code& error) {
    bool created = false;
    auto b = open_backing('s', name, Mode::open, 0, 0, [](void*) {}, created, error);
    return b ? std::unique_ptr<SharedMemory>(new SharedMemory(std::move(b))) : nullptr;
}

std::size_t SharedMemory::size() const { return m_backing->size; }
void* SharedMemory::data() const { return m_backing->base; }

int ViewAccess::fd(const SharedMemory& memory) { return memory.m_backing->fd; }

}  // namespace platform::named
