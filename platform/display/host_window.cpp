#include "platform/display/host_window.h"

#include "platform/display/host_request.h"

#include "platform/app.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

// Xlib last: its macros (None, Status, Bool) clash with Qt's names.
#include <X11/Xlib.h>

namespace platform {
namespace {

// Decimal digits, or "0x" and hexadecimal digits; X window ids are 29 bits
// and never 0.
std::optional<unsigned long> ParseWindowId(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return std::nullopt;
  for (char c : digits) {
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return std::nullopt;
  }
  const unsigned long id = std::stoul(digits, nullptr, hex ? 16 : 10);
  if (id == 0 || id > 0x1FFFFFFFul) return std::nullopt;
  return id;
}

struct Filled {
  QPointer<QWidget> widget;
  std::function<void()> resized;
};

// The attached host; it lives to the end of the process.
struct Host {
  ::Display* display = nullptr;  // our own connection, for the host's events
  unsigned long window = 0;
  bool isRoot = false;
  int width = 0, height = 0;
  QWindow* foreign = nullptr;  // the host window as Qt sees it
  std::vector<Filled> filled;

  void Resize(int newWidth, int newHeight) {
    if (newWidth == width && newHeight == height) return;
    width = newWidth;
    height = newHeight;
    std::erase_if(filled, [](const Filled& f) { return !f.widget; });  // closed windows
    for (const Filled& f : filled) {
      f.widget->setGeometry(0, 0, width, height);
      if (f.resized) f.resized();
    }
  }

  // Handles what the server reported about the host window.
  void Drain() {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
        EndProgram();  // nothing is left to draw into
      } else if (event.type == ConfigureNotify && event.xconfigure.window == window) {
        Resize(event.xconfigure.width, event.xconfigure.height);
      }
    }
  }
};

Host* host = nullptr;

int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

}  // namespace

bool AttachToHostWindow(const std::string& commandLine) {
  const HostWindowRequest request = ReadHostWindowRequest(commandLine);
  if (!request.asked) return false;
  std::optional<unsigned long> id;
  if (!request.root) {
    id = ParseWindowId(request.id);
    if (!id) {
      std::fprintf(stderr, "mural: %s \"%s\" is no window number (decimal, or hexadecimal after 0x).\n",
                   request.from.c_str(), request.id.c_str());
      return false;
    }
  }
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "mural: cannot open the display to draw into a window.\n");
    return false;
  }
  const unsigned long window = id ? *id : DefaultRootWindow(display);

  // A window that does not exist is an error reply, not the end of the program.
  auto* previous = XSetErrorHandler(IgnoreXError);
  XSelectInput(display, window, StructureNotifyMask);
  XWindowAttributes attributes;
  const bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!exists) {
    std::fprintf(stderr, "mural: there is no window 0x%lx (from %s) to draw into.\n", window,
                 request.from.c_str());
    XCloseDisplay(display);
    return false;
  }

  host = new Host;
  host->display = display;
  host->window = window;
  host->isRoot = !id || *id == DefaultRootWindow(display);
  host->width = attributes.width;
  host->height = attributes.height;
  if (!host->isRoot) host->foreign = QWindow::fromWinId(window);
  auto* notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, [] { host->Drain(); });
  host->Drain();

  // The host ends us with SIGTERM and waits for it: whatever runs (a sound
  // played to its end included), the default action ends the process at once.
  std::signal(SIGTERM, SIG_DFL);
  return true;
}

bool InHostWindow() { return host != nullptr; }
int HostWidthPixels() { return host ? host->width : 0; }
int HostHeightPixels() { return host ? host->height : 0; }

void ShowInHostWindow(QWidget* widget, bool fill, std::function<void()> resized) {
  if (!host) return;
  widget->setAttribute(Qt::WA_ShowWithoutActivating);
  // The root window needs no parenting: a top-level window is its child.
  if (host->foreign) {
    widget->winId();  // the native window, to be parented
    if (QWindow* handle = widget->windowHandle()) handle->setParent(host->foreign);
  }
  if (fill) {
    widget->setGeometry(0, 0, host->width, host->height);
    host->filled.push_back({widget, std::move(resized)});
  }
  widget->show();
  if (host->isRoot && fill) {
    // Drawn on the desktop's background: beneath every other window.
    XLowerWindow(host->display, widget->winId());
    XFlush(host->display);
  }
}

}  // namespace platform
