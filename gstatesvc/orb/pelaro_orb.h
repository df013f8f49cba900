// gstatesvc/orb/pelaro_orb.h
#pragma once
#include "gstatesvc/orb/export.h"

#include <string>

class PelaroAdapter;
class PelaroEnv;
class PelaroObjectRef;

namespace pelaro {

// What the command line gives the adapter.
struct AdapterOptions {
    int m_nPort = 683;
    std::string m_sHost;          // "-A": the host written into references
    unsigned m_nWorkers = 0;      // "-t": 0 means 3
};

// Reads -A, -P and -t (the dash is optional) from the words after the
// program name; "-P" also sets PELARO_PORTNUM, which then gives the port.
// False with BAD_PARAM in env.
GSTATEORB_API bool parse_adapter_options(int argc, char** argv, AdapterOptions& options, PelaroEnv& env);

}  // namespace pelaro

// The broker itself: a token that the network layer is ready.
class GSTATEORB_API PelaroOrb {
public:
    static PelaroOrb* Init(int argc, char** argv, const char* name, PelaroEnv& env);
    // Makes the process's adapter and opens its server; nullptr with the
    // exception in env.
    PelaroAdapter* InitAdapter(int argc, char** argv, const char* name, PelaroEnv& env);
    bool ObjectToString(const PelaroObjectRef& ref, std::string& text, PelaroEnv& env);
    bool StringToObject(const std::string& text, PelaroObjectRef& ref, PelaroEnv& env);
};
