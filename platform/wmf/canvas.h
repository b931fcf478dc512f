// Where the player's drawing goes: onto the picture through a QPainter, or,
// while the picture's size is still being found, nowhere but into a bounding
// box. Every drawing is charged to the picture's work budget, with what it
// really costs: the pixels it may touch and the clip rectangles each of its
// rows walks.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "platform/wmf/budget.h"

namespace platform::wmf {

// How a drawing combines with the picture (from ROP2 or a raster operation).
struct Blend {
  bool skip = false;                                   // draws nothing at all
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  std::optional<QColor> color;                         // replaces the pen or brush colour
  bool isRasterOp() const { return mode >= QPainter::RasterOp_SourceOrDestination; }
};

// Rows of the picture, from `top` up to `bottom` (exclusive).
struct Rows {
  int top = 0, bottom = 0;
  bool empty() const { return top >= bottom; }
  bool meets(Rows other) const {
    return !empty() && !other.empty() && other.top < bottom && top < other.bottom;
  }
};

class Canvas {
 public:
  // Measuring: nothing is drawn, bounds() grows.
  explicit Canvas(WorkBudget& budget) : budget_(budget) {}
  // Painting onto the picture `image` (which must outlive the canvas), on
  // its `rows` only (all of them when empty): one band of the picture,
  // while other canvases paint the other bands of the same pixels. The
  // painter's device is the whole picture even so, clipped to the band:
  // Qt clips lines and outlines to its device before stepping along them
  // (a one-pixel line's steps and its dashes start where it enters), so a
  // device of the band's rows alone would draw other pixels near them.
  Canvas(QImage* image, WorkBudget& budget, Rows rows = {});
  ~Canvas();

  bool measuring() const { return image_ == nullptr; }
  WorkBudget& budget() { return budget_; }
  QRectF bounds() const { return bounds_; }
  // Whether a drawing in `area` (picture pixels) would touch this canvas's
  // pixels: false when measuring.
  bool reaches(const QRectF& area) const { return image_ && area.intersects(QRectF(band_)); }

  // Measuring: notes that the drawing being measured may change pixels in
  // `area`, or up to `margin` pixels around it (antialiasing, wide joins
  // and caps).
  void mayDraw(const QRectF& area, double margin);
  // The rows the drawings measured since the last call may change: empty
  // when they change none.
  Rows takeReach();

  void setClip(const std::optional<QRegion>& clip);
  void fillPath(const QPainterPath& path, const QBrush& brush, const Blend& blend);
  void strokePath(const QPainterPath& path, const QPen& pen, const Blend& blend);
  void drawImage(const QRectF& target, const QImage& image, const Blend& blend);

  // For drawings the canvas has no call for (text): counts `area` as drawn
  // and returns the painter set up for `blend`, or null when measuring.
  QPainter* begin(const QRectF& area, const Blend& blend);

  // Direct access to the pixels (flood fill), for a canvas of the whole
  // picture only: the painter is closed while the callback runs, which may
  // visit the whole picture several times over pixel by pixel; it pays as
  // much as a few dozen full-picture fills.
  template <typename Fn>
  void withPixels(Fn&& fn) {
    if (!image_) {
      reach_ = {INT_MIN, INT_MAX};
      return;
    }
    const QRectF all(band_);
    for (uint64_t i = 0; i < cost::kFloodFillPasses; ++i) charge(all);
    painter_->end();
    fn(*image_);
    restartPainter();
  }

 private:
  void charge(const QRectF& area);
  void chargeEdges(const QPainterPath& path);
  void prepare(const Blend& blend, const QRectF& area);
  void restartPainter();
  // What the painter may change: the metafile's clip within the band.
  void applyClip();

  QImage* image_ = nullptr;
  std::unique_ptr<QPainter> painter_;
  std::optional<QRegion> clip_;
  // The most rectangles of the clip side by side in one row: what each row
  // of a clipped drawing walks.
  uint64_t clipRectsPerRow_ = 0;
  QRectF bounds_;
  Rows reach_;
  WorkBudget& budget_;
  QRect band_;  // the picture's pixels this canvas paints
};

}  // namespace platform::wmf
