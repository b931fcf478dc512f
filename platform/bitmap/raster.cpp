#include "platform/bitmap/raster.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace platform {
namespace {

constexpr QRgb kBlack = 0xff000000;

// One colour channel under a mask, scaled to the full 0..255 range (so a
// 5-bit 31 becomes 255, not 248).
class Channel {
 public:
  explicit Channel(uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    const int bits = std::bit_width(mask >> shift_);
    max_ = (uint64_t(1) << bits) - 1;
  }
  bool present() const { return mask_ != 0; }
  uint32_t operator()(uint32_t pixel) const {
    if (mask_ == 0) return 0;
    const uint64_t value = (pixel & mask_) >> shift_;
    return static_cast<uint32_t>((value * 255 + max_ / 2) / max_);
  }

 private:
  uint32_t mask_ = 0;
  int shift_ = 0;
  uint64_t max_ = 1;
};

class MaskedColour {
 public:
  explicit MaskedColour(const BitmapHeader& h)
      : red_(h.redMask), green_(h.greenMask), blue_(h.blueMask), alpha_(h.alphaMask) {}
  QRgb operator()(uint32_t pixel) const {
    return qRgba(red_(pixel), green_(pixel), blue_(pixel), alpha_.present() ? alpha_(pixel) : 255);
  }

 private:
  Channel red_, green_, blue_, alpha_;
};

const uint8_t* Bytes(const QByteArray& data) { return reinterpret_cast<const uint8_t*>(data.constData()); }

// The colour of a palette index: black when the index lies beyond the table.
QRgb PaletteColour(const std::vector<QRgb>& palette, uint32_t index) {
  return index < palette.size() ? palette[index] : kBlack;
}

void DecodeUncompressed(const QByteArray& data, const BitmapHeader& h, QImage& image) {
  const uint8_t* bytes = Bytes(data);
  const int bpp = h.bitsPerPixel;
  const MaskedColour masked(h);

  // 16-bit pixels have few enough values for a table.
  std::vector<QRgb> table16;
  if (bpp == 16) {
    table16.resize(65536);
    for (uint32_t v = 0; v < 65536; ++v) table16[v] = masked(v);
  }

  for (int fileRow = 0; fileRow < h.height; ++fileRow) {
    const qint64 rowStart = h.pixelOffset + fileRow * h.rowBytes;
    const qint64 available = data.size() - rowStart;
    if (available <= 0) return;  // the rest of the picture is missing: black
    // Pixels of this row whose bytes are all in the file.
    const qint64 present = std::min<qint64>(h.width, std::min(available, h.rowBytes) * 8 / bpp);
    const uint8_t* row = bytes + rowStart;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(h.topDown ? fileRow : h.height - 1 - fileRow));
    for (qint64 x = 0; x < present; ++x) {
      switch (bpp) {
        case 1: case 2: case 4: case 8: {
          const qint64 bit = x * bpp;
          const int shift = 8 - bpp - static_cast<int>(bit % 8);
          out[x] = PaletteColour(h.palette, (row[bit / 8] >> shift) & ((1u << bpp) - 1));
          break;
        }
        case 16: out[x] = table16[row[2 * x] | row[2 * x + 1] << 8]; break;
        case 24: out[x] = masked(row[3 * x] | row[3 * x + 1] << 8 | uint32_t(row[3 * x + 2]) << 16); break;
        case 32:
          out[x] = masked(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | uint32_t(row[4 * x + 3]) << 24);
          break;
      }
    }
  }
}

// RLE8 and RLE4: runs of one index (two alternating indices for RLE4), literal
// runs padded to a 16-bit boundary, end of line, end of picture, and a delta
// that skips pixels (left black).
void DecodeRle(const QByteArray& data, const BitmapHeader& h, QImage& image) {
  const uint8_t* bytes = Bytes(data);
  const qint64 size = data.size();
  const bool rle4 = h.compression == BitmapHeader::Compression::Rle4;
  qint64 at = h.pixelOffset;
  qint64 x = 0, y = 0;  // y counts rows from the bottom

  const auto put = [&](uint32_t index) {
    if (x < h.width && y < h.height)
      reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(h.height - 1 - y)))[x] = PaletteColour(h.palette, index);
    ++x;
  };

  while (at + 2 <= size && y < h.height) {
    const uint32_t count = bytes[at], value = bytes[at + 1];
    at += 2;
    if (count > 0) {
      const uint32_t run = static_cast<uint32_t>(std::min<qint64>(count, std::max<qint64>(0, h.width - x)));
      for (uint32_t i = 0; i < run; ++i) put(rle4 ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
      x += count - run;
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return;
    } else if (value == 2) {  // delta
      if (at + 2 > size) return;
      x += bytes[at];
      y += bytes[at + 1];
      at += 2;
    } else {  // literal run of `value` pixels
      const qint64 runBytes = rle4 ? (value + 1) / 2 : value;
      const qint64 padded = runBytes + (runBytes & 1);
      const qint64 inFile = std::min(runBytes, size - at);
      for (uint32_t i = 0; i < value; ++i) {
        const qint64 byte = rle4 ? i / 2 : i;
        if (byte >= inFile) return;
        put(rle4 ? (i % 2 == 0 ? bytes[at + byte] >> 4 : bytes[at + byte] & 15) : bytes[at + byte]);
      }
      at += padded;
    }
  }
}

}  // namespace

QImage DecodeBitmapRaster(const QByteArray& data, const BitmapHeader& h) {
  const bool alpha = h.compression == BitmapHeader::Compression::BitFields && h.alphaMask != 0;
  QImage image(h.width, h.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return {};
  image.fill(kBlack);
  if (h.compression == BitmapHeader::Compression::Rle8 || h.compression == BitmapHeader::Compression::Rle4)
    DecodeRle(data, h, image);
  else
    DecodeUncompressed(data, h, image);
  return image;
}

}  // namespace platform
