// The object table: creating, selecting and deleting pens, brushes, fonts,
// palettes and regions.
#include "platform/wmf/player.h"

#include "platform/wmf/dib.h"
#include "platform/wmf/text_decoding.h"

namespace platform::wmf {
namespace {

constexpr size_t kMaxPaletteEntries = 4096;
constexpr size_t kMaxRegionRects = 4096;

Font ReadFont(const Params& p) {
  Font font;
  font.height = p.s16(0);
  font.width = p.s16(1);
  font.escapement = p.s16(2);
  font.weight = p.s16(4);
  const ByteView b = p.bytes();
  font.italic = b.u8(10) != 0;
  font.underline = b.u8(11) != 0;
  font.strikeOut = b.u8(12) != 0;
  font.charset = b.u8(13);
  font.pitchAndFamily = b.u8(17);
  QByteArray face;
  for (size_t i = 18; i < 18 + 32 && i < b.size() && b.u8(i) != 0; ++i) face += char(b.u8(i));
  font.face = DecodeFaceName(face, font.charset);
  return font;
}

void ReadPaletteEntries(const Params& p, size_t firstByte, size_t count, size_t start,
                        Palette& palette) {
  const ByteView b = p.bytes();
  count = std::min(count, (b.size() > firstByte ? b.size() - firstByte : 0) / 4);
  if (start > kMaxPaletteEntries) return;
  count = std::min(count, kMaxPaletteEntries - start);
  if (palette.entries.size() < start + count) palette.entries.resize(start + count, qRgb(0, 0, 0));
  for (size_t i = 0; i < count; ++i) {
    const size_t at = firstByte + 4 * i;  // red, green, blue, flags
    palette.entries[start + i] = qRgb(b.u8(at), b.u8(at + 1), b.u8(at + 2));
  }
}

// The union of many rectangles, joined in pairs, then pairs of those, and so
// on: adding them one by one would copy the growing region for each.
QRegion Unite(std::vector<QRect> rects) {
  std::vector<QRegion> parts(rects.begin(), rects.end());
  while (parts.size() > 1) {
    for (size_t i = 0; i + 1 < parts.size(); i += 2) parts[i / 2] = parts[i].united(parts[i + 1]);
    if (parts.size() % 2) parts[parts.size() / 2] = parts.back();
    parts.resize((parts.size() + 1) / 2);
  }
  return parts.empty() ? QRegion() : parts[0];
}

// A region: a header of eleven words, then scans of a top, a bottom and
// pairs of left and right edges (right and bottom exclusive).
Region ReadRegion(const Params& p) {
  std::vector<QRect> rects;
  const size_t scans = p.u16(5);
  size_t word = 11;
  size_t read = 0;
  for (size_t scan = 0; scan < scans && p.hasWords(word + 3); ++scan) {
    const size_t edges = p.u16(word);
    const int top = p.s16(word + 1), bottom = p.s16(word + 2);
    if (!p.hasWords(word + 3 + edges + 1)) break;
    for (size_t e = 0; e + 1 < edges && read < kMaxRegionRects; e += 2, ++read) {
      const int left = p.s16(word + 3 + e), right = p.s16(word + 4 + e);
      if (right > left && bottom > top) rects.emplace_back(left, top, right - left, bottom - top);
    }
    word += 3 + edges + 1;
  }
  return Region{Unite(std::move(rects))};
}

}  // namespace

Brush Player::readDibPatternBrush(const Params& p) const {
  Brush brush;
  brush.style = kBsDibPattern;
  const bool paletteIndices = p.u16(1) == 1;
  // A pattern larger than any sensible tile is not worth decoding as one.
  const std::optional<QSize> size = DibSize(p.bytesFrom(2));
  if (size && size->width() <= 256 && size->height() <= 256 &&
      canvas_.budget().charge(uint64_t(size->width()) * uint64_t(size->height()) * cost::kBitmapPixel)) {
    brush.pattern = DecodeDib(p.bytesFrom(2), paletteIndices, dc_.palette);
  }
  if (brush.pattern.isNull()) brush.style = kBsNull;  // unreadable: a hollow brush
  return brush;
}

bool Player::playObjectRecord(const Record& r) {
  const Params& p = r.params;
  switch (r.function) {
    case kCreatePenIndirect:
      objects_.add(Pen{p.u16(0), p.s16(1), p.u32(3)});
      return true;
    case kCreateBrushIndirect: {
      Brush brush;
      brush.style = p.u16(0);
      brush.color = p.u32(1);
      brush.hatch = p.u16(3);
      objects_.add(std::move(brush));
      return true;
    }
    case kDibCreatePatternBrush:
      objects_.add(readDibPatternBrush(p));
      return true;
    case kCreatePatternBrush:
      objects_.add(Unsupported{});
      return true;
    case kCreateFontIndirect:
      objects_.add(ReadFont(p));
      return true;
    case kCreatePalette: {
      Palette palette;
      ReadPaletteEntries(p, 4, p.u16(1), 0, palette);
      objects_.add(std::move(palette));
      return true;
    }
    case kCreateRegion: {
      Region region = ReadRegion(p);
      canvas_.budget().charge(uint64_t(region.region.rectCount()) * cost::kRegionRect);
      objects_.add(std::move(region));
      return true;
    }
    case kSelectObject:
      selectObject(p.u16(0));
      return true;
    case kSelectPalette:
      if (const Object* o = objects_.get(p.u16(0))) {
        if (const auto* palette = std::get_if<Palette>(o)) dc_.palette = *palette;
      }
      return true;
    case kSetPalEntries:
    case kAnimatePalette:
      ReadPaletteEntries(p, 4, p.u16(1), p.u16(0), dc_.palette);
      return true;
    case kResizePalette:
      dc_.palette.entries.resize(std::min<size_t>(p.u16(0), kMaxPaletteEntries), qRgb(0, 0, 0));
      return true;
    case kRealizePalette:
      return true;
    case kDeleteObject:
      objects_.remove(p.u16(0));
      return true;
    default:
      return false;
  }
}

void Player::selectObject(size_t index) {
  const Object* object = objects_.get(index);
  if (!object) return;
  if (const auto* pen = std::get_if<Pen>(object)) {
    dc_.pen = *pen;
  } else if (const auto* brush = std::get_if<Brush>(object)) {
    dc_.brush = *brush;
  } else if (const auto* font = std::get_if<Font>(object)) {
    dc_.font = *font;
  } else if (const auto* region = std::get_if<Region>(object)) {
    dc_.clip = mapRegion(region->region);
    applyClip();
  }
}

QRegion Player::mapRegion(const QRegion& logical) {
  canvas_.budget().charge(uint64_t(logical.rectCount()) * cost::kRegionRect);
  std::vector<QRect> rects;
  rects.reserve(size_t(logical.rectCount()));
  for (const QRect& rect : logical) {
    const QRectF mapped(map(rect.left(), rect.top()), map(rect.right() + 1, rect.bottom() + 1));
    rects.push_back(mapped.normalized().toAlignedRect());
  }
  return Unite(std::move(rects));
}

}  // namespace platform::wmf
