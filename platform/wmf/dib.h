// Device-independent bitmaps as the bitmap and pattern-brush records carry
// them: a BITMAPINFO header, its colour table and the bits, with no file
// header in front.
#pragma once

#include <QImage>

#include "platform/wmf/objects.h"
#include "platform/wmf/record_cursor.h"

namespace platform::wmf {

// Largest bitmap a record may carry, in pixels.
inline constexpr int64_t kMaxDibPixels = 4096ll * 4096;

// Decodes the bitmap. With `paletteIndices` (DIB_PAL_COLORS) the colour
// table holds indices into `palette`. Rows the data leaves out are black.
// Returns a null image for a header it cannot read or a bitmap too large.
QImage DecodeDib(ByteView dib, bool paletteIndices, const Palette& palette);

}  // namespace platform::wmf
