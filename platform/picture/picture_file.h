// A picture file opened for the loader, with its first bytes read, and the
// common bitmaps told apart among them; all without the toolkit, so that the
// first picture can be put up before the toolkit is loaded.
#pragma once

#include "platform/bitmap/header.h"
#include "platform/host_file.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The largest file the loader reads.
inline constexpr long long kMaxPictureFileBytes = 512ll * 1024 * 1024;

// A picture file opened, with its first bytes; for a bitmap whose rows
// convert directly (row_converter.h) and are all in the file, its header too.
struct OpenedPictureFile {
  RegularFile file;
  std::string head;
  std::optional<BitmapHeader> plainBitmap;
};
// nullopt when the path names no regular file this program may read, or on
// a read error.
std::optional<OpenedPictureFile> OpenPictureFile(std::string_view winPath);

// The same for a reader that takes a plain bitmap's rows itself; nullopt for
// any other file.
struct OpenedPlainBitmap {
  RegularFile file;
  BitmapHeader header;
};
std::optional<OpenedPlainBitmap> OpenPlainBitmapFile(std::string_view winPath);

}  // namespace platform
