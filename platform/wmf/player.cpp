/*
 * Walks a metafile's records in order and turns them into changes of the device context or
 * drawings on the canvas. playRecords() is the loop behind both forms of play() and
 * measureReach(); SurveyRecords() and setUp() walk on their own, as they stop on other terms and
 * draw no picture. For a picture in several bands measureReach() runs first, and its list tells
 * each band's play() which drawings to pass over. The helpers at the end turn the device context's
 * state into Qt pens, brushes, blends and points in picture pixels.
 */
#include "platform/wmf/player.h"

#include <algorithm>
#include <cmath>

namespace platform::wmf {

Player::Player(ByteView data, const MetafileHeader& header, double dpi, const QTransform& frame,
               Canvas& canvas, DibCache* dibs)
    : data_(data), header_(header), dpi_(dpi), frame_(frame), canvas_(canvas), dibs_(dibs),
      // The header's object count is often wrong (or zero): the table takes
      // up to the cap whatever it says.
      objects_(kMaxObjects) {
  // The default font of a display context: the system font, some 16 pixels.
  dc_.font.height = -13;
  dc_.font.weight = 700;
  dc_.font.face = QStringLiteral("Sans Serif");
}

bool Player::play() {
  return playRecords([&](const Record& record, size_t) { dispatch(record); });
}

bool Player::measureReach(std::vector<Rows>& reach) {
  reach.clear();
  return playRecords([&](const Record& record, size_t) {
    dispatch(record);
    // An entry is pushed for every record, drawing or not, so that its position equals the index
    // play() looks it up by.
    reach.push_back(canvas_.takeReach());
  });
}

bool Player::play(const std::vector<Rows>& reach, Rows rows) {
  return playRecords([&](const Record& record, size_t index) {
    // A record is dropped only when the list covers it, its rows miss the band and passOver() has
    // kept its effect on the state. With an empty list everything is played.
    if (index < reach.size() && !reach[index].meets(rows) && passOver(record)) return;
    dispatch(record);
  });
}

bool Player::playRecords(const std::function<void(const Record&, size_t)>& each) {
  RecordCursor cursor(data_, header_.firstRecord);
  Record record;
  for (size_t count = 0; count < kMaxRecords; ++count) {
    // Charged before the record is read, so that a long run of records that draw nothing still
    // uses up the budget.
    if (!canvas_.budget().charge(cost::kRecord)) return false;
    switch (cursor.next(record)) {
      case RecordCursor::Status::kEnd:
        // Ends on a record boundary without the end record: many writers
        // leave it out.
        return true;
      case RecordCursor::Status::kMalformed:
        // Garbage after the metafile the header declares is not our concern.
        return header_.declaredEnd > header_.firstRecord && cursor.offset() >= header_.declaredEnd;
      case RecordCursor::Status::kRecord:
        // The last drawing may have used up the budget, so reaching the end record is not yet
        // success.
        if (record.function == kEof) return !canvas_.budget().exhausted();
        each(record, count);
        break;
    }
  }
  return !canvas_.budget().exhausted();
}

bool Player::passOver(const Record& r) {
  const RecordTraits traits = TraitsOf(r.function);
  if (!traits.passable) return false;
  // LineTo stores y before x. The position must move even when the line misses this band, because
  // the next line starts from it.
  if (r.function == kLineTo) dc_.currentPosition = QPointF(r.params.s16(1), r.params.s16(0));
  // Text drawn at the current position moves it by its width.
  if (traits.text) return !(dc_.textAlign & kTaUpdateCp);
  return true;
}

Player::Survey Player::SurveyRecords(ByteView data, const MetafileHeader& header) {
  Survey survey;
  RecordCursor cursor(data, header.firstRecord);
  Record record;
  for (size_t count = 0; count < kMaxRecords; ++count) {
    // The records end where play() stops.
    if (cursor.next(record) != RecordCursor::Status::kRecord || record.function == kEof) break;
    const RecordTraits traits = TraitsOf(record.function);
    survey.floodFill = survey.floodFill || traits.floodFill;
    survey.text = survey.text || traits.text;
    if (record.function == kCreateFontIndirect) ++survey.fonts;
    if (const std::optional<QSize> size = DibSize(RecordBitmap(record))) {
      survey.bitmapPixels += int64_t(size->width()) * size->height();
    }
  }
  survey.recordBytes = cursor.offset() - header.firstRecord;
  return survey;
}

Player::SetUp Player::setUp() {
  RecordCursor cursor(data_, header_.firstRecord);
  Record record;
  for (size_t count = 0; count < kMaxRecords && canvas_.budget().charge(cost::kRecord); ++count) {
    if (cursor.next(record) != RecordCursor::Status::kRecord || record.function == kEof) break;
    if (TraitsOf(record.function).draws) {
      if (windowExtSet_) break;
      continue;
    }
    // Grouped pictures save the device context and set up a window of
    // their own inside the outer one: the picture is the outer window.
    if (record.function == kSaveDc && windowExtSet_) break;
    dispatch(record);
  }
  return SetUp{dc_.mapping, windowExtSet_, viewportExtSet_};
}

void Player::dispatch(const Record& r) {
  // Each group says whether the record was one of its own; escapes and
  // unknown records fall through all of them and are skipped.
  if (playStateRecord(r)) return;
  if (playObjectRecord(r)) return;
  if (playShapeRecord(r)) return;
  if (playTextRecord(r)) return;
  playBitmapRecord(r);
}

const QTransform& Player::toImage() {
  if (!transformValid_) {
    // Qt applies the left factor first: logical to device, then device to picture pixels. The
    // product is reused until mappingChanged() clears the flag.
    transform_ = LogicalToDevice(dc_.mapping, dpi_) * frame_;
    transformValid_ = true;
  }
  return transform_;
}

QColor Player::color(ColorRef ref) const {
  // A top byte of 1 marks a palette index: 0x01000002 takes entry 2, or black when the palette is
  // shorter. Otherwise red is the lowest byte, so 0x000000FF is pure red.
  if ((ref >> 24) == 1) {
    const size_t index = ref & 0xFFFF;
    if (index < dc_.palette.entries.size()) return QColor::fromRgb(dc_.palette.entries[index]);
    return Qt::black;
  }
  return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

QPen Player::currentPen() {
  const int kind = dc_.pen.style & kPsKindMask;
  if (kind == kPsNull) return QPen(Qt::NoPen);
  // Pens never get thinner than one pixel: at a scale of 0.1 a width of 5 gives 1, and a width of
  // 30 gives 3.
  const double width = std::clamp(dc_.pen.width * scaleX(), 1.0, 65536.0);
  QPen pen(color(dc_.pen.color), width);
  // GDI dashes only one-pixel pens; wider ones are drawn solid.
  static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                             Qt::DashDotLine, Qt::DashDotDotLine};
  // The range test also keeps `kind` a valid index into kStyles, which is in the order of the pen
  // style numbers.
  const bool dashed = kind >= kPsDash && kind <= kPsDashDotDot && width <= 1.5;
  pen.setStyle(dashed ? kStyles[kind] : Qt::SolidLine);
  switch (dc_.pen.style & kPsEndCapMask) {
    case kPsEndCapSquare: pen.setCapStyle(Qt::SquareCap); break;
    case kPsEndCapFlat: pen.setCapStyle(Qt::FlatCap); break;
    // Round caps would stretch each dash into the gaps beside it, so dashed pens end flat unless
    // the record asks for another cap.
    default: pen.setCapStyle(dashed ? Qt::FlatCap : Qt::RoundCap); break;
  }
  switch (dc_.pen.style & kPsJoinMask) {
    case kPsJoinBevel: pen.setJoinStyle(Qt::BevelJoin); break;
    case kPsJoinMiter: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
  }
  return pen;
}

QBrush Player::currentBrush(bool& opaqueHatch) {
  opaqueHatch = false;
  const Brush& b = dc_.brush;
  switch (b.style) {
    case kBsSolid: return QBrush(color(b.color));
    case kBsHatched: {
      static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                    Qt::FDiagPattern, Qt::BDiagPattern,
                                                    Qt::CrossPattern, Qt::DiagCrossPattern};
      // Qt's hatch patterns paint only their lines; the flag tells the caller that the gaps are to
      // be covered as well.
      opaqueHatch = dc_.bkMode == kOpaque;
      // An unknown hatch number is clamped to stay inside the table: 9 draws as the diagonal
      // cross.
      return QBrush(color(b.color), kHatches[std::clamp(b.hatch, kHsHorizontal, kHsDiagCross)]);
    }
    case kBsPattern: case kBsDibPattern: case kBsDibPatternPt:
      if (!b.pattern.isNull()) return QBrush(b.pattern);
      return QBrush(Qt::NoBrush);
    default:  // kBsNull and the unknown
      return QBrush(Qt::NoBrush);
  }
}

