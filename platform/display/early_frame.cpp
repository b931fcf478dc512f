#include "platform/display/early_frame.h"

#include "platform/bitmap/row_converter.h"
#include "platform/picture/picture_file.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {
namespace {

// Rows are read and put this many at a time, and never more than this many
// bytes of the file at once: the first rows are on the screen while the
// rest are still being read.
constexpr int kStripRows = 64;
constexpr std::size_t kMostStripBytes = 4 * 1024 * 1024;

struct EarlyFrame {
  ::Display* display = nullptr;
  Window window = 0;
};
std::optional<EarlyFrame> shown;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Anything that makes the toolkit lay out its windows other than at one
// pixel to the pixel at 96 DPI, or draw somewhere else than on this display.
bool ToolkitMayScale() {
  for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                           "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform != nullptr && *platform != '\0' && std::strcmp(platform, "xcb") != 0;
}

// The toolkit takes its DPI from the Xft.dpi resource, 96 without one.
bool ResourcesSay96Dpi(::Display* dpy) {
  const char* resources = XResourceManagerString(dpy);
  if (resources == nullptr) return true;
  for (const char* at = resources; (at = std::strstr(at, "Xft.dpi:")) != nullptr; at += 8)
    if (at == resources || at[-1] == '\n') return std::atof(at + 8) == 96.0;
  return true;
}

// The primary screen as the toolkit finds it: the RandR monitor (RandR
// 1.5) or output (1.3 and 1.4) marked primary; with none marked, the only
// one there is. Nothing when it cannot be told for sure.
std::optional<Rect> PrimaryScreen(::Display* dpy) {
  const Window root = DefaultRootWindow(dpy);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(dpy, &event, &error) || !XRRQueryVersion(dpy, &major, &minor) ||
      major * 100 + minor < 103) {
    if (ScreenCount(dpy) != 1) return std::nullopt;
    return Rect{0, 0, DisplayWidth(dpy, 0), DisplayHeight(dpy, 0)};
  }
  std::optional<Rect> found;
  if (major * 100 + minor >= 105) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(dpy, root, True, &count);
    if (monitors == nullptr) return std::nullopt;
    for (int i = 0; i < count; ++i)
      if (monitors[i].primary || count == 1)
        found = Rect{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
    XRRFreeMonitors(monitors);
    return found;
  }
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(dpy, root);
  if (resources == nullptr) return std::nullopt;
  const auto crtcArea = [&](RRCrtc crtc) -> std::optional<Rect> {
    XRRCrtcInfo* info = XRRGetCrtcInfo(dpy, resources, crtc);
    if (info == nullptr) return std::nullopt;
    std::optional<Rect> area;
    if (info->mode != None && info->width > 0 && info->height > 0)
      area = Rect{info->x, info->y, int(info->width), int(info->height)};
    XRRFreeCrtcInfo(info);
    return area;
  };
  if (const RROutput primary = XRRGetOutputPrimary(dpy, root); primary != None) {
    if (XRROutputInfo* output = XRRGetOutputInfo(dpy, resources, primary)) {
      if (output->crtc != None) found = crtcArea(output->crtc);
      XRRFreeOutputInfo(output);
    }
  } else {
    int active = 0;
    for (int i = 0; i < resources->ncrtc; ++i)
      if (const std::optional<Rect> area = crtcArea(resources->crtcs[i])) {
        ++active;
        found = area;
      }
    if (active != 1) found.reset();
  }
  XRRFreeScreenResources(resources);
  return found;
}

bool TrueColour24(::Display* dpy) {
  const Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
  return DefaultDepth(dpy, DefaultScreen(dpy)) == 24 && visual->c_class == TrueColor &&
         visual->red_mask == 0xff0000 && visual->green_mask == 0x00ff00 && visual->blue_mask == 0x0000ff;
}

Window BlackWindow(::Display* dpy, const Rect& area) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
  attributes.override_redirect = True;
  // No pointer over the saver: an empty cursor.
  const char empty[1] = {0};
  const Pixmap blank = XCreateBitmapFromData(dpy, DefaultRootWindow(dpy), empty, 1, 1);
  XColor black{};
  attributes.cursor = XCreatePixmapCursor(dpy, blank, blank, &black, &black, 0, 0);
  XFreePixmap(dpy, blank);
  const Window window =
      XCreateWindow(dpy, DefaultRootWindow(dpy), area.x, area.y, unsigned(area.width), unsigned(area.height), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWCursor,
                    &attributes);
  XFreeCursor(dpy, attributes.cursor);
  return window;
}

// Where a picture `picture` pixels long starts on a screen `screen` pixels
// long, as the saver places it: the halves in twips (15 to the pixel at
// 96 DPI), each halved on its own.
int PlacedAt(int screen, int picture) {
  constexpr long kTwips = 15;
  return int(std::lround(double(screen * kTwips / 2 - picture * kTwips / 2) / kTwips));
}

