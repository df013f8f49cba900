// gstatesvc/main.cpp
// The modal-data service: started by the process manager, ends by itself
// after its last client process.
#include "gstatesvc/service.h"

#include <string>
#include <sys/resource.h>

int main(int argc, char** argv) {
    // Every connection and every area's objects take descriptors: take all
    // that the system allows.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return GStateSvcMain(line);
}
