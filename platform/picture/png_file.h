// Writing a picture out as a PNG file, quickly: what mural-render spends
// most of its time on for a picture of many pixels.
#pragma once

#include <optional>
#include <string>

#include <QImage>

namespace platform {

// Writes `image` to the file at `hostPath`, with an alpha channel when
// `alpha`, else opaque (as the image would be converted to RGB32). Empty on
// success, else one line saying what went wrong.
std::optional<std::string> WritePng(const QImage& image, bool alpha, const std::string& hostPath);

}  // namespace platform
