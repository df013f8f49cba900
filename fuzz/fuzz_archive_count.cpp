// Archive loading on arbitrary bytes: a count in the MFC form followed by raw
// 16-byte records, read as the point arrays are. A count the file cannot hold
// must be refused before anything is allocated.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("fuzz_archive", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size) || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return 0;
    }
    {
        CFile file(fd);
        CArchive ar(&file, CArchive::load, 64);
        try {
            while (ar.remaining() > 0) {
                const std::size_t count = ar.read_bounded_count(16);
                if (count > size) std::abort();  // refused before allocation
                std::vector<double> points(2 * count);
                ar.EnsureRead(points.data(), static_cast<UINT>(count * 16));
            }
        } catch (const CArchiveException&) {
        }
        file.Close();
    }
    return 0;
}
