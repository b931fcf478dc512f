// Windows bitmap files, decoded into a fully defined image.
#pragma once

#include <QByteArray>
#include <QImage>

namespace platform {

// True when the data starts like a Windows bitmap file ("BM").
bool LooksLikeBitmap(const QByteArray& data);

// Decodes a Windows bitmap file. Every pixel of the result is defined: pixels
// an RLE delta skips or a truncated file leaves out are black, palette indices
// beyond the palette are black, 16-bit colours are scaled to the full range.
// Returns a null image when the data cannot be loaded.
QImage DecodeBitmap(const QByteArray& data);

}  // namespace platform