Blend Player::penBlend() const {
  using C = QPainter::CompositionMode;
  // The pen is Qt's source and the picture its destination. Black and white do not depend on
  // either, so they set a colour and leave the mode alone; an unknown code draws as kR2CopyPen
  // does.
  Blend blend;
  switch (dc_.rop2) {
    case kR2Black: blend.color = QColor(Qt::black); break;
    case kR2NotMergePen: blend.mode = C::RasterOp_NotSourceAndNotDestination; break;
    case kR2MaskNotPen: blend.mode = C::RasterOp_NotSourceAndDestination; break;
    case kR2NotCopyPen: blend.mode = C::RasterOp_NotSource; break;
    case kR2MaskPenNot: blend.mode = C::RasterOp_SourceAndNotDestination; break;
    case kR2Not: blend.mode = C::RasterOp_NotDestination; break;
    case kR2XorPen: blend.mode = C::RasterOp_SourceXorDestination; break;
    case kR2NotMaskPen: blend.mode = C::RasterOp_NotSourceOrNotDestination; break;
    case kR2MaskPen: blend.mode = C::RasterOp_SourceAndDestination; break;
    case kR2NotXorPen: blend.mode = C::RasterOp_NotSourceXorDestination; break;
    case kR2Nop: blend.skip = true; break;
    case kR2MergeNotPen: blend.mode = C::RasterOp_NotSourceOrDestination; break;
    case kR2MergePenNot: blend.mode = C::RasterOp_SourceOrNotDestination; break;
    case kR2MergePen: blend.mode = C::RasterOp_SourceOrDestination; break;
    case kR2White: blend.color = QColor(Qt::white); break;
    default: break;  // kR2CopyPen and the unknown
  }
  return blend;
}

bool Player::readPoints(const Params& p, size_t firstWord, size_t count,
                        std::vector<QPointF>& out) {
  // Capping the count first keeps the doubling from overflowing. Three points after one leading
  // word need 1 + 2 * 3 = 7 words.
  if (count > kMaxPoints || !p.hasWords(firstWord + 2 * count)) return false;
  out.clear();
  out.reserve(count);
  const QTransform& t = toImage();
  for (size_t i = 0; i < count; ++i) {
    out.push_back(Clamp(t.map(QPointF(p.s16(firstWord + 2 * i), p.s16(firstWord + 2 * i + 1)))));
  }
  return true;
}

}  // namespace platform::wmf
