#include "platform/app.h"

#include "platform/picture/worker.h"
#include "platform/wayland/session_lock.h"

#include <QApplication>
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace platform {

namespace {
Application* theApplication = nullptr;
}  // namespace

struct Application::Impl {
  Impl(int& argc, char** argv) : argc(argc), argv(argv) {}
  int& argc;
  char** argv;
  std::unique_ptr<QApplication> app;
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {
  theApplication = this;
}

// A picture load given up half-way may still be stopping on its thread; it
// draws with the toolkit's fonts, so it ends first.
Application::~Application() {
  FinishAbandonedLoads();
  theApplication = nullptr;
}

namespace {

// Where no session message bus is named, the bus library would start one of
// its own for the display (dbus-launch) the moment the toolkit's
// accessibility bridge looks for it: a helper process for each start, and a
// bus that outlives the saver. The standard place is named instead, so that
// a session without a bus simply has none.
void NameTheSessionBus() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string dir = runtime != nullptr && *runtime != '\0' ? runtime : "/run/user/" + std::to_string(getuid());
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir + "/bus").c_str(), 0);
}

// The toolkit's X11 platform aborts the process when it cannot reach the
// display, after a paragraph about reinstalling the application. Asked first,
// the answer is the usual one line and a failure status. (Another platform
// named in QT_QPA_PLATFORM, such as the tests' offscreen one, needs no display.)
void EndUnlessTheDisplayOpens() {
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  if (platformName != nullptr && *platformName != '\0' && std::string(platformName).rfind("xcb", 0) != 0) return;
  // In a Wayland session the toolkit draws through the compositor, and needs
  // no X display where one is reachable.
  if ((platformName == nullptr || *platformName == '\0') && wayland::InWaylandSession() &&
      wayland::CompositorReachable())
    return;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool opened = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (opened) return;
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0')
    std::fprintf(stderr, "mural: cannot open the display \"%s\"\n", display);
  else
    std::fprintf(stderr, "mural: cannot open the display (DISPLAY is not set)\n");
  EndProgram(1);
}

}  // namespace

void Application::Start() {
  if (theApplication == nullptr || theApplication->impl_->app) return;
  Impl& impl = *theApplication->impl_;
  EndUnlessTheDisplayOpens();
  NameTheSessionBus();
  impl.app = std::make_unique<QApplication>(impl.argc, impl.argv);
  // What is still queued for the display at the end (the last windows
  // going) is sent; the toolkit's own tear-down is skipped on purpose: it
  // would read the whole font configuration again only to free it.
  BeforeEndProgram([] {
    if (qGuiApp != nullptr)
      if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) xcb_flush(x11->connection());
  });
  QApplication::setApplicationName("MURAL");
  QApplication::setQuitOnLastWindowClosed(false);
}

}  // namespace platform
