// The bitmap records (StretchDIB, DIBStretchBlt, DIBBitBlt, SetDIBitsToDevice)
// and PatBlt, with the raster operations QPainter's composition modes reach.
#include "platform/wmf/player.h"

#include "platform/wmf/dib.h"

namespace platform::wmf {
namespace {

// A record of this function without a bitmap has exactly this many
// parameter words (the function's high byte, as the format sizes them).
bool HasNoBitmap(const Record& r) { return r.params.words() == size_t(r.function >> 8); }

}  // namespace

bool Player::playBitmapRecord(const Record& r) {
  const Params& p = r.params;
  auto dest = [&](int x, int y, int w, int h) { return QRectF(map(x, y), map(x + w, y + h)); };
  switch (r.function) {
    case kPatBlt:
      blit(p.u32(0), dest(p.s16(5), p.s16(4), p.s16(3), p.s16(2)), nullptr, {});
      return true;
    case kStretchDib: {
      const QImage dib = DecodeDib(p.bytesFrom(11), p.u16(2) == 1, dc_.palette);
      const int srcH = p.s16(3), srcW = p.s16(4), ySrc = p.s16(5), xSrc = p.s16(6);
      // The source is measured from the bitmap's lower-left corner.
      const QRect source(xSrc, dib.height() - ySrc - srcH, srcW, srcH);
      blit(p.u32(0), dest(p.s16(10), p.s16(9), p.s16(8), p.s16(7)), &dib, source);
      return true;
    }
    case kSetDibToDev: {
      const QImage dib = DecodeDib(p.bytesFrom(9), p.u16(0) == 1, dc_.palette);
      const int h = p.s16(5), w = p.s16(6), yDib = p.s16(3), xDib = p.s16(4);
      const QRect source(xDib, dib.height() - yDib - h, w, h);
      blit(kSrcCopy, dest(p.s16(8), p.s16(7), w, h), &dib, source);
      return true;
    }
    case kDibStretchBlt:
    case kStretchBlt:
      if (HasNoBitmap(r)) {  // a pattern or destination operation
        blit(p.u32(0), dest(p.s16(10), p.s16(9), p.s16(8), p.s16(7)), nullptr, {});
      } else if (r.function == kDibStretchBlt) {
        const QImage dib = DecodeDib(p.bytesFrom(10), false, dc_.palette);
        const QRect source(p.s16(5), p.s16(4), p.s16(3), p.s16(2));
        blit(p.u32(0), dest(p.s16(9), p.s16(8), p.s16(7), p.s16(6)), &dib, source);
      }
      return true;
    case kDibBitBlt:
    case kBitBlt:
      if (HasNoBitmap(r)) {
        blit(p.u32(0), dest(p.s16(8), p.s16(7), p.s16(6), p.s16(5)), nullptr, {});
      } else if (r.function == kDibBitBlt) {
        const QImage dib = DecodeDib(p.bytesFrom(8), false, dc_.palette);
        const int h = p.s16(4), w = p.s16(5);
        blit(p.u32(0), dest(p.s16(7), p.s16(6), w, h), &dib, QRect(p.s16(3), p.s16(2), w, h));
      }
      return true;
    default:
      return false;
  }
}

void Player::blit(uint32_t rop, const QRectF& target, const QImage* source, const QRect& sourceRect) {
  using C = QPainter::CompositionMode;
  const QRectF area = target.normalized();
  if (area.isEmpty()) return;
  QPainterPath rect;
  rect.addRect(area);

  // Operations without a source: the brush, the destination, or a constant.
  Blend blend;
  switch (rop) {
    case kBlackness: canvas_.fillPath(rect, QBrush(Qt::black), blend); return;
    case kWhiteness: canvas_.fillPath(rect, QBrush(Qt::white), blend); return;
    case kDstInvert:
      blend.mode = C::RasterOp_NotDestination;
      canvas_.fillPath(rect, QBrush(Qt::white), blend);
      return;
    case kPatCopy:
    case kPatInvert: {
      bool opaqueHatch = false;
      const QBrush brush = currentBrush(opaqueHatch);
      if (rop == kPatInvert) blend.mode = C::RasterOp_SourceXorDestination;
      if (opaqueHatch) canvas_.fillPath(rect, QBrush(color(dc_.bkColor)), blend);
      canvas_.fillPath(rect, brush, blend);
      return;
    }
    default: break;
  }
  if (!source || source->isNull()) return;

  switch (rop) {
    case kSrcCopy: break;
    case kSrcPaint: blend.mode = C::RasterOp_SourceOrDestination; break;
    case kSrcAnd: blend.mode = C::RasterOp_SourceAndDestination; break;
    case kSrcInvert: blend.mode = C::RasterOp_SourceXorDestination; break;
    case kSrcErase: blend.mode = C::RasterOp_SourceAndNotDestination; break;
    case kNotSrcCopy: blend.mode = C::RasterOp_NotSource; break;
    case kNotSrcErase: blend.mode = C::RasterOp_NotSourceAndNotDestination; break;
    case kMergePaint: blend.mode = C::RasterOp_NotSourceOrDestination; break;
    default: break;  // the rest, drawn as a plain copy
  }
  // A negative width or height on either side mirrors the bitmap.
  const bool mirrorX = (target.width() < 0) != (sourceRect.width() < 0);
  const bool mirrorY = (target.height() < 0) != (sourceRect.height() < 0);
  const QRect from = sourceRect.normalized().intersected(source->rect());
  if (from.isEmpty()) return;
  QImage piece = from == source->rect() ? *source : source->copy(from);
  if (mirrorX || mirrorY) piece = piece.mirrored(mirrorX, mirrorY);
  canvas_.drawImage(area, piece, blend);
}

}  // namespace platform::wmf
