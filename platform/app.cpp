#include "platform/app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace platform {

struct Application::Impl {
  Impl(int& argc, char** argv) : app(argc, argv) {
    QApplication::setApplicationName("MURAL");
    QApplication::setQuitOnLastWindowClosed(false);
  }
  QApplication app;
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {}
Application::~Application() = default;

std::string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

void EndProgram() {
  std::fflush(nullptr);
  // Nothing is left to save: the settings are written atomically and only
  // before this point. The system releases the display and the lock.
  std::_Exit(0);
}

}  // namespace platform
