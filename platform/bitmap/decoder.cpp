// The common bitmaps (8-bit with a colour table, 24- and 32-bit in the usual
// colour order, uncompressed and complete) are converted row by row
// (rows.cpp). Other bitmaps go to Qt's reader when it decodes them
// exactly: uncompressed, every
// pixel byte present, 8-bit colour channels, a header form it knows. The rest
// (RLE, truncated files, 16-bit and other narrow or wide colour masks, colour
// tables cut short by the pixel data, the 52- and 56-byte headers) go to the
// bounded decoder of raster.cpp, which leaves nothing undefined.
#include "platform/bitmap/decoder.h"

#include "platform/bitmap/header.h"
#include "platform/bitmap/raster.h"
#include "platform/bitmap/rows.h"
#include "platform/picture/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {
namespace {

constexpr QRgb kBlack = 0xff000000;

// Qt refuses any picture over 128 MB decoded by default, which an 8K picture
// in 32 bits already is. The loader's own cap on pixels is the limit instead;
// the headers have been checked against it before Qt sees them.
constexpr int kQtAllocationLimitMb = static_cast<int>((kMaxBitmapPixels * 4 + (1 << 20) - 1) >> 20);

bool IsEightBitMask(uint32_t mask) { return mask != 0 && (mask >> std::countr_zero(mask)) == 0xff; }

bool QtDecodesExactly(const BitmapHeader& h, qint64 fileSize) {
  if (!h.pixelDataComplete(fileSize)) return false;
  switch (h.headerSize) {
    case 12: case 40: case 64: case 108: case 124: break;
    default: return false;
  }
  using C = BitmapHeader::Compression;
  if (h.compression == C::None) {
    if (h.bitsPerPixel == 2 || h.bitsPerPixel == 16) return false;
    // Qt reads as many colours as the header declares, also when they would
    // overrun the pixel data or exceed what the depth can index.
    return !h.paletted() || qint64(h.palette.size()) == h.declaredColours;
  }
  return h.compression == C::BitFields && h.bitsPerPixel == 32 && h.headerSize != 12 && h.alphaMask == 0 &&
         IsEightBitMask(h.redMask) && IsEightBitMask(h.greenMask) && IsEightBitMask(h.blueMask);
}

QImage DecodeWithQt(const QByteArray& data, const BitmapHeader& h) {
  QBuffer buffer;
  buffer.setData(data);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer, "bmp");
  reader.setAllocationLimit(kQtAllocationLimitMb);
  QImage image = reader.read();
  if (image.isNull() || image.width() != h.width || image.height() != h.height) return {};

  // An index beyond the colour table would draw whatever lies past the table;
  // padded with black, every index the depth allows has a colour.
  if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
      image.format() == QImage::Format_MonoLSB) {
    QList<QRgb> table = image.colorTable();
    const qsizetype full = qsizetype(1) << image.depth();
    if (table.size() < full) table.resize(full, kBlack);
    image.setColorTable(table);
  }
  // Qt takes the fourth byte of an uncompressed 32-bit pixel for alpha when a
  // V4 or V5 header names an alpha mask; in such a picture it is unused.
  // Pictures with real alpha do not come here.
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

bool LooksLikeBitmap(const QByteArray& data) { return data.startsWith("BM"); }

QImage DecodeBitmap(const QByteArray& data) {
  const std::optional<BitmapHeader> header = ParseBitmapHeader(data);
  if (!header) return {};
  if (HasDirectRows(*header) && header->pixelDataComplete(data.size())) {
    return DecodeDirectRows(*header, [&](uint64_t offset, void* buffer, std::size_t bytes) -> std::optional<std::size_t> {
      const std::size_t n = offset < uint64_t(data.size()) ? std::min<std::size_t>(bytes, data.size() - offset) : 0;
      std::memcpy(buffer, data.constData() + offset, n);
      return n;
    });
  }
  return QtDecodesExactly(*header, data.size()) ? DecodeWithQt(data, *header) : DecodeBitmapRaster(data, *header);
}

}  // namespace platform
