// The picture converter behind mural-render: a bitmap or metafile drawn by
// the picture loader, written out as PNG or another format Qt writes.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct RenderOptions {
  int width = 0;                       // at most one of the two; the other
  int height = 0;                      // keeps the picture's shape
  double dpi = 0;                      // for metafiles of a physical size; 0: not given (96)
  std::string background = "white";    // a colour name, #rrggbb, or "transparent"
};

// The largest side asked for with --width or --height.
inline constexpr int kMaxRenderSide = 8192;
// A metafile with no placeable header says nothing of its size but its own
// units, often thousands: unless a size or resolution is asked for, it is
// drawn with its long side at most this many pixels, as a viewer would.
inline constexpr int kHeaderlessLongSide = 1024;
// And no metafile is drawn larger than this unless a size is asked for (a
// bitmap keeps its own pixels).
inline constexpr long long kMaxDefaultPixels = 16ll * 1000 * 1000;

// What is wrong with the options themselves (a colour no one knows, a
// resolution out of range), or empty.
std::optional<std::string> CheckRenderOptions(const RenderOptions& options);

// True when the name of `out` ends in a format written here (no ending at
// all is PNG, as is "-"), else false.
bool WritesFormatOf(const std::string& out);
// The formats written, for the help: "PNG, JPEG, BMP, PPM" and what else Qt's
// plugins here write.
std::string WrittenFormats();

// True when `hostPath` names a folder (or a link to one).
bool IsFolder(const std::string& hostPath);
// Where `in` goes in `folder`: its name with ".png" in place of its ending.
std::string OutputInFolder(const std::string& folder, const std::string& in);

// Draws the picture `in` ("-": standard input) and writes it to `out` ("-":
// standard output). Empty on success, else one line saying what went wrong.
std::optional<std::string> RenderFile(const std::string& in, const std::string& out, const RenderOptions& options);

}  // namespace platform
