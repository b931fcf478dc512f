#include "platform/wmf/metafile.h"

#include <cmath>

#include "platform/wmf/header.h"
#include "platform/wmf/player.h"
#include "platform/wmf/sizing.h"

namespace platform {
namespace {

// Pixels a playback may touch in all before it stops (a few hundred full
// screens): enough for any real picture, short for a hostile one.
constexpr uint64_t kWorkBudget = uint64_t(1) << 31;

wmf::ByteView View(const QByteArray& data) {
  return wmf::ByteView(std::span(reinterpret_cast<const uint8_t*>(data.constData()),
                                 size_t(data.size())));
}

}  // namespace

bool LooksLikeMetafile(const QByteArray& data) { return wmf::StartsLikeMetafile(View(data)); }

QImage PlayMetafile(const QByteArray& data, double dpi) {
  if (!std::isfinite(dpi) || dpi < 1 || dpi > 10000) dpi = 96;
  const wmf::ByteView view = View(data);
  const std::optional<wmf::MetafileHeader> header = wmf::ReadHeader(view);
  if (!header) return {};
  const std::optional<wmf::Frame> frame = wmf::FindFrame(view, *header, dpi);
  if (!frame) return {};

  QImage image(frame->size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  // Device space to the picture: the frame's rectangle fills the image.
  const QRectF& d = frame->device;
  QTransform toImage;
  toImage.scale(frame->size.width() / d.width(), frame->size.height() / d.height());
  toImage.translate(-d.left(), -d.top());
  {
    wmf::Canvas canvas(&image, kWorkBudget);
    if (!wmf::Player(view, *header, dpi, toImage, canvas).play()) return {};
  }
  return image;
}

}  // namespace platform
