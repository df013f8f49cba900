// gstatesvc/orb/pelaro_orb.cpp
#include "gstatesvc/orb/pelaro_orb.h"

#include "gstatesvc/orb/pelaro_adapter.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_object_ref.h"
#include "gstatesvc/orb/pelaro_server.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace pelaro {

// Reads the adapter's start-up options and creates the process's broker and adapter. InitAdapter
// parses the words, builds the adapter, registers it as the instance and opens its server; a
// failure at any of these steps ends in nullptr with the exception in env. The string conversions
// only pass on to the functions in namespace pelaro.
bool parse_adapter_options(int argc, char** argv, AdapterOptions& options, PelaroEnv& env) {
    options = AdapterOptions{};
    std::string worker_text;
    bool have_workers = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (word == nullptr) {
            continue;
        }
        while (*word == '-') {
            ++word;
        }
        const char option = *word;
        if (option != 'A' && option != 'P' && option != 't') {
            continue;
        }
        std::string value = word + 1;
        // "-t8" carries its value in the word; for "-t" the next word is used, and ++i keeps that
        // word from being read as an option itself.
        if (value.empty()) {
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                continue;   // no value to take
            }
            value = argv[++i];
        }
        if (option == 'A') {
            options.m_sHost = value;
        } else if (option == 'P') {
            ::setenv("PELARO_PORTNUM", value.c_str(), 1);
        } else {
            // Checked only after the loop, so the last -t given is the one that counts.
            worker_text = value;
            have_workers = true;
        }
    }
    if (have_workers) {
        if (worker_text.find_first_not_of("0123456789") != std::string::npos) {
            env.RaiseSystem(PelaroSystemKind::BAD_PARAM, kMinorWorkerCountText, COMPLETED_NO);
            return false;
        }
        options.m_nWorkers = static_cast<unsigned>(std::strtoul(worker_text.c_str(), nullptr, 10));
    }
    // The variable decides the port even when no -P was given; without it the default stays.
    if (const char* port_text = std::getenv("PELARO_PORTNUM")) {
        const double port = std::strtod(port_text, nullptr);
        // Written as negated comparisons so that NaN is refused too. Text without a number parses
        // as 0 and is refused; "8080.9" passes and becomes 8080.
        if (!(port > 0.0) || !(port <= 65535.0)) {
            env.RaiseSystem(PelaroSystemKind::BAD_PARAM, kMinorPortRange, COMPLETED_NO);
            return false;
        }
        options.m_nPort = static_cast<int>(std::trunc(port));
    }
    return true;
}

}  // namespace pelaro

PelaroOrb* PelaroOrb::Init(int /*argc*/, char** /*argv*/, const char* /*name*/, PelaroEnv& env) {
    // Linux sockets need no start-up; the token is made once per process.
    static std::once_flag once;
    static std::unique_ptr<PelaroOrb> orb;
    // A failed allocation still completes the once-call, so every later Init reports NO_MEMORY as
    // well.
    std::call_once(once, [] { orb.reset(new (std::nothrow) PelaroOrb); });
    if (orb == nullptr) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorOrbObject, COMPLETED_NO);
    }
    return orb.get();
}

PelaroAdapter* PelaroOrb::InitAdapter(int argc, char** argv, const char* /*name*/, PelaroEnv& env) {
    pelaro::AdapterOptions options;
    if (!pelaro::parse_adapter_options(argc, argv, options, env)) {
        return nullptr;
    }
    // Owned here until Open has succeeded, so the early returns free it; release then hands
    // ownership to the caller.
    std::unique_ptr<PelaroAdapter> adapter;
    try {
        adapter = std::make_unique<PelaroAdapter>();
    } catch (const std::bad_alloc&) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorAdapterObject, COMPLETED_NO);
        return nullptr;
    }
    PelaroAdapter::SetInstance(adapter.get());
    const unsigned workers = options.m_nWorkers == 0 ? 3 : options.m_nWorkers;
    // An empty host is passed as nullptr, which makes Open use the machine's own name.
    if (adapter->Server().Open(options.m_nPort, options.m_sHost.empty() ? nullptr : options.m_sHost.c_str(),
                               workers, env) == 0) {
        return nullptr;   // the adapter goes, and with it the process-wide pointer
    }
    return adapter.release();
}

bool PelaroOrb::ObjectToString(const PelaroObjectRef& ref, std::string& text, PelaroEnv& env) {
    return pelaro::object_to_string(ref, text, env);
}

bool PelaroOrb::StringToObject(const std::string& text, PelaroObjectRef& ref, PelaroEnv& env) {
    return pelaro::string_to_object(text, ref, env);
}
