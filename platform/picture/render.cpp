#include "platform/picture/render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include <fontconfig/fontconfig.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include "platform/bitmap/decoder.h"
#include "platform/host_file.h"
#include "platform/picture/output_file.h"
#include "platform/picture/picture.h"
#include "platform/picture/png_file.h"
#include "platform/wmf/metafile.h"

namespace platform {
namespace {

// The formats written, by the endings of their file names: PNG by the
// converter's own writer, the others by Qt's (JPEG and WebP through
// plugins, which may be missing).
struct Format {
  const char* ending;
  const char* qtName;  // empty for PNG
  bool alpha;          // keeps transparency; the others are drawn onto white
  const char* label;   // for the help; empty for a second ending of one format
};
constexpr Format kFormats[] = {
    {"png", "", true, "PNG"},     {"jpg", "jpeg", false, "JPEG"}, {"jpeg", "jpeg", false, ""},
    {"bmp", "bmp", false, "BMP"}, {"ppm", "ppm", false, "PPM"},   {"webp", "webp", true, "WebP"},
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The ending of a file's name, without its dot; empty when it has none.
std::string EndingOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size() ||
      dot == (slash == std::string::npos ? 0 : slash + 1)) {
    return {};
  }
  return Lower(path.substr(dot + 1));
}

bool QtWrites(const char* qtName) {
  return QImageWriter::supportedImageFormats().contains(QByteArray(qtName));
}

// The format `out` is written in; nullopt for one not written here.
std::optional<Format> FormatOf(const std::string& out) {
  const std::string ending = out == "-" ? "" : EndingOf(out);
  if (ending.empty()) return kFormats[0];
  for (const Format& f : kFormats) {
    if (ending == f.ending) {
      if (*f.qtName && !QtWrites(f.qtName)) return std::nullopt;
      return f;
    }
  }
  return std::nullopt;
}

std::optional<QColor> Background(const std::string& name) {
  if (name == "transparent") return QColor(Qt::transparent);
  const QColor colour = QColor::fromString(QString::fromStdString(name));
  if (!colour.isValid()) return std::nullopt;
  return colour;
}

struct Input {
  std::string bytes;
  std::optional<FileIdentity> identity;  // of a regular file
};

// The bytes of the picture at `in`, or of standard input for "-". A file
// that is not regular (a pipe, a device) is read to its end. Opening it
// never waits on a pipe with no writer.
std::optional<Input> ReadInput(const std::string& in, std::string& error) {
  const auto fail = [&](const std::string& why) {
    error = in + ": " + why;
    return std::nullopt;
  };
  int fd = STDIN_FILENO;
  if (in != "-") {
    fd = ::open(in.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
  }
  const std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) {
    if (*f > STDERR_FILENO) ::close(*f);
  });
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail(std::strerror(EISDIR));
  Input input;
  if (S_ISREG(st.st_mode)) {
    if (st.st_size > kMaxPictureFileBytes) return fail("larger than any picture read here (512 MiB)");
    input.identity = FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), 0, 0};
    input.bytes.reserve(std::size_t(st.st_size));
  } else if (in != "-") {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    if (input.bytes.size() + std::size_t(n) > std::size_t(kMaxPictureFileBytes)) {
      return fail("larger than any picture read here (512 MiB)");
    }
    input.bytes.append(buffer, std::size_t(n));
  }
  if (input.bytes.empty()) return fail("the file is empty");
  return input;
}

// `own` scaled to the width or height asked for, keeping its shape; nullopt
// when it cannot be.
std::optional<QSize> AskedSize(QSize own, const RenderOptions& r) {
  if (own.isEmpty()) return std::nullopt;
  QSize size = own;
  if (r.width > 0) {
    size = QSize(r.width, std::max(1, int(std::lround(double(r.width) * own.height() / own.width()))));
  } else if (r.height > 0) {
    size = QSize(std::max(1, int(std::lround(double(r.height) * own.width() / own.height()))), r.height);
  }
  if (size.width() > kMaxRenderSide || size.height() > kMaxRenderSide) return std::nullopt;
  return size;
}

// `own` made smaller, keeping its shape, until it fits `longSide` and
// `pixels`; never larger.
QSize Shrunk(QSize own, int longSide, long long pixels) {
  double scale = std::min(1.0, double(longSide) / std::max(own.width(), own.height()));
  scale = std::min(scale, std::sqrt(double(pixels) / (double(own.width()) * own.height())));
  if (scale >= 1) return own;
  return QSize(std::max(1, int(std::floor(own.width() * scale))), std::max(1, int(std::floor(own.height() * scale))));
}

QImage OnBackground(const QImage& image, const QColor& background) {
  if (!image.hasAlphaChannel() || background.alpha() == 0) return image;
  QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(background);
  QPainter painter(&out);
  painter.drawImage(0, 0, image);
  return out;
}

// Where Qt looks for its plugins, as it was at the start.
const QStringList& PluginPaths() {
  static const QStringList paths = QCoreApplication::libraryPaths();
  return paths;
}

// Qt's reader asks every image format plugin whether it reads a bitmap
// before it takes its own reader, loading each (some 2 ms a process, more
// than drawing a small metafile). Pictures are read by Qt's own readers
// only and PNG is written here, so a PNG's conversion looks for no plugin
// but the platform's (see FontsOnly).
void WithoutImagePlugins() {
  PluginPaths();
  QCoreApplication::setLibraryPaths({});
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
  // A picture before this one may have turned the plugins off.
  QCoreApplication::setLibraryPaths(PluginPaths());
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  if (configuration.joinable()) configuration.join();
  return app;
}

// The picture drawn, or the reason it is not.
struct Drawn {
  QImage image;
  std::string error;
};

