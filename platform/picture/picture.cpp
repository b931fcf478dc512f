#include "platform/picture/picture.h"

#include "platform/bitmap/decoder.h"
#include "platform/bitmap/rows.h"
#include "platform/wmf/metafile.h"

namespace platform {

QImage DecodePicture(const QByteArray& data, double dpi, const QColor& background, std::stop_token stop) {
  if (data.size() > kMaxPictureFileBytes) return {};
  if (LooksLikeBitmap(data)) return DecodeBitmap(data);
  if (LooksLikeMetafile(data)) return PlayMetafile(data, dpi, background, {}, stop);
  return {};
}

namespace {

QImage DecodePlainBitmap(const OpenedPictureFile& opened) {
  return DecodeDirectRows(*opened.plainBitmap, [&](uint64_t offset, void* buffer, std::size_t bytes) {
    return opened.file.ReadAt(offset, buffer, bytes);
  });
}

}  // namespace

QImage LoadPictureFile(std::string_view winPath, double dpi, const QColor& background, std::stop_token stop) {
  const std::optional<OpenedPictureFile> opened = OpenPictureFile(winPath);
  if (!opened) return {};
  if (opened->plainBitmap) return DecodePlainBitmap(*opened);

  QByteArray bytes(static_cast<qsizetype>(opened->file.size()), Qt::Uninitialized);
  const std::optional<std::size_t> read = opened->file.ReadAt(0, bytes.data(), static_cast<std::size_t>(bytes.size()));
  if (!read) return {};
  bytes.truncate(static_cast<qsizetype>(*read));  // a file that shrank meanwhile is read as it now is
  return DecodePicture(bytes, dpi, background, stop);
}

std::optional<PlainBitmap> LoadPlainBitmapFile(std::string_view winPath) {
  const std::optional<OpenedPictureFile> opened = OpenPictureFile(winPath);
  if (!opened || !opened->plainBitmap) return std::nullopt;
  return PlainBitmap{DecodePlainBitmap(*opened), opened->file.identity()};
}

}  // namespace platform
