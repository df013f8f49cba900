// zpklink/tests/lock_holder.cpp
// A second process for the machine-mutex test: loads the library, configures
// machine 1 on the given port and reads one item (which the test NC answers
// slowly), so it holds machine 1's mutex meanwhile. Exit code 0 when the read
// succeeded.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zpklink/zpklink.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    void* module = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return 3;
    auto* set_protocol = reinterpret_cast<decltype(SetProtocol)*>(::dlsym(module, "SetProtocol"));
    auto* read = reinterpret_cast<decltype(zpkReadData)*>(::dlsym(module, "zpkReadData"));
    auto* ioctl = reinterpret_cast<decltype(zpkIoctl)*>(::dlsym(module, "zpkIoctl"));
    if (set_protocol == nullptr || read == nullptr || ioctl == nullptr) return 4;
    // Sockets started and stopped around the read, so the connection is closed before the library goes.
    int unused = 0;
    if (ioctl(nullptr, 0, ZPK_IOCTL_START_SOCKETS, &unused) != 0) return 6;
    ZpkProtocol record{};
    record.kind = ZPK_KIND_TCP;
    std::strcpy(record.address, "127.0.0.1");
    record.port = std::atoi(argv[2]);
    if (set_protocol(0x01000000u, &record) != 0) return 5;
    std::int32_t value = 0;
    const int rc = read(nullptr, 0x01000000u, 1, 2, &value, ZPK_TYPE_I32);
    ioctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused);
    ::dlclose(module);
    return rc == 0 && value == 4711 ? 0 : 1;
}
