// Where the player's drawing goes: onto the picture through a QPainter, or,
// while the picture's size is still being found, nowhere but into a bounding
// box. It also keeps the work budget that stops a metafile of endless
// full-picture fills from running for minutes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace platform::wmf {

// How a drawing combines with the picture (from ROP2 or a raster operation).
struct Blend {
  bool skip = false;                                   // draws nothing at all
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  std::optional<QColor> color;                         // replaces the pen or brush colour
  bool isRasterOp() const { return mode >= QPainter::RasterOp_SourceOrDestination; }
};

class Canvas {
 public:
  // Measuring: nothing is drawn, bounds() grows.
  Canvas() = default;
  // Painting onto `image` (which must outlive the canvas). `budget` is in
  // pixels touched, summed over every drawing. `top` is the image's first
  // row in the whole picture, for tiling patterns from the picture's corner.
  Canvas(QImage* image, uint64_t budget, int top = 0);
  ~Canvas();

  bool measuring() const { return image_ == nullptr; }
  bool exhausted() const { return spent_ > budget_; }
  QRectF bounds() const { return bounds_; }

  void setClip(const std::optional<QRegion>& clip);
  void fillPath(const QPainterPath& path, const QBrush& brush, const Blend& blend);
  void strokePath(const QPainterPath& path, const QPen& pen, const Blend& blend);
  void drawImage(const QRectF& target, const QImage& image, const Blend& blend);

  // For drawings the canvas has no call for (text): counts `area` as drawn
  // and returns the painter set up for `blend`, or null when measuring.
  QPainter* begin(const QRectF& area, const Blend& blend);

  // Direct access to the pixels (flood fill): the painter is closed while
  // the callback runs, which may visit the whole picture several times over
  // pixel by pixel; it pays as much as a few dozen full-picture fills.
  template <typename Fn>
  void withPixels(Fn&& fn) {
    if (!image_) return;
    const QRectF all(image_->rect());
    for (int i = 0; i < 32; ++i) charge(all);
    painter_->end();
    fn(*image_);
    restartPainter();
  }

 private:
  void charge(const QRectF& area);
  void prepare(const Blend& blend);
  void restartPainter();

  QImage* image_ = nullptr;
  std::unique_ptr<QPainter> painter_;
  std::optional<QRegion> clip_;
  QRectF bounds_;
  uint64_t budget_ = UINT64_MAX;
  uint64_t spent_ = 0;
  int top_ = 0;
};

}  // namespace platform::wmf