Drawn DrawMetafile(const wmf::Metafile& metafile, const RenderOptions& r, const QColor& background,
                   bool ownWriter, std::unique_ptr<QGuiApplication>& fonts) {
  if (metafile.hasText()) fonts = FontsOnly();
  if (ownWriter) WithoutImagePlugins();
  const double dpi = r.dpi > 0 ? r.dpi : 96;
  const QSize own = metafile.size(dpi);
  std::optional<QSize> size = AskedSize(own, r);
  if (!size) return {{}, "damaged metafile, or one too large to draw"};
  if (r.width <= 0 && r.height <= 0) {
    const bool viewerSize = !metafile.placeable() && r.dpi <= 0;
    size = Shrunk(*size, viewerSize ? kHeaderlessLongSide : kMaxRenderSide, kMaxDefaultPixels);
  }
  wmf::WorkBudget budget(metafile.workUnits());
  Drawn drawn{metafile.play(dpi, budget, background, *size), {}};
  if (drawn.image.isNull()) {
    drawn.error = budget.exhausted() ? "too costly to draw (more work than a picture may take)" : "damaged metafile";
  }
  return drawn;
}

// `ownWriter`: the picture is written by the converter's own PNG writer.
Drawn Draw(const QByteArray& data, const RenderOptions& r, const QColor& background, bool ownWriter,
           std::unique_ptr<QGuiApplication>& fonts) {
  if (LooksLikeBitmap(data)) {
    if (ownWriter) WithoutImagePlugins();
    QImage image = DecodeBitmap(data);
    if (image.isNull()) return {{}, "damaged or unsupported bitmap"};
    const std::optional<QSize> size = AskedSize(image.size(), r);
    if (!size) return {{}, "the picture would be too large"};
    if (*size != image.size()) image = image.scaled(*size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {OnBackground(image, background), {}};
  }
  if (LooksLikeMetafile(data)) {
    const std::optional<wmf::Metafile> metafile = wmf::Metafile::Read(data);
    if (!metafile) return {{}, "damaged metafile"};
    return DrawMetafile(*metafile, r, background, ownWriter, fonts);
  }
  return {{}, "neither a Windows bitmap nor a Windows metafile"};
}

// Writes the picture in `format`; false with the reason in `output` when a
// write failed.
bool Encode(const QImage& image, const Format& format, bool alpha, OutputFile& output) {
  const ByteWriter write = [&](const void* data, std::size_t bytes) { return output.write(data, bytes); };
  if (!*format.qtName) return WritePng(image, alpha, write);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format.qtName);
  const QImage flat = alpha ? image : OnBackground(image, Qt::white).convertToFormat(QImage::Format_RGB32);
  return writer.write(flat) && write(buffer.data().constData(), std::size_t(buffer.data().size()));
}

}  // namespace

std::optional<std::string> CheckRenderOptions(const RenderOptions& r) {
  if (!Background(r.background)) return "unknown colour \"" + r.background + "\"";
  if (r.dpi != 0 && !(std::isfinite(r.dpi) && r.dpi >= 1 && r.dpi <= 10000)) return "dpi out of range (1 to 10000)";
  if (r.width < 0 || r.height < 0 || r.width > kMaxRenderSide || r.height > kMaxRenderSide) {
    return "sizes are 1 to " + std::to_string(kMaxRenderSide) + " pixels";
  }
  if (r.width > 0 && r.height > 0) return "give --width or --height, not both";
  return std::nullopt;
}

bool WritesFormatOf(const std::string& out) { return FormatOf(out).has_value(); }

std::string WrittenFormats() {
  std::string list;
  for (const Format& f : kFormats) {
    if (!*f.label || (*f.qtName && !QtWrites(f.qtName))) continue;
    list += (list.empty() ? "" : ", ") + std::string(f.label);
  }
  return list;
}

bool IsFolder(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string OutputInFolder(const std::string& folder, const std::string& in) {
  const std::size_t slash = in.rfind('/');
  std::string name = slash == std::string::npos ? in : in.substr(slash + 1);
  if (!EndingOf(name).empty()) name.resize(name.rfind('.'));
  return (folder.ends_with('/') ? folder : folder + "/") + name + ".png";
}

std::optional<std::string> RenderFile(const std::string& in, const std::string& out, const RenderOptions& r) {
  const std::optional<QColor> background = Background(r.background);
  if (!background) return "unknown colour \"" + r.background + "\"";
  const std::optional<Format> format = FormatOf(out);
  if (!format) return out + ": not a format written here";
  std::string error;
  const std::optional<Input> input = ReadInput(in, error);
  if (!input) return error;
  // The output is opened before the drawing, so that a place that cannot
  // be written is told at once; it stays as it was until the end.
  std::optional<OutputFile> output = OutputFile::Open(out, input->identity, error);
  if (!output) return error;

  const QByteArray data = QByteArray::fromRawData(input->bytes.data(), qsizetype(input->bytes.size()));
  std::unique_ptr<QGuiApplication> fonts;
  const Drawn drawn = Draw(data, r, *background, !*format->qtName, fonts);
  if (drawn.image.isNull()) return in + ": " + drawn.error;
  // An opaque picture is written without an alpha channel: smaller, and
  // quicker to write.
  const bool alpha = format->alpha && drawn.image.hasAlphaChannel() && background->alpha() != 255;
  if (!Encode(drawn.image, *format, alpha, *output)) {
    return out + ": " + (output->failed() ? output->reason() : "the picture could not be encoded");
  }
  if (const std::optional<std::string> reason = output->commit()) return out + ": " + *reason;
  return std::nullopt;
}

}  // namespace platform
