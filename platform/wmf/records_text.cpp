// TextOut and ExtTextOut: fonts matched through fontconfig, alignment,
// escapement, spacing, opaquing and clipping.
#include "platform/wmf/player.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>

#include "platform/wmf/text_decoding.h"

namespace platform::wmf {
namespace {

constexpr size_t kMaxTextLength = 8192;
constexpr double kMaxFontPixels = 4096;

bool SameFont(const Font& a, const Font& b) {
  return a.height == b.height && a.width == b.width && a.weight == b.weight &&
         a.italic == b.italic && a.underline == b.underline && a.strikeOut == b.strikeOut &&
         a.charset == b.charset && a.pitchAndFamily == b.pitchAndFamily && a.face == b.face;
}

QFont::StyleHint HintFor(int pitchAndFamily) {
  if ((pitchAndFamily & 0x03) == 1) return QFont::Monospace;  // FIXED_PITCH
  switch (pitchAndFamily & 0xF0) {
    case 0x10: return QFont::Serif;       // FF_ROMAN
    case 0x20: return QFont::SansSerif;   // FF_SWISS
    case 0x30: return QFont::Monospace;   // FF_MODERN
    case 0x40: return QFont::Cursive;     // FF_SCRIPT
    case 0x50: return QFont::Fantasy;     // FF_DECORATIVE
    default: return QFont::AnyStyle;
  }
}

// Whether fontconfig knows the face, as itself or through an alias (Arial
// as Liberation Sans, Helvetica as Nimbus Sans): an unknown face comes out
// as the family every unknown name gets.
bool KnownFace(const QString& face) {
  const QString family = QFontInfo(QFont(face)).family();
  if (family.compare(face, Qt::CaseInsensitive) == 0) return true;
  // Asked for only when needed: matching a face nobody has makes fontconfig
  // sort every font it knows.
  static const QString unknown = QFontInfo(QFont(QStringLiteral("No Such Face At All"))).family();
  return family != unknown;
}

}  // namespace

const Player::RealizedFont& Player::realizeFont() {
  const double sx = scaleX(), sy = scaleY();
  if (font_.valid && SameFont(font_.logical, dc_.font) && font_.scaleX == sx && font_.scaleY == sy) {
    return font_;
  }
  const Font& f = dc_.font;
  // The face name chooses the font; the family bits only stand in for a
  // face the system does not know (a hint given always would override the
  // metric-compatible aliases).
  QFont font(f.face.isEmpty() ? QStringLiteral("Sans Serif") : f.face);
  // A symbol font: drawn from the system's copy in its own encoding where
  // there is one (its glyphs at the bytes' values, no Unicode for them);
  // else its text is turned into Unicode and drawn in a face that has it.
  bool bytesAsIs = false;
  if (const char32_t sample = SymbolSample(f.charset, f.face)) {
    const QRawFont raw = QRawFont::fromFont(font);
    bytesAsIs = KnownFace(f.face) && raw.isValid() && !raw.supportsCharacter(sample);
    if (!bytesAsIs) font.setFamily(DrawingFace(f.charset, f.face));
  }
  if (!KnownFace(font.family())) font.setStyleHint(HintFor(f.pitchAndFamily));
  // Negative heights are the character height, positive ones the cell
  // height (ascent and descent), zero a default size.
  double pixels = f.height == 0 ? 16 : std::abs(f.height) * sy;
  pixels = std::clamp(pixels, 1.0, kMaxFontPixels);
  font.setPixelSize(std::max(1, int(std::lround(pixels))));
  if (f.height > 0) {
    const QFontMetricsF metrics(font);
    const double cell = metrics.ascent() + metrics.descent();
    if (cell > 0) {
      font.setPixelSize(std::max(1, int(std::lround(std::clamp(pixels * pixels / cell, 1.0, kMaxFontPixels)))));
    }
  }
  font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strikeOut);
  font.setKerning(false);  // GDI places characters by their advance widths
  if (f.width != 0) {
    const double average = QFontMetricsF(font).averageCharWidth();
    if (average > 0) {
      font.setStretch(std::clamp(int(std::lround(std::abs(f.width) * sx / average * 100)), 1, 4000));
    }
  }
  const QFontMetricsF metrics(font);
  font_ = RealizedFont{true, f, sx, sy, font, metrics.ascent(), metrics.descent(), bytesAsIs};
  return font_;
}

bool Player::playTextRecord(const Record& r) {
  const Params& p = r.params;
  switch (r.function) {
    case kTextOut: {
      const size_t length = std::min<size_t>(p.u16(0), kMaxTextLength);
      const size_t after = 1 + (length + 1) / 2;
      if (!p.hasWords(after + 2)) return true;
      const ByteView text = p.bytes().sub(2, length);
      drawText(QPointF(p.s16(after + 1), p.s16(after)),
               QByteArray(reinterpret_cast<const char*>(text.data()), qsizetype(text.size())),
               nullptr, 0, nullptr);
      return true;
    }
    case kExtTextOut: {
      const size_t length = std::min<size_t>(p.u16(2), kMaxTextLength);
      const int options = p.u16(3);
      size_t word = 4;
      QRectF rect;
      const bool hasRect = options & (kEtoOpaque | kEtoClipped);
      if (hasRect) {
        rect = QRectF(QPointF(p.s16(4), p.s16(5)), QPointF(p.s16(6), p.s16(7)));
        word = 8;
      }
      const ByteView text = p.bytes().sub(word * 2, length);
      if (text.size() != length) return true;
      // Spacing for each character, when the record is long enough for it.
      std::vector<int> dx;
      const size_t dxWord = word + (length + 1) / 2;
      if (p.hasWords(dxWord + length) && length > 0) {
        dx.reserve(length);
        for (size_t i = 0; i < length; ++i) dx.push_back(p.s16(dxWord + i));
      }
      drawText(QPointF(p.s16(1), p.s16(0)),
               QByteArray(reinterpret_cast<const char*>(text.data()), qsizetype(text.size())),
               dx.empty() ? nullptr : &dx, options, hasRect ? &rect : nullptr);
      return true;
    }
    default:
      return false;
  }
}

