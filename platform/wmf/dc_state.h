// The device context a metafile draws through: what SaveDC saves and
// RestoreDC brings back.
#pragma once

#include <optional>

#include <QPointF>
#include <QRegion>

#include "platform/wmf/mapping.h"
#include "platform/wmf/objects.h"

namespace platform::wmf {

struct DcState {
  Mapping mapping;
  // Selected objects are held by value: deleting a selected object frees its
  // slot but the drawing goes on with it, as GDI keeps it until deselected.
  Pen pen;                                      // black, one pixel
  Brush brush;                                  // white, solid
  Font font;
  Palette palette;                              // empty: the default palette
  ColorRef textColor = 0x000000;
  ColorRef bkColor = 0xFFFFFF;
  int bkMode = kOpaque;
  int polyFillMode = kAlternate;
  int rop2 = kR2CopyPen;
  int textAlign = 0;
  int charExtra = 0;
  int breakExtra = 0;
  int breakCount = 0;
  QPointF currentPosition{0, 0};                // logical
  std::optional<QRegion> clip;                  // in image pixels; none is everything
};

}  // namespace platform::wmf
