// gstatesvc/main.cpp
// The modal-data service: started by the process manager, ends by itself
// after its last client process.
#include "gstatesvc/service.h"

#include <string>

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return GStateSvcMain(line);
}
