#pragma once
// The program entry: process set-up, the start line, and the exit status.
#include <string>

namespace murmel_main {

// "startup: murmel 0.1.1 (<os> <arch>)" for the system this binary was built for.
std::string start_line();

// Ignores SIGPIPE and reopens closed standard streams on /dev/null.
void prepare_process();

// Runs the program; returns the process exit status.
int app_main();

}  // namespace murmel_main
