#include "toolkit.h"

#include "platform/app.h"

#include <cstdlib>
#include <memory>

namespace testing_support {

void EnsureApplication() {
  static std::unique_ptr<platform::Application> app;
  if (app) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "mural-tests";
  static char* argv[] = {name, nullptr};
  app = std::make_unique<platform::Application>(argc, argv);
}

}  // namespace testing_support
