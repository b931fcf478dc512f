#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
void (*beforeEnd)() = nullptr;
}  // namespace

std::string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

void BeforeEndProgram(void (*step)()) { beforeEnd = step; }

void EndProgram(int status) {
  std::fflush(nullptr);
  if (beforeEnd != nullptr) beforeEnd();
  // The system releases the connections, the grabs and the lock. Nothing is
  // left to save: the settings are written atomically and only before this
  // point.
  std::_Exit(status);
}

}  // namespace platform