void Player::drawText(QPointF logicalAt, const QByteArray& bytes, const std::vector<int>* dx,
                      int options, const QRectF* logicalRect) {
  const bool updateCp = dc_.textAlign & kTaUpdateCp;
  if (updateCp) logicalAt = dc_.currentPosition;
  const QPointF at = map(logicalAt.x(), logicalAt.y());
  const RealizedFont& realized = realizeFont();
  const std::vector<TextChar> chars =
      realized.bytesAsIs ? BytesAsIs(bytes) : DecodeText(bytes, dc_.font.charset, dc_.font.face);
  QString text;
  for (const TextChar& c : chars) text += c.text;
  const QFontMetricsF metrics(realized.font);

  // Where each character goes along the baseline, and the whole width.
  std::vector<double> offsets;
  double width = 0;
  const bool spaced = dx || dc_.charExtra != 0 || (dc_.breakExtra != 0 && dc_.breakCount > 0);
  if (spaced) {
    offsets.reserve(chars.size());
    const double breakExtra =
        dc_.breakCount > 0 ? double(dc_.breakExtra) / dc_.breakCount * scaleX() : 0;
    size_t byte = 0;  // the record spaces each byte; a character takes all of its own
    for (const TextChar& c : chars) {
      offsets.push_back(width);
      if (dx) {
        for (int i = 0; i < c.bytes; ++i) width += (*dx)[byte + size_t(i)] * scaleX();
      } else {
        width += metrics.horizontalAdvance(c.text) + dc_.charExtra * scaleX();
        if (c.text == QLatin1String(" ")) width += breakExtra;
      }
      byte += size_t(c.bytes);
    }
  } else {
    width = metrics.horizontalAdvance(text);
  }

  double x0 = 0;
  switch (dc_.textAlign & kTaHorizontalMask) {
    case kTaRight: x0 = -width; break;
    case kTaCenter: x0 = -width / 2; break;
    default: break;
  }
  double baseline = realized.ascent;  // TA_TOP
  switch (dc_.textAlign & kTaVerticalMask) {
    case kTaBottom: baseline = -realized.descent; break;
    case kTaBaseline: baseline = 0; break;
    default: break;
  }

  QTransform place;
  place.translate(at.x(), at.y());
  place.rotate(-dc_.font.escapement / 10.0);  // counter-clockwise on the screen
  const QRectF cell(x0, baseline - realized.ascent, width, realized.ascent + realized.descent);
  // What the glyphs may cover goes past the cell: a character the dx array
  // spaces beyond the text's width, tails and accents beyond the ascent and
  // descent, italic overhangs. Each piece drawn adds its own ink, and the
  // line under or through it along its advance.
  QRectF ink = cell.normalized();
  const auto addPiece = [&](const QString& piece, double x) {
    // A piece that draws nothing (a soft hyphen) has an inside-out box.
    const QRectF glyphs = metrics.boundingRect(piece);
    if (glyphs.isValid()) ink |= glyphs.translated(x, baseline);
    ink |= QRectF(x, cell.top(), metrics.horizontalAdvance(piece), cell.height()).normalized();
  };
  if (spaced) {
    for (size_t i = 0; i < chars.size(); ++i) addPiece(chars[i].text, x0 + offsets[i]);
  } else {
    addPiece(text, x0);
  }

  QRectF box;
  if (logicalRect) {
    box = QRectF(map(logicalRect->left(), logicalRect->top()),
                 map(logicalRect->right(), logicalRect->bottom())).normalized();
  }
  const QRectF area = (options & kEtoOpaque) ? place.mapRect(ink).united(box) : place.mapRect(ink);
  if (QPainter* painter = canvas_.begin(area, Blend{})) {
    painter->save();
    if (options & kEtoOpaque) painter->fillRect(box, color(dc_.bkColor));
    if (options & kEtoClipped) painter->setClipRect(box, Qt::IntersectClip);
    painter->setTransform(place);
    if (dc_.bkMode == kOpaque) painter->fillRect(cell, color(dc_.bkColor));
    painter->setFont(realized.font);
    painter->setPen(color(dc_.textColor));
    if (spaced) {
      for (size_t i = 0; i < chars.size(); ++i) {
        painter->drawText(QPointF(x0 + offsets[i], baseline), chars[i].text);
      }
    } else {
      painter->drawText(QPointF(x0, baseline), text);
    }
    painter->restore();
  }

  if (updateCp) {
    const double m11 = toImage().m11();
    const double advance = m11 != 0 ? width / m11 : 0;
    switch (dc_.textAlign & kTaHorizontalMask) {
      case kTaRight: dc_.currentPosition.rx() -= advance; break;
      case kTaCenter: break;
      default: dc_.currentPosition.rx() += advance; break;
    }
  }
}

}  // namespace platform::wmf
