// host/shell/main.cpp
#include "host/shell/application.h"

// Hands the arguments to the shell; its result is the exit status.
int main(int argc, char** argv) { return shell::run_application(argc, argv); }
