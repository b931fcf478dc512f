#include "platform/picture/picture_file.h"

#include "platform/bitmap/row_converter.h"
#include "platform/settings/paths.h"

#include <algorithm>

namespace platform {
namespace {

// Enough for the headers and colour table of any usual bitmap; one whose
// pixels start further in is read whole.
constexpr uint64_t kHeadBytes = 16 * 1024;

}  // namespace

std::optional<OpenedPictureFile> OpenPictureFile(std::string_view winPath) {
  const std::optional<std::string> hostPath = HostPath(winPath);
  if (!hostPath) return std::nullopt;
  std::optional<RegularFile> file = RegularFile::Open(*hostPath, kMaxPictureFileBytes);
  if (!file) return std::nullopt;
  // A common bitmap's rows go from the file straight into the picture, so the
  // file is never held whole beside it: only its headers are read first.
  std::string head(static_cast<std::size_t>(std::min<uint64_t>(file->size(), kHeadBytes)), '\0');
  const std::optional<std::size_t> headRead = file->ReadAt(0, head.data(), head.size());
  if (!headRead) return std::nullopt;
  head.resize(*headRead);
  OpenedPictureFile opened{std::move(*file), std::move(head), std::nullopt};
  const long long size = static_cast<long long>(opened.file.size());
  std::optional<BitmapHeader> header = ParseBitmapHeader(opened.head, size);
  if (header && HasDirectRows(*header) && header->pixelDataComplete(size)) opened.plainBitmap = std::move(header);
  return opened;
}

std::optional<OpenedPlainBitmap> OpenPlainBitmapFile(std::string_view winPath) {
  std::optional<OpenedPictureFile> opened = OpenPictureFile(winPath);
  if (!opened || !opened->plainBitmap) return std::nullopt;
  return OpenedPlainBitmap{std::move(opened->file), std::move(*opened->plainBitmap)};
}

}  // namespace platform
