// plugin_framework/tests/fake_link.h
#pragma once
#include <dlfcn.h>

#include <string>

#include "platform/paths.h"
#include "plugin_framework/kvtif.h"

namespace pftest {

// The stand-in's own controls, reached through the loaded library.
class Fake {
public:
    explicit Fake(const char* folder) {
        m_handle = ::dlopen((std::string(folder) + "/libKVTIF.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        reset();
    }
    ~Fake() { ::dlclose(m_handle); }
    Fake(const Fake&) = delete;
    Fake& operator=(const Fake&) = delete;
    std::string calls() const {
        return reinterpret_cast<const char* (*)()>(::dlsym(m_handle, "FakeKvtifCalls"))();
    }
    void reset() const { reinterpret_cast<void (*)()>(::dlsym(m_handle, "FakeKvtifReset"))(); }
    // Forgets the calls made so far, keeping what was set.
    void reset_calls() const { reinterpret_cast<void (*)()>(::dlsym(m_handle, "FakeKvtifClearCalls"))(); }
    void set(const char* name, int value) const {
        reinterpret_cast<void (*)(const char*, int)>(::dlsym(m_handle, "FakeKvtifSet"))(name, value);
    }
    void set_text(const char* key, const char* text) const {
        reinterpret_cast<void (*)(const char*, const char*)>(::dlsym(m_handle, "FakeKvtifSetText"))(key, text);
    }
    int get(const char* name) const {
        return reinterpret_cast<int (*)(const char*)>(::dlsym(m_handle, "FakeKvtifGet"))(name);
    }
    bool canceled() const { return reinterpret_cast<int (*)()>(::dlsym(m_handle, "FakeKvtifCanceled"))() != 0; }

private:
    void* m_handle;
};

// The plug-in's wrapper on the stand-in library with the link open, for the
// tests of the code above the wrapper.
class OpenLink {
public:
    OpenLink() {
        platform::fs::set_program_dir_override(FULL_KVTIF_DIR);
        framework::Kvtif().Load();
        framework::Kvtif().SetNotInitialized(framework::Kvtif().KvtNcIfInit());
        fake.reset();
    }
    ~OpenLink() {
        framework::Kvtif().Unload(0);
        platform::fs::set_program_dir_override({});
    }
    OpenLink(const OpenLink&) = delete;
    OpenLink& operator=(const OpenLink&) = delete;

    Fake fake{FULL_KVTIF_DIR};
};

}  // namespace pftest
