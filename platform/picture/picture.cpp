#include "platform/picture/picture.h"

#include "platform/bitmap/decoder.h"
#include "platform/bitmap/header.h"
#include "platform/bitmap/rows.h"
#include "platform/host_file.h"
#include "platform/settings/paths.h"
#include "platform/wmf/metafile.h"

#include <algorithm>

namespace platform {
namespace {

// Enough for the headers and colour table of any usual bitmap; one whose
// pixels start further in is read whole.
constexpr uint64_t kHeadBytes = 16 * 1024;

}  // namespace

QImage DecodePicture(const QByteArray& data, double dpi, const QColor& background, std::stop_token stop) {
  if (data.size() > kMaxPictureFileBytes) return {};
  if (LooksLikeBitmap(data)) return DecodeBitmap(data);
  if (LooksLikeMetafile(data)) return PlayMetafile(data, dpi, background, {}, stop);
  return {};
}

namespace {

// A picture file opened, with its first bytes read; for a bitmap whose rows
// convert directly, its header too.
struct OpenedPicture {
  RegularFile file;
  QByteArray head;
  std::optional<BitmapHeader> plainBitmap;

  std::optional<std::size_t> ReadAt(uint64_t offset, void* buffer, std::size_t bytes) const {
    return file.ReadAt(offset, buffer, bytes);
  }
};

std::optional<OpenedPicture> OpenPicture(std::string_view winPath) {
  const std::optional<std::string> hostPath = HostPath(winPath);
  if (!hostPath) return std::nullopt;
  std::optional<RegularFile> file = RegularFile::Open(*hostPath, kMaxPictureFileBytes);
  if (!file) return std::nullopt;
  // A common bitmap's rows go from the file straight into the picture, so the
  // file is never held whole beside it: only its headers are read first.
  QByteArray head(static_cast<qsizetype>(std::min<uint64_t>(file->size(), kHeadBytes)), Qt::Uninitialized);
  const std::optional<std::size_t> headRead = file->ReadAt(0, head.data(), static_cast<std::size_t>(head.size()));
  if (!headRead) return std::nullopt;
  head.truncate(static_cast<qsizetype>(*headRead));
  OpenedPicture opened{std::move(*file), std::move(head), std::nullopt};
  if (LooksLikeBitmap(opened.head)) {
    const qint64 size = static_cast<qint64>(opened.file.size());
    std::optional<BitmapHeader> header = ParseBitmapHeader(opened.head, size);
    if (header && HasDirectRows(*header) && header->pixelDataComplete(size)) opened.plainBitmap = std::move(header);
  }
  return opened;
}

QImage DecodePlainBitmap(const OpenedPicture& opened) {
  return DecodeDirectRows(*opened.plainBitmap, [&](uint64_t offset, void* buffer, std::size_t bytes) {
    return opened.ReadAt(offset, buffer, bytes);
  });
}

}  // namespace

QImage LoadPictureFile(std::string_view winPath, double dpi, const QColor& background, std::stop_token stop) {
  const std::optional<OpenedPicture> opened = OpenPicture(winPath);
  if (!opened) return {};
  if (opened->plainBitmap) return DecodePlainBitmap(*opened);

  QByteArray bytes(static_cast<qsizetype>(opened->file.size()), Qt::Uninitialized);
  const std::optional<std::size_t> read = opened->ReadAt(0, bytes.data(), static_cast<std::size_t>(bytes.size()));
  if (!read) return {};
  bytes.truncate(static_cast<qsizetype>(*read));  // a file that shrank meanwhile is read as it now is
  return DecodePicture(bytes, dpi, background, stop);
}

std::optional<PlainBitmap> LoadPlainBitmapFile(std::string_view winPath) {
  const std::optional<OpenedPicture> opened = OpenPicture(winPath);
  if (!opened || !opened->plainBitmap) return std::nullopt;
  return PlainBitmap{DecodePlainBitmap(*opened), opened->file.identity()};
}

std::optional<OpenedPlainBitmap> OpenPlainBitmapFile(std::string_view winPath) {
  std::optional<OpenedPicture> opened = OpenPicture(winPath);
  if (!opened || !opened->plainBitmap) return std::nullopt;
  return OpenedPlainBitmap{std::move(opened->file), std::move(*opened->plainBitmap)};
}

}  // namespace platform
