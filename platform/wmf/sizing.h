// How large a metafile's picture is, and which part of its device space
// that picture shows.
#pragma once

#include <optional>

#include <QRectF>
#include <QSize>

#include "platform/wmf/budget.h"
#include "platform/wmf/header.h"

namespace platform::wmf {

// The largest picture a metafile is played into, across and in all; larger
// ones are scaled down to fit, keeping their shape.
inline constexpr int kMaxPlayedSide = 8192;
inline constexpr int64_t kMaxPlayedPixels = 6000ll * 6000;

struct Frame {
  QRectF device;  // the part of the device space the picture shows
  QSize size;     // the picture, in pixels
};

// Placeable metafiles: the bounding box at its units per inch. Others: the
// window extent, else the viewport extent, else the bounds of the drawing;
// the metric, English and twips modes at their physical size. Empty when the
// metafile cannot be sized (or cannot be played to find its bounds within
// the budget).
std::optional<Frame> FindFrame(ByteView data, const MetafileHeader& header, double dpi, WorkBudget& budget);

}  // namespace platform::wmf
