#include "platform/bitmap/header.h"

#include <algorithm>
#include <limits>

namespace platform {
namespace {

constexpr long long kFileHeaderBytes = 14;

// Little-endian fields; a field that lies beyond the data reads as absent.
class Fields {
 public:
  explicit Fields(std::span<const char> data) : data_(data) {}
  bool has(long long at, long long bytes) const { return at >= 0 && at + bytes <= static_cast<long long>(data_.size()); }
  uint32_t u16(long long at) const { return byte(at) | byte(at + 1) << 8; }
  uint32_t u32(long long at) const { return u16(at) | u16(at + 2) << 16; }
  int32_t i32(long long at) const { return static_cast<int32_t>(u32(at)); }
  uint32_t byte(long long at) const { return static_cast<uint8_t>(data_[static_cast<std::size_t>(at)]); }

 private:
  std::span<const char> data_;
};

bool IsWindowsHeaderSize(int size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// OS/2 2.x headers are 16 to 64 bytes long; fields they leave out read as 0.
bool IsOs2V2HeaderSize(int size) { return size >= 16 && size <= 64 && !IsWindowsHeaderSize(size); }

}  // namespace

std::optional<BitmapHeader> ParseBitmapHeader(std::span<const char> data) {
  return ParseBitmapHeader(data, static_cast<long long>(data.size()));
}

std::optional<BitmapHeader> ParseBitmapHeader(std::span<const char> data, long long fileSize) {
  const Fields f(data);
  if (!f.has(0, kFileHeaderBytes + 4) || data[0] != 'B' || data[1] != 'M') return std::nullopt;

  BitmapHeader h;
  h.pixelOffset = f.u32(10);
  const uint32_t headerSize = f.u32(kFileHeaderBytes);
  const bool core = headerSize == 12;
  if (!core && !IsWindowsHeaderSize(headerSize) && !IsOs2V2HeaderSize(headerSize)) return std::nullopt;
  h.headerSize = static_cast<int>(headerSize);
  if (!f.has(kFileHeaderBytes, h.headerSize)) return std::nullopt;

  // A field of the info header at `offset` (from the header's start), 0 when
  // the header is too short to hold it.
  const auto info = [&](int offset) -> uint32_t {
    return offset + 4 <= h.headerSize ? f.u32(kFileHeaderBytes + offset) : 0;
  };

  int64_t width, height;
  uint32_t planes, compression = 0, coloursUsed = 0;
  if (core) {
    width = f.u16(18);
    height = f.u16(20);
    planes = f.u16(22);
    h.bitsPerPixel = static_cast<int>(f.u16(24));
  } else {
    width = f.i32(18);
    height = f.i32(22);
    planes = f.u16(26);
    h.bitsPerPixel = static_cast<int>(f.u16(28));
    compression = info(16);
    coloursUsed = info(32);
  }

  if (planes != 1) return std::nullopt;
  switch (h.bitsPerPixel) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
    default: return std::nullopt;
  }
  if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) return std::nullopt;
  h.topDown = height < 0;
  height = height < 0 ? -height : height;
  if (width * height > kMaxBitmapPixels) return std::nullopt;
  h.width = static_cast<int>(width);
  h.height = static_cast<int>(height);
  h.rowBytes = (width * h.bitsPerPixel + 31) / 32 * 4;

  // Compression codes 3 and 4 mean Huffman and RLE24 in OS/2 2.x headers, which
  // this program does not read; 3 and 6 are the colour masks of Windows.
  long long masksAfterHeader = 0;
  switch (compression) {
    case 0: h.compression = BitmapHeader::Compression::None; break;
    case 1: h.compression = BitmapHeader::Compression::Rle8; break;
    case 2: h.compression = BitmapHeader::Compression::Rle4; break;
    case 3:
    case 6:
      if (!IsWindowsHeaderSize(h.headerSize)) return std::nullopt;
      h.compression = BitmapHeader::Compression::BitFields;
      if (h.headerSize == 40) masksAfterHeader = compression == 6 ? 4 : 3;
      break;
    default: return std::nullopt;
  }
  if (h.compression == BitmapHeader::Compression::Rle8 && h.bitsPerPixel != 8) return std::nullopt;
  if (h.compression == BitmapHeader::Compression::Rle4 && h.bitsPerPixel != 4) return std::nullopt;
  if (h.compression == BitmapHeader::Compression::BitFields && h.bitsPerPixel != 16 && h.bitsPerPixel != 32)
    return std::nullopt;
  // Compressed rows cannot run from the top.
  if (h.topDown && (h.compression == BitmapHeader::Compression::Rle8 ||
                    h.compression == BitmapHeader::Compression::Rle4))
    return std::nullopt;

  const long long afterHeader = kFileHeaderBytes + h.headerSize;
  if (h.compression == BitmapHeader::Compression::BitFields) {
    if (masksAfterHeader > 0) {
      if (!f.has(afterHeader, masksAfterHeader * 4)) return std::nullopt;
      h.redMask = f.u32(afterHeader);
      h.greenMask = f.u32(afterHeader + 4);
      h.blueMask = f.u32(afterHeader + 8);
      h.alphaMask = masksAfterHeader == 4 ? f.u32(afterHeader + 12) : 0;
    } else {
      h.redMask = info(40);
      h.greenMask = info(44);
      h.blueMask = info(48);
      h.alphaMask = info(52);
    }
  } else if (h.bitsPerPixel == 16) {
    h.redMask = 0x7c00, h.greenMask = 0x03e0, h.blueMask = 0x001f;
  } else if (h.bitsPerPixel > 16) {
    // The fourth byte of an uncompressed 32-bit pixel is not alpha.
    h.redMask = 0xff0000, h.greenMask = 0x00ff00, h.blueMask = 0x0000ff;
  }

  const long long paletteStart = afterHeader + masksAfterHeader * 4;
  // The colour table, which ends where the pixels begin, must be in the data.
  if (h.pixelOffset < paletteStart || h.pixelOffset >= fileSize || h.pixelOffset > static_cast<long long>(data.size())) return std::nullopt;
  // Uncompressed rows take a known number of bytes. A file cut short in
  // copying still holds most of them, and its missing part shows black; a
  // header that claims a picture far larger than its file could ever have
  // held is no picture, and is refused before its pixels are allocated.
  const bool uncompressed = h.compression == BitmapHeader::Compression::None ||
                            h.compression == BitmapHeader::Compression::BitFields;
  if (uncompressed && (fileSize - h.pixelOffset) * 2 < h.rowBytes * h.height) return std::nullopt;

  if (h.paletted()) {
    const long long entryBytes = core ? 3 : 4;
    const long long maxColours = 1ll << h.bitsPerPixel;
    h.declaredColours = coloursUsed != 0 ? coloursUsed : maxColours;
    // The table ends where the pixels begin, whatever the header claims.
    const long long colours = std::min({h.declaredColours, maxColours, (h.pixelOffset - paletteStart) / entryBytes});
    h.palette.reserve(static_cast<size_t>(colours));
    for (long long i = 0; i < colours; ++i) {
      const long long at = paletteStart + i * entryBytes;
      h.palette.push_back(0xff000000u | f.byte(at + 2) << 16 | f.byte(at + 1) << 8 | f.byte(at));
    }
  }
  return h;
}

}  // namespace platform
