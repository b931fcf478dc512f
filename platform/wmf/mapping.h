// Logical to device coordinates, as GDI maps them: window origin and extent
// onto viewport origin and extent, or the fixed scales of the metric, English
// and twips modes (y going up).
#pragma once

#include <QPointF>
#include <QTransform>

#include "platform/wmf/records.h"

namespace platform::wmf {

struct Mapping {
  // Programs that play a metafile set the anisotropic mode first, so a
  // metafile that never sets a mode still scales its window to the picture.
  int mode = kMmAnisotropic;
  QPointF windowOrg{0, 0};
  QPointF windowExt{1, 1};
  QPointF viewportOrg{0, 0};
  QPointF viewportExt{1, 1};
};

// Device pixels per logical unit in the fixed modes (zero for the others).
double FixedModeScale(int mode, double dpi);

// True for the modes in which the window extent scales the drawing.
inline bool UsesExtents(int mode) { return mode == kMmIsotropic || mode == kMmAnisotropic; }

QTransform LogicalToDevice(const Mapping& mapping, double dpi);

}  // namespace platform::wmf
