#include "toolkit.h"

#include "platform/app.h"

#include <cstdlib>

namespace testing_support {

void EnsureApplication() {
  // Kept for the process's life: destroying the application among the static
  // destructors, after Qt's own, would crash.
  static platform::Application* app = nullptr;
  if (app) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "mural-tests";
  static char* argv[] = {name, nullptr};
  app = new platform::Application(argc, argv);
  platform::Application::Start();
}

}  // namespace testing_support
