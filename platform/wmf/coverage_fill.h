// Antialiased filling of outlines in one opaque colour, straight into the
// picture's pixels. Metafiles are mostly solid shapes with solid outlines,
// and for those this exact-area scanline filler is several times faster than
// QPainter's antialiasing rasterizer; everything else still goes to QPainter.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRegion>

namespace platform::wmf {

// An 8x8 hatch, tiled from the image's top-left: bit x of row y set where
// the hatch colour goes.
using Hatch = uint8_t[8];

// The hatch of a QPainter hatch style, or null for other styles.
const Hatch* HatchFor(Qt::BrushStyle style);

// Fills `path` (in the image's pixels; curves are flattened) with `color`
// (opaque), with its fill rule, within `clip` when there is one, only where
// `hatch` (when given) is set. `image` must be ARGB32 premultiplied.
// Changes only the pixels `within` (all the image's when null): a band of
// the picture gets exactly the pixels the whole picture filled at once
// has there. Returns the work it did beyond the pixels: edges visited strip
// by strip, rows set up and walked, clip rectangles looked at row by row.
uint64_t FillCoverage(QImage& image, const QPainterPath& path, QRgb color, const QRegion* clip,
                      const Hatch* hatch = nullptr, const QRect& within = {});

}  // namespace platform::wmf
