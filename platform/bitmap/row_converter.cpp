#include "platform/bitmap/row_converter.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr uint32_t kBlack = 0xff000000;

}  // namespace

DirectRowConverter::DirectRowConverter(const BitmapHeader& h) : bytesPerPixel_(h.bitsPerPixel / 8) {
  if (h.bitsPerPixel == 8) {
    palette_.fill(kBlack);  // indices beyond the table are black
    std::copy_n(h.palette.begin(), std::min<std::size_t>(h.palette.size(), 256), palette_.begin());
  }
}

void DirectRowConverter::operator()(const uint8_t* in, uint32_t* out, std::size_t count) const {
  switch (bytesPerPixel_) {
    case 1:
      for (std::size_t x = 0; x < count; ++x) out[x] = palette_[in[x]];
      break;
    case 3:
      for (std::size_t x = 0; x < count; ++x, in += 3)
        out[x] = kBlack | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
      break;
    case 4:
      // Blue, green, red and an unused byte: the unused byte becomes opaque.
      std::memcpy(out, in, count * 4);
      for (std::size_t x = 0; x < count; ++x) out[x] |= kBlack;
      break;
  }
}

bool HasDirectRows(const BitmapHeader& h) {
  using C = BitmapHeader::Compression;
  if (h.bitsPerPixel == 8) return h.compression == C::None;
  return (h.bitsPerPixel == 24 || h.bitsPerPixel == 32) && (h.compression == C::None || h.compression == C::BitFields) &&
         h.redMask == 0xff0000 && h.greenMask == 0x00ff00 && h.blueMask == 0x0000ff && h.alphaMask == 0;
}

}  // namespace platform
