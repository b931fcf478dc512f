// The common bitmaps, uncompressed 8-bit with a colour table and 24- or
// 32-bit with the usual colour order, converted row by row into the screen's
// 0xffRRGGBB pixels, without a per-pixel colour decoder and without the
// toolkit (the first picture is put up before the toolkit is loaded).
#pragma once

#include "platform/bitmap/header.h"

#include <array>
#include <cstddef>
#include <cstdint>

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
  void operator()(const uint8_t* in, uint32_t* out, std::size_t count) const;

 private:
  int bytesPerPixel_;
  std::array<uint32_t, 256> palette_{};
};

}  // namespace platform
