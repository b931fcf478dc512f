// The toolkit's application object (and, from process.h, the command line
// and an immediate end).
#pragma once

#include "platform/process.h"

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

}  // namespace platform
