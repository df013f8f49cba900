// zpklink/tests/zpklink_module.h
#pragma once
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "zpklink/zpklink.h"

// libZpkLink.so loaded by file name and its exports looked up by name, as the
// NC interface library does. Loading runs the library's start-up (the machine
// table from kezcfg.ini, the machine mutexes); unloading runs its end.
class ZpkLinkModule {
public:
    ZpkLinkModule() {
        m_handle = ::dlopen(ZPKLINK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) throw std::runtime_error(::dlerror());
    }
    ~ZpkLinkModule() { ::dlclose(m_handle); }
    ZpkLinkModule(const ZpkLinkModule&) = delete;
    ZpkLinkModule& operator=(const ZpkLinkModule&) = delete;

    template <class F>
    F* Get(const char* name) const {
        void* symbol = ::dlsym(m_handle, name);
        if (symbol == nullptr) throw std::runtime_error(std::string("missing export ") + name);
        return reinterpret_cast<F*>(symbol);
    }

    static bool IsLoaded() {
        void* handle = ::dlopen(ZPKLINK_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) ::dlclose(handle);
        return handle != nullptr;
    }

private:
    void* m_handle = nullptr;
};

inline void WriteKezcfg(const std::string& text) {
    std::ofstream(std::string(std::getenv("AXIOTUNE_SYSTEM_DIR")) + "/kezcfg.ini", std::ios::binary) << text;
}

inline ZpkProtocol TcpRecord(const char* address, int port) {
    ZpkProtocol record{};
    record.kind = ZPK_KIND_TCP;
    std::strncpy(record.address, address, sizeof record.address - 1);
    record.port = port;
    return record;
}
