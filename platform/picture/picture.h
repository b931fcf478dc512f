// The picture loader: Windows bitmaps (".bmp") and Windows metafiles
// (".wmf"), told apart by their content, decoded into a fully defined image.
// Pictures come from a directory anyone may have dropped a file into, so every
// malformed file is simply "cannot be loaded", never a crash.
#pragma once

#include "platform/bitmap/header.h"
#include "platform/host_file.h"
#include "platform/picture/picture_file.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <optional>
#include <stop_token>
#include <string_view>

namespace platform {

// The largest file is kMaxPictureFileBytes, the largest bitmap
// kMaxBitmapPixels; a metafile is played into at most wmf::kMaxPlayedPixels.

// Decodes a picture held in memory. `dpi` is the screen's logical DPI, used to
// size metafiles that carry a physical size. Returns a null image when the data
// cannot be loaded, or when `stop` was requested before the end. Metafiles
// are drawn onto `background`, the colour of what shows them (transparent:
// transparent where they draw nothing).
QImage DecodePicture(const QByteArray& data, double dpi, const QColor& background = Qt::transparent,
                     std::stop_token stop = {});

// Reads and decodes the picture file at a Windows-style path.
QImage LoadPictureFile(std::string_view winPath, double dpi, const QColor& background = Qt::transparent,
                       std::stop_token stop = {});

// A bitmap file decoded without the toolkit, and the file as it was then.
struct PlainBitmap {
  QImage image;
  FileIdentity file;
};

// Decodes the picture file at a Windows-style path only when it is a bitmap
// whose rows convert directly: that needs nothing of the toolkit, so it can
// be done while the toolkit starts. nullopt for any other file, and when the
// file cannot be read (its load proper says what it is).
std::optional<PlainBitmap> LoadPlainBitmapFile(std::string_view winPath);

}  // namespace platform
