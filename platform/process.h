// The process: its command line and its immediate end, before the toolkit is
// loaded and after.
#pragma once

#include <string>

namespace platform {

// The argument string that follows the program name, taken whole: the
// arguments joined by single blanks.
std::string CommandLine(int argc, char** argv);

// Ends the program at once with the given exit status, without returning to
// the caller.
[[noreturn]] void EndProgram(int status = 0);

// What EndProgram does first from now on (the toolkit's last requests sent to
// the display); one such step, the last one given.
void BeforeEndProgram(void (*step)());

}  // namespace platform
