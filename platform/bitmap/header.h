// The headers of a Windows bitmap file, read and checked before any pixel is
// decoded, so that a file claiming a gigantic size or an impossible layout is
// refused before anything is allocated for it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// The largest bitmap the loader decodes, in pixels: enough for an 8K
// picture, far below what would exhaust memory.
inline constexpr long long kMaxBitmapPixels = 8192ll * 8192;

// Offsets and sizes are 64-bit, the same type as the toolkit's, so that the
// decoders mix them freely; colours are 0xAARRGGBB, as the toolkit's are.
struct BitmapHeader {
  enum class Compression { None, Rle8, Rle4, BitFields };

  int headerSize = 0;      // 12: OS/2 1.x core header; 16..64: Windows or OS/2 2.x; 108, 124: V4, V5
  int width = 0;
  int height = 0;          // always positive; see topDown
  bool topDown = false;    // rows stored from the top (negative height in the file)
  int bitsPerPixel = 0;    // 1, 2, 4, 8, 16, 24 or 32
  Compression compression = Compression::None;
  long long pixelOffset = 0;  // where the pixel data starts in the file
  long long rowBytes = 0;     // bytes of one uncompressed row, padded to 4

  // Colour masks of a 16- or 32-bit picture (the defaults when the file gives
  // none); alphaMask is 0 when the picture has no alpha.
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;

  // The colour table as the file holds it (at most 2^bitsPerPixel entries;
  // possibly fewer than the pixels index).
  std::vector<uint32_t> palette;
  // Entries the header implies (clrUsed, or 2^bitsPerPixel), before the table
  // was cut to what the file holds.
  long long declaredColours = 0;

  long long pixelCount() const { return static_cast<long long>(width) * height; }
  bool paletted() const { return bitsPerPixel <= 8; }
  // True when every byte of the uncompressed pixel data is in the file.
  bool pixelDataComplete(long long fileSize) const {
    return pixelOffset + rowBytes * height <= fileSize;
  }
};

// Reads and checks the headers and the colour table. nullopt: not a bitmap
// this program can show (unknown header or compression, bad planes or depth,
// zero or negative width, more than kMaxBitmapPixels pixels, headers or
// colour table beyond the end of the data, an uncompressed picture with
// less than half of its pixel bytes in the data).
std::optional<BitmapHeader> ParseBitmapHeader(std::span<const char> data);
// The same from the start of a file of `fileSize` bytes: `data` need hold no
// more than the headers and the colour table.
std::optional<BitmapHeader> ParseBitmapHeader(std::span<const char> data, long long fileSize);

}  // namespace platform
