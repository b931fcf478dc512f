#include "platform/wmf/dib.h"

#include <algorithm>
#include <vector>

namespace platform::wmf {
namespace {

enum Compression { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

struct DibInfo {
  int width = 0;
  int height = 0;      // rows, always positive
  bool topDown = false;
  int bitCount = 0;
  uint32_t compression = kRgb;
  uint32_t masks[3] = {0, 0, 0};
  std::vector<QRgb> colors;
  size_t bitsOffset = 0;
};

// One colour channel out of a bit-field pixel, scaled to 0..255.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask & (1u << shift))) ++shift;
  const uint32_t max = mask >> shift;
  return uint8_t(((pixel & mask) >> shift) * 255u / max);
}

bool ReadInfo(ByteView dib, bool paletteIndices, const Palette& palette, DibInfo& info) {
  const uint32_t headerSize = dib.u32(0);
  size_t entrySize = 4;
  uint32_t colorsUsed = 0;
  size_t colorTable;
  if (headerSize == 12) {  // BITMAPCOREHEADER
    info.width = dib.u16(4);
    info.height = dib.u16(6);
    info.bitCount = dib.u16(10);
    entrySize = 3;
    colorTable = 12;
  } else if (headerSize >= 40 && dib.has(0, headerSize)) {
    info.width = dib.s32(4);
    const int32_t height = dib.s32(8);
    if (height == INT32_MIN) return false;
    info.topDown = height < 0;
    info.height = height < 0 ? -height : height;
    info.bitCount = dib.u16(14);
    info.compression = dib.u32(16);
    colorsUsed = dib.u32(32);
    colorTable = headerSize;
    if (info.compression == kBitfields) {
      // The masks follow a 40-byte header and end the longer ones.
      for (int i = 0; i < 3; ++i) info.masks[i] = dib.u32(40 + 4 * i);
      if (headerSize == 40) colorTable += 12;
    }
  } else {
    return false;
  }
  if (info.width <= 0 || info.height <= 0 ||
      int64_t(info.width) * info.height > kMaxDibPixels) {
    return false;
  }
  switch (info.bitCount) {
    case 1: case 4: case 8: case 24: break;
    case 16: case 32:
      if (info.compression == kRgb) {
        info.masks[0] = info.bitCount == 16 ? 0x7C00 : 0xFF0000;
        info.masks[1] = info.bitCount == 16 ? 0x03E0 : 0x00FF00;
        info.masks[2] = info.bitCount == 16 ? 0x001F : 0x0000FF;
      } else if (info.compression != kBitfields) {
        return false;
      }
      break;
    default:
      return false;
  }
  if ((info.compression == kRle8 && info.bitCount != 8) ||
      (info.compression == kRle4 && info.bitCount != 4) || info.compression > kBitfields) {
    return false;
  }
  if (paletteIndices) entrySize = 2;
  size_t entries = 0;
  if (info.bitCount <= 8) {
    const size_t full = size_t(1) << info.bitCount;
    entries = colorsUsed != 0 && colorsUsed < full ? colorsUsed : full;
  } else {
    entries = std::min<uint32_t>(colorsUsed, 256);  // an optional table, skipped
  }
  if (info.bitCount <= 8) {
    info.colors.assign(size_t(1) << info.bitCount, qRgb(0, 0, 0));
    for (size_t i = 0; i < entries; ++i) {
      const size_t at = colorTable + i * entrySize;
      if (paletteIndices) {
        const size_t index = dib.u16(at);
        info.colors[i] = index < palette.entries.size() ? palette.entries[index] : qRgb(0, 0, 0);
      } else {
        info.colors[i] = qRgb(dib.u8(at + 2), dib.u8(at + 1), dib.u8(at));
      }
    }
  }
  info.bitsOffset = colorTable + entries * entrySize;
  return true;
}

QRgb ColorAt(const DibInfo& info, size_t index) {
  return index < info.colors.size() ? info.colors[index] : qRgb(0, 0, 0);
}

void DecodeRows(ByteView bits, const DibInfo& info, QImage& image) {
  const size_t stride = (size_t(info.width) * info.bitCount + 31) / 32 * 4;
  for (int row = 0; row < info.height; ++row) {
    const ByteView line = bits.sub(size_t(row) * stride, stride);
    if (line.size() == 0) break;  // the data ends: the rest stays black
    const int y = info.topDown ? row : info.height - 1 - row;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < info.width; ++x) {
      switch (info.bitCount) {
        case 1: out[x] = ColorAt(info, (line.u8(x / 8) >> (7 - x % 8)) & 1); break;
        case 4: out[x] = ColorAt(info, (line.u8(x / 2) >> (x % 2 ? 0 : 4)) & 0xF); break;
        case 8: out[x] = ColorAt(info, line.u8(x)); break;
        case 24:
          out[x] = qRgb(line.u8(x * 3 + 2), line.u8(x * 3 + 1), line.u8(x * 3));
          break;
        default: {
          const uint32_t pixel = info.bitCount == 16 ? line.u16(x * 2) : line.u32(x * 4);
          out[x] = qRgb(Channel(pixel, info.masks[0]), Channel(pixel, info.masks[1]),
                        Channel(pixel, info.masks[2]));
        }
      }
    }
  }
}

// Run-length encoded bits (RLE8 or RLE4). Pixels the deltas skip stay black.
void DecodeRle(ByteView bits, const DibInfo& info, QImage& image) {
  const bool four = info.compression == kRle4;
  int x = 0, row = 0;
  auto put = [&](size_t index) {
    if (x < info.width && row < info.height) {
      const int y = info.topDown ? row : info.height - 1 - row;
      reinterpret_cast<QRgb*>(image.scanLine(y))[x] = ColorAt(info, index);
    }
    ++x;
  };
  size_t at = 0;
  while (at + 1 < bits.size() && row < info.height) {
    const uint8_t count = bits.u8(at), value = bits.u8(at + 1);
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count && x < info.width; ++i) {
        put(four ? (i % 2 ? value & 0xF : value >> 4) : value);
      }
      continue;
    }
    if (value == 0) {          // end of line
      x = 0;
      ++row;
    } else if (value == 1) {   // end of bitmap
      return;
    } else if (value == 2) {   // delta
      x += bits.u8(at);
      row += bits.u8(at + 1);
      at += 2;
    } else {                   // a literal run, padded to a word
      const size_t bytes = four ? (value + 1) / 2 : value;
      for (int i = 0; i < value; ++i) {
        const uint8_t byte = bits.u8(at + (four ? i / 2 : i));
        put(four ? (i % 2 ? byte & 0xF : byte >> 4) : byte);
      }
      at += (bytes + 1) & ~size_t(1);
    }
  }
}

}  // namespace

QImage DecodeDib(ByteView dib, bool paletteIndices, const Palette& palette) {
  DibInfo info;
  if (!ReadInfo(dib, paletteIndices, palette, info)) return {};
  QImage image(info.width, info.height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  image.fill(Qt::black);
  const ByteView bits = dib.from(info.bitsOffset);
  if (info.compression == kRle8 || info.compression == kRle4) {
    DecodeRle(bits, info, image);
  } else {
    DecodeRows(bits, info, image);
  }
  return image;
}

}  // namespace platform::wmf
