// Mapping, modes, colours, SaveDC/RestoreDC and clipping.
#include "platform/wmf/player.h"

namespace platform::wmf {
namespace {

// Scales one extent by num/denom; false (and no change) when that would
// divide by zero or collapse the extent.
bool ScaleExtent(QPointF& ext, const Params& p) {
  const int yDenom = p.s16(0), yNum = p.s16(1), xDenom = p.s16(2), xNum = p.s16(3);
  if (xDenom == 0 || yDenom == 0 || xNum == 0 || yNum == 0) return false;
  ext = QPointF(ext.x() * xNum / xDenom, ext.y() * yNum / yDenom);
  return true;
}

// Extents of zero are refused, as GDI refuses them.
void SetExtent(QPointF& ext, const Params& p) {
  const int y = p.s16(0), x = p.s16(1);
  if (x != 0 && y != 0) ext = QPointF(x, y);
}

}  // namespace

bool Player::playStateRecord(const Record& r) {
  const Params& p = r.params;
  Mapping& m = dc_.mapping;
  // A clip only takes pixels away: what the records may draw is measured
  // without one, and without the work of making it.
  if (TraitsOf(r.function).clips && canvas_.measuring()) return true;
  switch (r.function) {
    case kSetMapMode:
      if (p.s16(0) >= kMmText && p.s16(0) <= kMmAnisotropic) m.mode = p.s16(0);
      break;
    case kSetWindowOrg: m.windowOrg = QPointF(p.s16(1), p.s16(0)); break;
    case kSetWindowExt: SetExtent(m.windowExt, p); windowExtSet_ = true; break;
    case kSetViewportOrg: m.viewportOrg = QPointF(p.s16(1), p.s16(0)); break;
    case kSetViewportExt: SetExtent(m.viewportExt, p); viewportExtSet_ = true; break;
    case kOffsetWindowOrg: m.windowOrg += QPointF(p.s16(1), p.s16(0)); break;
    case kOffsetViewportOrg: m.viewportOrg += QPointF(p.s16(1), p.s16(0)); break;
    case kScaleWindowExt: ScaleExtent(m.windowExt, p); break;
    case kScaleViewportExt: ScaleExtent(m.viewportExt, p); break;

    case kSetBkMode: dc_.bkMode = p.s16(0); return true;
    case kSetRop2: dc_.rop2 = p.s16(0); return true;
    case kSetPolyFillMode: dc_.polyFillMode = p.s16(0); return true;
    case kSetTextAlign: dc_.textAlign = p.u16(0); return true;
    case kSetTextCharExtra: dc_.charExtra = p.s16(0); return true;
    case kSetTextJustification:
      dc_.breakCount = p.s16(0);
      dc_.breakExtra = p.s16(1);
      return true;
    case kSetBkColor: dc_.bkColor = p.u32(0); return true;
    case kSetTextColor: dc_.textColor = p.u32(0); return true;

    case kSaveDc: saveDc(); return true;
    case kRestoreDc: restoreDc(p.s16(0)); return true;

    case kIntersectClipRect:
    case kExcludeClipRect: {
      // bottom, right, top, left
      const QRectF rect(map(p.s16(3), p.s16(2)), map(p.s16(1), p.s16(0)));
      intersectClip(rect.normalized(), r.function == kExcludeClipRect);
      return true;
    }
    case kOffsetClipRgn:
      if (dc_.clip) {
        const QPointF offset = Clamp(QPointF(p.s16(1) * toImage().m11(), p.s16(0) * toImage().m22()));
        dc_.clip->translate(offset.toPoint());
        applyClip();
      }
      return true;
    case kSelectClipRegion: {
      // Selecting what is not a region (the writers use a null index)
      // removes the clipping.
      const Object* object = objects_.get(p.u16(0));
      const Region* region = object ? std::get_if<Region>(object) : nullptr;
      if (region) {
        dc_.clip = mapRegion(region->region);
      } else {
        dc_.clip.reset();
      }
      applyClip();
      return true;
    }

    case kSetStretchBltMode: case kSetRelAbs: case kSetMapperFlags: case kSetLayout:
    case kEscape:
      return true;  // nothing to do on a picture
    default:
      return false;
  }
  mappingChanged();
  return true;
}

void Player::saveDc() {
  if (saved_.size() < kMaxSavedStates) saved_.push_back(dc_);
}

void Player::restoreDc(int which) {
  // Negative: that many saves back; positive: the which-th save counted from
  // the first.
  size_t keep;
  if (which < 0) {
    const size_t back = size_t(-which);
    if (back > saved_.size()) return;
    keep = saved_.size() - back;
  } else if (which > 0) {
    if (size_t(which) > saved_.size()) return;
    keep = size_t(which) - 1;
  } else {
    return;
  }
  dc_ = saved_[keep];
  saved_.resize(keep);
  mappingChanged();
  applyClip();
}

void Player::intersectClip(const QRectF& rect, bool exclude) {
  const QRegion area(rect.toAlignedRect());
  if (exclude) {
    // Everything a picture could hold, less the rectangle.
    const QRegion everything(QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21));
    dc_.clip = dc_.clip.value_or(everything).subtracted(area);
  } else {
    dc_.clip = dc_.clip ? dc_.clip->intersected(area) : area;
  }
  applyClip();
}

void Player::applyClip() { canvas_.setClip(dc_.clip); }

}  // namespace platform::wmf
