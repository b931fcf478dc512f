// A small bounded decoder for the bitmaps Qt's reader gets wrong: RLE pictures
// (it leaves skipped pixels uninitialised), truncated files (the same for the
// missing part), 16-bit and other colour masks whose channels are not 8 bits
// wide (it drops or loses the low bits), and the header forms it refuses.
// It reads only inside the data and starts from an all-black picture, so every
// pixel it does not find in the file is black.
#pragma once

#include "platform/bitmap/header.h"

#include <QByteArray>
#include <QImage>

namespace platform {

// Decodes the pixels of a bitmap whose headers `header` describes (as
// ParseBitmapHeader read them from `data`). RGB32, or ARGB32 when the picture
// carries an alpha mask. Null only when the picture cannot be allocated.
QImage DecodeBitmapRaster(const QByteArray& data, const BitmapHeader& header);

}  // namespace platform
