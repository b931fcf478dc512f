#include "platform/wmf/metafile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/parallel.h"
#include "platform/wmf/budget.h"
#include "platform/wmf/canvas.h"
#include "platform/wmf/header.h"
#include "platform/wmf/player.h"
#include "platform/wmf/sizing.h"

namespace platform {
namespace {

// The bitmaps the bands share may together take this many pixels while they
// are held; a metafile with more is drawn in one band, one bitmap at a time.
constexpr int64_t kMaxSharedBitmapPixels = 4096ll * 1024;

// A band is drawn on a thread of its own from this many pixels, or when
// the records (which every band reads) are this many bytes. For a smaller
// band of a picture of few records, starting the thread and the fonts each
// thread sets up for itself cost more than drawing it beside the others
// saves: such bands are drawn one after another here, on the same rows.
constexpr int64_t kMinThreadedBandPixels = 128 * 1024;
constexpr size_t kMinThreadedRecordBytes = 16 * 1024;
// Every band past the first sets up again each font the metafile makes
// (Qt's font cache is its thread's own: a fontconfig match and the font's
// file opened for each), which drawing in parallel seldom repays when the
// fonts are many, as in office documents (a font for each run of text). A
// picture with text has no more bands than keep the set-ups of its fonts
// over all bands within this many.
constexpr size_t kMaxFontSetUps = 8;

wmf::ByteView View(const QByteArray& data) {
  return wmf::ByteView(std::span(reinterpret_cast<const uint8_t*>(data.constData()),
                                 size_t(data.size())));
}

}  // namespace

bool LooksLikeMetafile(const QByteArray& data) { return wmf::StartsLikeMetafile(View(data)); }

QImage PlayMetafile(const QByteArray& data, double dpi, const QColor& background, QSize size,
                    std::stop_token stop) {
  const std::optional<wmf::Metafile> metafile = wmf::Metafile::Read(data);
  if (!metafile) return {};
  wmf::WorkBudget budget(metafile->workUnits(), stop);
  return metafile->play(dpi, budget, background, size);
}

QImage PlayMetafile(const QByteArray& data, double dpi, wmf::WorkBudget& budget, const QColor& background,
                    QSize size, int maxBands) {
  const std::optional<wmf::Metafile> metafile = wmf::Metafile::Read(data);
  return metafile ? metafile->play(dpi, budget, background, size, maxBands) : QImage();
}

namespace wmf {

std::optional<Metafile> Metafile::Read(const QByteArray& data) {
  const ByteView view = View(data);
  const std::optional<MetafileHeader> header = ReadHeader(view);
  if (!header) return std::nullopt;
  return Metafile(data, *header, Player::SurveyRecords(view, *header));
}

ByteView Metafile::view() const { return View(data_); }

const std::optional<Frame>& Metafile::frame(double dpi, WorkBudget& budget) const {
  if (!frame_ || frame_->first != dpi) frame_.emplace(dpi, FindFrame(view(), header_, dpi, budget));
  return frame_->second;
}

QSize Metafile::size(double dpi) const {
  WorkBudget budget(workUnits());
  const std::optional<Frame>& found = frame(dpi, budget);
  return found ? found->size : QSize();
}

QImage Metafile::play(double dpi, WorkBudget& budget, const QColor& background, QSize size,
                      int maxBands) const {
  if (!std::isfinite(dpi) || dpi < 1 || dpi > 10000) dpi = 96;
  const std::optional<Frame>& frame = this->frame(dpi, budget);
  if (!frame) return {};
  const ByteView view = this->view();
  if (size.isEmpty()) size = frame->size;
  if (size.width() > wmf::kMaxPlayedSide || size.height() > wmf::kMaxPlayedSide ||
      qint64(size.width()) * size.height() > wmf::kMaxPlayedPixels) {
    return {};
  }

  if (!budget.charge(uint64_t(size.width()) * uint64_t(size.height()))) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(background);
  // Device space to the picture: the frame's rectangle fills the image.
  const QRectF& d = frame->device;
  QTransform toImage;
  toImage.scale(size.width() / d.width(), size.height() / d.height());
  toImage.translate(-d.left(), -d.top());

  // Antialiased drawing is most of the time, so the picture is drawn in
  // horizontal bands at once, each band on its own rows. The records are
  // measured once first, so that each band plays the drawings that reach its
  // rows and passes over the rest. A flood fill must see the whole picture,
  // so a metafile with one is drawn in a single band; so is one whose
  // bitmaps are too large to hold until every band has drawn them.
  if (survey_.text && survey_.fonts > 0) {
    maxBands = std::min(maxBands, int(std::max<size_t>(1, kMaxFontSetUps / survey_.fonts)));
  }
  const int bands = survey_.floodFill || survey_.bitmapPixels > kMaxSharedBitmapPixels
                        ? 1
                        : std::clamp(std::min({int(std::thread::hardware_concurrency()), maxBands}), 1,
                                     std::max(1, image.height() / 128));
  std::vector<wmf::Rows> reach;
  if (bands > 1) {
    wmf::Canvas measure(budget);
    if (!wmf::Player(view, header_, dpi, toImage, measure).measureReach(reach)) return {};
  }
  wmf::DibCache dibs(bands);
  std::atomic<bool> loaded = true;
  uchar* const pixels = image.bits();
  auto playBand = [&](int band) {
    const int top = image.height() * band / bands;
    const int bottom = image.height() * (band + 1) / bands;
    // Each band paints the whole picture's pixels through its own device,
    // clipped to its rows (see Canvas): the same device for every band.
    QImage picture(pixels, image.width(), image.height(), image.bytesPerLine(), image.format());
    wmf::Canvas canvas(&picture, budget, wmf::Rows{top, bottom});
    wmf::Player player(view, header_, dpi, toImage, canvas, &dibs);
    if (!player.play(reach, wmf::Rows{top, bottom})) loaded = false;
  };
  const bool threaded = int64_t(size.width()) * size.height() / bands >= kMinThreadedBandPixels ||
                        survey_.recordBytes >= kMinThreadedRecordBytes;
  RunParts(bands, playBand, threaded);
  if (!loaded) return {};
  return image;
}

}  // namespace wmf
}  // namespace platform
