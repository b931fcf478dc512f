// Plays a metafile's records through a device context onto a canvas. The
// records are handled in groups, one file each: state (mapping, modes,
// SaveDC, clipping), objects, shapes, text and bitmaps.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include "platform/wmf/canvas.h"
#include "platform/wmf/dc_state.h"
#include "platform/wmf/dib.h"
#include "platform/wmf/header.h"
#include "platform/wmf/objects.h"
#include "platform/wmf/record_cursor.h"
#include "platform/wmf/record_traits.h"

namespace platform::wmf {

// Caps on what a metafile may ask for.
inline constexpr size_t kMaxObjects = 4096;
inline constexpr size_t kMaxRecords = 2'000'000;
inline constexpr size_t kMaxPoints = 1 << 20;     // in one drawing
inline constexpr size_t kMaxSavedStates = 1024;

class Player {
 public:
  // `frame` takes device coordinates to the picture's pixels. `dibs`, when
  // given, shares the records' bitmaps with the other bands of the picture.
  Player(ByteView data, const MetafileHeader& header, double dpi, const QTransform& frame,
         Canvas& canvas, DibCache* dibs = nullptr);

  // Plays every record up to the end record. False when the metafile cannot
  // be loaded: a malformed record before the end the header declares, or
  // more work than the picture's budget allows.
  bool play();
  // Plays the records on a measuring canvas to find the rows each one may
  // change in the picture (`frame` must be the whole picture's), in order:
  // what lets the bands of one picture pass over the drawings that miss
  // them. False as play() is.
  bool measureReach(std::vector<Rows>& reach);
  // Plays the records onto a band, `rows` of the picture, passing over the
  // drawings `reach` (from measureReach(), or empty) says miss it.
  bool play(const std::vector<Rows>& reach, Rows rows);

  // What the records up to the end record hold, found without playing them.
  struct Survey {
    bool floodFill = false;
    bool text = false;
    int64_t bitmapPixels = 0;  // as the bitmaps' headers claim
    size_t recordBytes = 0;    // the records played, the end record with them
    size_t fonts = 0;          // fonts made (CreateFontIndirect records)
  };
  static Survey SurveyRecords(ByteView data, const MetafileHeader& header);
  // The bitmap a bitmap record carries; empty for other records and for
  // bitmap records without one.
  static ByteView RecordBitmap(const Record& r);

  // Plays only up to the first drawing record (or, when the window extent
  // comes later, up to that), or up to a SaveDC after the window extent, to
  // learn the mapping the metafile sets up for itself.
  struct SetUp {
    Mapping mapping;
    bool windowExtSet = false;
    bool viewportExtSet = false;
  };
  SetUp setUp();

 private:
  // Reads the records up to the end record, each charged to the budget,
  // and hands each with its place in the order to `each`.
  bool playRecords(const std::function<void(const Record&, size_t)>& each);
  void dispatch(const Record& record);
  // Keeps what a drawing leaves in the device context without drawing it;
  // false for the drawings that must be played to know that.
  bool passOver(const Record& record);

  // records_state.cpp
  bool playStateRecord(const Record& r);
  void saveDc();
  void restoreDc(int which);
  void intersectClip(const QRectF& rect, bool exclude);
  void applyClip();

  // records_objects.cpp
  bool playObjectRecord(const Record& r);
  void selectObject(size_t index);
  Brush readDibPatternBrush(const Params& p) const;
  QRegion mapRegion(const QRegion& logical);

  // records_shapes.cpp
  bool playShapeRecord(const Record& r);
  void drawShape(const QPainterPath& path, bool fill);
  void drawPolyline(const std::vector<QPointF>& points);
  QRectF rectFromParams(const Params& p, size_t firstWord) const;
  QPainterPath arcPath(const Params& p, int kind) const;
  void floodFill(const QPointF& at, ColorRef color, bool surface);
  void drawRegion(const Region& region, int how, const Params& p);

  // records_text.cpp
  bool playTextRecord(const Record& r);
  void drawText(QPointF logicalAt, const QByteArray& text, const std::vector<int>* dx,
                int options, const QRectF* logicalRect);
  struct RealizedFont {
    bool valid = false;
    Font logical;
    double scaleX = 0, scaleY = 0;
    QFont font;
    double ascent = 0, descent = 0;
    bool bytesAsIs = false;  // a symbol font in its own encoding
  };
  const RealizedFont& realizeFont();

  // records_bitmaps.cpp
  bool playBitmapRecord(const Record& r);
  void blitBitmap(const Record& r, bool paletteIndices, uint32_t rop, const QRectF& dest,
                  const std::function<QRect(QSize)>& sourceIn);
  void blit(uint32_t rop, const QRectF& dest, const QImage* source, const QRect& sourceRect);

  // Shared helpers (player.cpp).
  const QTransform& toImage();                // logical to picture pixels
  // Picture coordinates are kept within a few million pixels: far outside
  // any picture, yet safe to round to integers and to hand to the rasterizer.
  static double Clamp(double v) { return std::isfinite(v) ? std::clamp(v, -4.0e6, 4.0e6) : 0.0; }
  static QPointF Clamp(QPointF p) { return QPointF(Clamp(p.x()), Clamp(p.y())); }
  QPointF map(double x, double y) { return Clamp(toImage().map(QPointF(x, y))); }
  double scaleX() { return std::abs(toImage().m11()); }
  double scaleY() { return std::abs(toImage().m22()); }
  void mappingChanged() { transformValid_ = false; }
  QColor color(ColorRef ref) const;
  QPen currentPen();
  QBrush currentBrush(bool& opaqueHatch);
  Blend penBlend() const;
  bool readPoints(const Params& p, size_t firstWord, size_t count, std::vector<QPointF>& out);

  ByteView data_;
  MetafileHeader header_;
  double dpi_;
  QTransform frame_;
  Canvas& canvas_;
  DibCache* dibs_;
  ObjectTable objects_;
  DcState dc_;
  std::vector<DcState> saved_;
  QTransform transform_;
  bool transformValid_ = false;
  RealizedFont font_;  // the last font drawn with
  bool windowExtSet_ = false;
  bool viewportExtSet_ = false;
};

}  // namespace platform::wmf
