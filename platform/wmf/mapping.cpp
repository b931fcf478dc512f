/*
 * Reduces a mapping mode, its window and its viewport to one scale-and-shift transform, which the
 * player keeps until the mapping changes.
 */
#include "platform/wmf/mapping.h"

#include <algorithm>
#include <cmath>

namespace platform::wmf {

double FixedModeScale(int mode, double dpi) {
  switch (mode) {
    case kMmLoMetric: return dpi / 254.0;    // 0.1 mm
    case kMmHiMetric: return dpi / 2540.0;   // 0.01 mm
    case kMmLoEnglish: return dpi / 100.0;   // 0.01 inch
    case kMmHiEnglish: return dpi / 1000.0;  // 0.001 inch
    case kMmTwips: return dpi / 1440.0;
    default: return 0;
  }
}

QTransform LogicalToDevice(const Mapping& m, double dpi) {
  double sx = 1, sy = 1;
  if (const double fixed = FixedModeScale(m.mode, dpi); fixed > 0) {
    sx = fixed;
    // Logical y grows upwards in these modes and device y downwards: at 96 dpi, 1440 twips up
    // lands 96 pixels above the origin.
    sy = -fixed;
  } else if (UsesExtents(m.mode)) {
    const double wx = m.windowExt.x() != 0 ? m.windowExt.x() : 1;
    const double wy = m.windowExt.y() != 0 ? m.windowExt.y() : 1;
    sx = m.viewportExt.x() / wx;
    sy = m.viewportExt.y() / wy;
    if (m.mode == kMmIsotropic) {
      // Both axes take the smaller scale but keep their own signs, so scales of 2 and -0.5 become
      // 0.5 and -0.5.
      const double s = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(s, sx);
      sy = std::copysign(s, sy);
    }
    // A zero viewport extent would collapse the drawing; GDI refuses it.
    if (sx == 0) sx = 1;
    if (sy == 0) sy = 1;
  }
  // device = (logical - windowOrg) * scale + viewportOrg
  return QTransform(sx, 0, 0, sy, m.viewportOrg.x() - m.windowOrg.x() * sx,
                    m.viewportOrg.y() - m.windowOrg.y() * sy);
}

}  // namespace platform::wmf
