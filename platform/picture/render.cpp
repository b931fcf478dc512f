#include "platform/picture/render.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include <fontconfig/fontconfig.h>

#include <QGuiApplication>
#include <QPainter>

#include "platform/bitmap/decoder.h"
#include "platform/host_file.h"
#include "platform/picture/picture.h"
#include "platform/picture/png_file.h"
#include "platform/wmf/metafile.h"

namespace platform {
namespace {

constexpr int kMaxSide = 8192;

// The requested size with the picture's shape, or the picture's own.
std::optional<QSize> TargetSize(QSize own, const RenderRequest& r) {
  if (own.isEmpty()) return std::nullopt;
  QSize size = own;
  if (r.width > 0) {
    size = QSize(r.width, std::max(1, int(std::lround(double(r.width) * own.height() / own.width()))));
  } else if (r.height > 0) {
    size = QSize(std::max(1, int(std::lround(double(r.height) * own.width() / own.height()))), r.height);
  }
  if (size.width() > kMaxSide || size.height() > kMaxSide) return std::nullopt;
  return size;
}

QImage OnBackground(const QImage& image, const QColor& background) {
  if (!image.hasAlphaChannel() || background.alpha() == 0) return image;
  QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(background);
  QPainter painter(&out);
  painter.drawImage(0, 0, image);
  return out;
}

// Text needs the font database, which only a GUI application has; the
// offscreen platform gives one without a display. Pictures without text
// start no application at all.
std::unique_ptr<QGuiApplication> FontsOnly() {
  if (QGuiApplication::instance()) return nullptr;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A command that succeeds says nothing: the platform's notes about the
  // session it runs in are not for the user.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  static int argc = 1;
  static char name[] = "mural-render";
  static char* argv[] = {name, nullptr};
  // Reading fontconfig's configuration is most of what the fonts cost
  // before the first text: it goes on while the application starts (with
  // no thread to be had, the font database reads it when first asked).
  std::thread configuration;
  try {
    configuration = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
  }
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  if (configuration.joinable()) configuration.join();
  return app;
}

}  // namespace

std::optional<std::string> RenderToPng(const RenderRequest& r) {
  QColor background = Qt::transparent;
  if (r.background != "transparent") {
    background = QColor::fromString(QString::fromStdString(r.background));
    if (!background.isValid()) return "unknown colour \"" + r.background + "\"";
  }
  if (!std::isfinite(r.dpi) || r.dpi < 1 || r.dpi > 10000) return "dpi out of range (1 to 10000)";
  const std::optional<std::string> bytes = ReadRegularFile(r.in, kMaxPictureFileBytes);
  if (!bytes) return r.in + ": cannot read the file";
  const QByteArray data = QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size()));

  QImage image;
  if (LooksLikeBitmap(data)) {
    image = DecodeBitmap(data);
    if (image.isNull()) return r.in + ": damaged or unsupported bitmap";
    const std::optional<QSize> size = TargetSize(image.size(), r);
    if (!size) return r.in + ": the picture would be too large";
    if (*size != image.size()) image = image.scaled(*size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = OnBackground(image, background);
  } else if (LooksLikeMetafile(data)) {
    const std::unique_ptr<QGuiApplication> app = MetafileHasText(data) ? FontsOnly() : nullptr;
    const std::optional<QSize> size = TargetSize(MetafileSize(data, r.dpi), r);
    if (!size) return r.in + ": damaged metafile, or one too large to draw";
    wmf::WorkBudget budget(MetafileWorkUnits(data));
    image = PlayMetafile(data, r.dpi, budget, background, *size);
    if (image.isNull()) {
      return r.in + (budget.exhausted() ? ": too costly to draw (more work than a picture may take)"
                                        : ": damaged metafile");
    }
  } else {
    return r.in + ": neither a Windows bitmap nor a Windows metafile";
  }

  // An opaque picture is written without an alpha channel: smaller, and
  // quicker to write.
  return WritePng(image, image.hasAlphaChannel() && background.alpha() != 255, r.out);
}

}  // namespace platform
