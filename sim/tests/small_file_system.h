// sim/tests/small_file_system.h
// A full disk as the tests stage it: a small file system of the test's own
// (a tmpfs, which needs root), filled to its last byte.
#pragma once
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace simtest {

// A small file system of the test's own, mounted where it runs as root.
class SmallFileSystem {
public:
    explicit SmallFileSystem(std::filesystem::path at) : m_at(std::move(at)) {
        std::filesystem::create_directories(m_at);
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
    bool fill(const std::filesystem::path& filler) {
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
    std::filesystem::path m_at;
    bool m_mounted = false;
    std::string m_why;
};

}  // namespace simtest
