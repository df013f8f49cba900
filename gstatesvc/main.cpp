// gstatesvc/main.cpp
// The modal-data service: started by the process manager, ends by itself
// after its last client process, or on SIGTERM or SIGINT.
#include "gstatesvc/service.h"

#include <csignal>
#include <pthread.h>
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
    // Blocked here, before any thread starts, so that every thread leaves
    // them to the watch thread, which ends the service cleanly on them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return GStateSvcMain(line);
}
