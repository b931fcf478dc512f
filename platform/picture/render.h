// The picture converter behind mural-render: a bitmap or metafile drawn by
// the picture loader, written out as PNG.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct RenderRequest {
  std::string in;                      // host paths
  std::string out;
  int width = 0;                       // at most one of the two; the other
  int height = 0;                      // keeps the picture's shape
  double dpi = 96;                     // for metafiles of a physical size
  std::string background = "white";    // a colour name, #rrggbb, or "transparent"
};

// Draws the picture and writes it. Empty on success, else one line saying
// what went wrong.
std::optional<std::string> RenderToPng(const RenderRequest& request);

}  // namespace platform
