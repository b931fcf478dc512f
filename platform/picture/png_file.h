// Writing a picture out as a PNG file, quickly: what mural-render spends
// most of its time on for a picture of many pixels.
#pragma once

#include <cstddef>
#include <functional>

#include <QImage>

namespace platform {

// Where the bytes of a file go; false when they could not be written.
using ByteWriter = std::function<bool(const void* data, std::size_t bytes)>;

// Writes `image` as a PNG file through `write`, with an alpha channel when
// `alpha`, else opaque (as the image would be converted to RGB32). False
// when a write failed or the image could not be converted.
bool WritePng(const QImage& image, bool alpha, const ByteWriter& write);

}  // namespace platform
