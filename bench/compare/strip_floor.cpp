// The floor of start to pixels: the least a program can do to show a 24-bit
// bitmap 1:1 in the middle of a black screen. Plain Xlib, a black
// override-redirect window over the whole screen, the file read with pread
// 64 rows at a time and each strip put as soon as it is read; ends on a key.
//   strip_floor FILE.bmp
// Only uncompressed 24-bit bitmaps; no checks beyond what keeps it safe.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

int32_t Le32(const uint8_t* p) { return int32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  uint8_t head[54];
  if (fd < 0 || pread(fd, head, sizeof head, 0) != sizeof head || head[0] != 'B' || head[1] != 'M') return 1;
  const int32_t offset = Le32(head + 10), width = Le32(head + 18), rawHeight = Le32(head + 22);
  if (head[28] != 24 || Le32(head + 30) != 0 || width <= 0 || rawHeight == 0) return 1;
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;
  const std::size_t rowBytes = (std::size_t(width) * 3 + 3) & ~std::size_t(3);

  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return 1;
  const int screen = DefaultScreen(dpy);
  const int sw = DisplayWidth(dpy, screen), sh = DisplayHeight(dpy, screen);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(dpy, screen);
  attributes.override_redirect = True;
  attributes.event_mask = KeyPressMask;
  const Window window = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, unsigned(sw), unsigned(sh), 0,
                                      CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
  XMapRaised(dpy, window);

  const int left = (sw - width) / 2, top = (sh - height) / 2;
  const int col0 = std::max(0, -left), col1 = std::min(width, sw - left);
  const int row0 = std::max(0, -top), row1 = std::min(height, sh - top);
  const int columns = col1 - col0;
  constexpr int kStrip = 64;
  std::vector<uint8_t> in(rowBytes * kStrip);
  std::vector<uint32_t> out(std::size_t(std::max(columns, 1)) * kStrip);
  XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), 24, ZPixmap, 0, reinterpret_cast<char*>(out.data()),
                               unsigned(std::max(columns, 1)), kStrip, 32, std::max(columns, 1) * 4);
  const GC gc = XCreateGC(dpy, window, 0, nullptr);
  // File rows in file order; picture row r is file row r (top-down) or height-1-r.
  const auto fileRowOf = [&](int r) { return topDown ? r : height - 1 - r; };
  const int first = std::min(fileRowOf(row0), fileRowOf(row1 - 1)), end = std::max(fileRowOf(row0), fileRowOf(row1 - 1)) + 1;
  for (int f = first; columns > 0 && f < end; f += kStrip) {
    const int rows = std::min(kStrip, end - f);
    const ssize_t got = pread(fd, in.data(), rowBytes * std::size_t(rows), off_t(offset) + off_t(f) * off_t(rowBytes));
    if (got < 0) break;
    std::fill(in.begin() + got, in.end(), 0);
    const int topRow = topDown ? f : height - f - rows;
    for (int r = 0; r < rows; ++r) {
      const uint8_t* p = in.data() + std::size_t(fileRowOf(topRow + r) - f) * rowBytes + std::size_t(col0) * 3;
      uint32_t* o = out.data() + std::size_t(r) * std::size_t(columns);
      for (int x = 0; x < columns; ++x, p += 3) o[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    XPutImage(dpy, window, gc, image, 0, 0, left + col0, top + topRow, unsigned(columns), unsigned(rows));
    XFlush(dpy);
  }
  XGrabKeyboard(dpy, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  for (XEvent event;;) {
    XNextEvent(dpy, &event);
    if (event.type == KeyPress) break;
  }
  XUnmapWindow(dpy, window);
  XFlush(dpy);
  _exit(0);
}
