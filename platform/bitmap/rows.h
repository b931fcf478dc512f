// The common bitmaps, uncompressed 8-bit with a colour table and 24- or
// 32-bit with the usual colour order, converted row by row straight into the
// picture format the screen draws from, without a per-pixel colour decoder.
// The rows are read piece by piece, so the whole file is never held at once.
#pragma once

#include "platform/bitmap/header.h"

#include <QImage>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// True when the bitmap's rows convert directly: 8 bits with a colour table,
// or 24 or 32 bits with 8-bit red, green and blue in the usual places and no
// alpha, uncompressed.
bool HasDirectRows(const BitmapHeader& header);

// Converts the file's pixels of one row of such a bitmap into RGB32
// (0xffRRGGBB); palette indices beyond the colour table are black.
class DirectRowConverter {
 public:
  explicit DirectRowConverter(const BitmapHeader& header);
  int bytesPerPixel() const { return bytesPerPixel_; }
  // Converts `count` pixels of file bytes `in` into `out`.
  void operator()(const uint8_t* in, QRgb* out, std::size_t count) const;

 private:
  int bytesPerPixel_;
  std::array<QRgb, 256> palette_{};
};

// Reads up to `bytes` of the file from `offset` into `buffer`; returns how
// many it read (fewer only where the file ends), nullopt on a read error.
using FileReader = std::function<std::optional<std::size_t>(uint64_t offset, void* buffer, std::size_t bytes)>;

// Decodes a bitmap for which HasDirectRows holds into RGB32. Pixels the file
// turns out not to hold (it shrank while being read) are black, and so are
// palette indices beyond the colour table. Null when the picture cannot be
// allocated or the file cannot be read.
QImage DecodeDirectRows(const BitmapHeader& header, const FileReader& read);

}  // namespace platform