// Reads the visible rows of the bitmap strip by strip in the file's order
// and puts each on the window as soon as it is read. False on a read error
// (what was put stays; the toolkit's window replaces it all).
bool PutRows(::Display* dpy, Window window, const Rect& area, const OpenedPlainBitmap& bitmap) {
  const BitmapHeader& h = bitmap.header;
  const int left = PlacedAt(area.width, h.width), top = PlacedAt(area.height, h.height);
  // The part of the picture on the screen, in the picture's own rows (from its top) and columns.
  const int col0 = std::max(0, -left), col1 = std::min(h.width, area.width - left);
  const int row0 = std::max(0, -top), row1 = std::min(h.height, area.height - top);
  if (col0 >= col1 || row0 >= row1) return true;
  const auto fileRowOf = [&](int pictureRow) { return h.topDown ? pictureRow : h.height - 1 - pictureRow; };
  const int first = std::min(fileRowOf(row0), fileRowOf(row1 - 1));
  const int end = std::max(fileRowOf(row0), fileRowOf(row1 - 1)) + 1;

  const std::size_t rowBytes = std::size_t(h.rowBytes);
  const int stripRows = int(std::clamp<std::size_t>(kMostStripBytes / rowBytes, 1, kStripRows));
  const int columns = col1 - col0;
  const DirectRowConverter convert(h);
  std::vector<uint8_t> in(rowBytes * std::size_t(stripRows));
  std::vector<uint32_t> out(std::size_t(columns) * std::size_t(stripRows));
  XImage* image = XCreateImage(dpy, DefaultVisual(dpy, DefaultScreen(dpy)), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(out.data()), unsigned(columns), unsigned(stripRows), 32,
                               columns * 4);
  if (image == nullptr) return false;
  image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  const GC gc = XCreateGC(dpy, window, 0, nullptr);
  bool ok = image->bits_per_pixel == 32;
  for (int fileRow = first; ok && fileRow < end; fileRow += stripRows) {
    const int rows = std::min(stripRows, end - fileRow);
    const std::optional<std::size_t> got =
        bitmap.file.ReadAt(uint64_t(h.pixelOffset) + uint64_t(fileRow) * rowBytes, in.data(), rows * rowBytes);
    if (!got) {
      ok = false;
      break;
    }
    // A file that shrank since it was opened: what it no longer holds is black.
    std::fill(in.begin() + std::ptrdiff_t(*got), in.end(), 0);
    // The strip's rows in the picture's order, from the top.
    const int topRow = h.topDown ? fileRow : h.height - fileRow - rows;
    for (int r = 0; r < rows; ++r) {
      const int pictureRow = topRow + r;
      const uint8_t* pixels = in.data() + std::size_t(fileRowOf(pictureRow) - fileRow) * rowBytes;
      convert(pixels + std::size_t(col0) * std::size_t(convert.bytesPerPixel()),
              out.data() + std::size_t(r) * std::size_t(columns), std::size_t(columns));
    }
    XPutImage(dpy, window, gc, image, 0, 0, left + col0, top + topRow, unsigned(columns), unsigned(rows));
    XFlush(dpy);
  }
  XFreeGC(dpy, gc);
  image->data = nullptr;  // the rows are the vector's
  XDestroyImage(image);
  return ok;
}

}  // namespace

bool ShowEarlyFrame(const std::string& winPath) {
  if (shown || ToolkitMayScale()) return false;
  std::optional<OpenedPlainBitmap> bitmap = OpenPlainBitmapFile(winPath);
  if (!bitmap) return false;
  ::Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return false;
  const std::optional<Rect> area = ResourcesSay96Dpi(dpy) && TrueColour24(dpy) ? PrimaryScreen(dpy) : std::nullopt;
  if (!area) {
    XCloseDisplay(dpy);
    return false;
  }
  const Window window = BlackWindow(dpy, *area);
  XMapRaised(dpy, window);
  shown = EarlyFrame{dpy, window};
  // Keys go no further than the saver from the moment it shows.
  RetakeEarlyFrameInput();
  PutRows(dpy, window, *area, *bitmap);
  return true;
}

bool EarlyFrameShown() { return shown.has_value(); }

void RetakeEarlyFrameInput() {
  if (!shown) return;
  XGrabKeyboard(shown->display, shown->window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  XGrabPointer(shown->display, shown->window, False, ButtonPressMask | PointerMotionMask, GrabModeAsync,
               GrabModeAsync, None, None, CurrentTime);
  XFlush(shown->display);
}

bool ReleaseEarlyFrameInput() {
  if (!shown) return false;
  ::Display* dpy = shown->display;
  XUngrabKeyboard(dpy, CurrentTime);
  XUngrabPointer(dpy, CurrentTime);
  XSync(dpy, False);  // every key the grab took is in, and the grabs are gone
  bool key = false;
  XEvent event;
  while (XCheckTypedEvent(dpy, KeyPress, &event)) key = true;
  return key;
}

void TakeDownEarlyFrame() {
  if (!shown) return;
  XDestroyWindow(shown->display, shown->window);
  XCloseDisplay(shown->display);  // sends the request
  shown.reset();
}

}  // namespace platform
