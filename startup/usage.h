// The two questions a user asks any command before running it: `mural
// --help` and `mural --version`. They are answered before anything else
// (no settings read, no window, no display needed); no launcher passes them,
// so every other command line still runs the saver or the setup dialog.
#pragma once

#include <optional>

// When the first argument is --help or -h (the usage, on standard output) or
// --version or -V (the version), prints the answer and returns the exit
// status 0 (1 when standard output cannot be written); nullopt otherwise.
std::optional<int> AnswerInformationRequest(int argc, char** argv);
