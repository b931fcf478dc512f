// The process: the toolkit's application object, the command line and an
// immediate end.
#pragma once

#include <memory>
#include <string>

namespace platform {

// The toolkit's application; exactly one exists while any window does. It
// keeps the program's arguments, and the toolkit itself starts at Start():
// the program reads its settings, and starts reading its picture, first.
class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Starts the toolkit (the display connection, the user's locale) for the
  // one application; once, and later calls do nothing.
  static void Start();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The argument string that follows the program name, taken whole: the
// arguments joined by single blanks.
std::string CommandLine(int argc, char** argv);

// Ends the program at once with the given exit status, without returning to
// the caller.
[[noreturn]] void EndProgram(int status = 0);

}  // namespace platform
