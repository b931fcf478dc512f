// The start-up procedure: one copy only, the settings drive, the settings,
// then configure mode or the saver. It runs in two parts: the first, before
// the toolkit is loaded, ends by putting the first picture up where it can;
// the second, in the toolkit part of the program (platform/toolkit_part.h),
// starts the toolkit and runs the rest.
#pragma once

#include "platform/lock/guard_role.h"

#include <string>

// What the first part found out, for the second.
struct StartFacts {
  bool hosted = false;  // drawing into a host saver's window
  bool setup = false;   // the setup dialog ("/C")
  platform::LockRole role = platform::LockRole::None;
  bool locks = false;   // protection on, or a child of the lock guard
};

// Runs the program for the command-line argument string: the first part,
// then the second (which does not return).
void Main(int& argc, char** argv, const std::string& commandLine);

// The second part, once the toolkit's application object exists.
void MainWithToolkit(const std::string& commandLine, const StartFacts& facts);

// The toolkit part's entry: the toolkit's application object made from the
// program's arguments, then MainWithToolkit; the program ends there.
using ToolkitMain = void(int& argc, char** argv, const std::string& commandLine, const StartFacts& facts);
inline constexpr const char* kToolkitMainEntry = "MuralToolkitMain";
