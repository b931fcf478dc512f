#include "platform/wmf/dib.h"

#include "platform/bitmap/decoder.h"

#include <algorithm>
#include <vector>

namespace platform::wmf {
namespace {

enum Compression { kBitfields = 3 };

void PutU16(QByteArray& out, uint16_t v) {
  const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
  out.append(bytes, 2);
}

void PutU32(QByteArray& out, uint32_t v) {
  PutU16(out, uint16_t(v & 0xFFFF));
  PutU16(out, uint16_t(v >> 16));
}

// True when the bytes after the header hold `bitsSize` bytes of bits and no
// room for a colour table of `tableBytes` before them.
bool LacksColorTable(ByteView dib, size_t tableAt, size_t tableBytes, uint64_t bitsSize) {
  if (bitsSize == 0 || dib.size() < tableAt) return false;
  const uint64_t after = dib.size() - tableAt;
  return after >= bitsSize && after < bitsSize + tableBytes;
}

}  // namespace

// A bitmap record carries what a bitmap file holds after its file header.
// With the header put back in front (and palette indices turned into the
// colours they stand for) the picture loader's own bitmap decoder reads it,
// with every guard it has.
std::optional<QSize> DibSize(ByteView dib) {
  const uint32_t headerSize = dib.u32(0);
  if (headerSize != 12 && (headerSize < 40 || !dib.has(0, headerSize))) return std::nullopt;
  const bool core = headerSize == 12;
  const int64_t width = core ? dib.u16(4) : dib.s32(4);
  const int64_t rows = core ? dib.u16(6) : dib.s32(8);
  const int64_t height = rows < 0 ? -rows : rows;
  if (width <= 0 || height <= 0 || width * height > kMaxDibPixels) return std::nullopt;
  return QSize(int(width), int(height));
}

QImage DecodeDib(ByteView dib, bool paletteIndices, const Palette& palette) {
  if (!DibSize(dib)) return {};
  const uint32_t headerSize = dib.u32(0);
  const bool core = headerSize == 12;
  const int bitCount = core ? dib.u16(10) : dib.u16(14);
  const uint32_t compression = core ? 0 : dib.u32(16);
  const uint32_t colorsUsed = core ? 0 : dib.u32(32);

  // Where the colour table starts and how many entries it has.
  size_t tableAt = headerSize;
  if (!core && compression == kBitfields && headerSize == 40) tableAt += 12;  // the masks
  size_t entries = 0;
  if (bitCount >= 1 && bitCount <= 8) {
    const size_t full = size_t(1) << bitCount;
    entries = colorsUsed != 0 && colorsUsed < full ? colorsUsed : full;
  } else {
    entries = std::min<uint32_t>(colorsUsed, 256);  // an optional table
  }
  const size_t fileEntrySize = core ? 3 : 4;
  size_t dibEntrySize = paletteIndices ? 2 : fileEntrySize;
  // Writers may leave the colour table of an indexed bitmap out, the bits
  // right after the header (the record has room for nothing else): its
  // colours are then the selected palette's. The bits' size is known from
  // uncompressed rows, or from the image size a compressed bitmap states.
  const QSize size = *DibSize(dib);
  const uint64_t rowBytes = uint64_t((int64_t(size.width()) * bitCount + 31) / 32 * 4);
  const uint64_t bitsSize = compression == 0 ? rowBytes * uint64_t(size.height()) : (core ? 0 : dib.u32(20));
  const bool tableFromPalette =
      bitCount <= 8 && entries > 0 && LacksColorTable(dib, tableAt, entries * dibEntrySize, bitsSize);
  if (tableFromPalette) dibEntrySize = 0;
  const size_t bitsAt = tableAt + entries * dibEntrySize;  // bits cut short (by less than half) read as black

  QByteArray file;
  const size_t pixelOffset = 14 + tableAt + entries * fileEntrySize;
  const ByteView bits = dib.from(bitsAt);
  file.reserve(qsizetype(pixelOffset + bits.size()));
  file.append("BM", 2);
  PutU32(file, uint32_t(pixelOffset + bits.size()));
  PutU32(file, 0);
  PutU32(file, uint32_t(pixelOffset));
  file.append(reinterpret_cast<const char*>(dib.data()), qsizetype(std::min(tableAt, dib.size())));
  while (size_t(file.size()) < 14 + tableAt) file.append('\0');
  for (size_t i = 0; i < entries; ++i) {
    const size_t at = tableAt + i * dibEntrySize;
    QRgb colour;
    if (tableFromPalette) {
      colour = i < palette.entries.size() ? palette.entries[i] : qRgb(0, 0, 0);
    } else if (paletteIndices) {
      const size_t index = dib.u16(at);
      colour = index < palette.entries.size() ? palette.entries[index] : qRgb(0, 0, 0);
    } else {
      colour = qRgb(dib.u8(at + 2), dib.u8(at + 1), dib.u8(at));
    }
    file.append(char(qBlue(colour)));
    file.append(char(qGreen(colour)));
    file.append(char(qRed(colour)));
    if (!core) file.append('\0');
  }
  file.append(reinterpret_cast<const char*>(bits.data()), qsizetype(bits.size()));

  QImage image = DecodeBitmap(file);
  if (image.isNull()) return {};
  return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

// Bitmap16: type, width, height, bytes per row (rows are whole words), one
// byte of planes and one of bits per pixel, then the rows from the top.
std::optional<QSize> Bitmap16Size(ByteView bitmap) {
  const int width = bitmap.s16(2), height = bitmap.s16(4);
  const int planes = bitmap.u8(8), bits = bitmap.u8(9);
  if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxDibPixels || planes != 1) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  if (bitmap.u16(6) < (width * bits + 7) / 8) return std::nullopt;
  return QSize(width, height);
}

// Rebuilt as a device-independent bitmap (top-down rows, four-byte aligned)
// with the colour table the device would have lent it.
QImage DecodeBitmap16(ByteView bitmap, const Palette& palette, QRgb foreground, QRgb background) {
  const std::optional<QSize> size = Bitmap16Size(bitmap);
  if (!size) return {};
  const int bits = bitmap.u8(9);
  const size_t rowBytes = bitmap.u16(6);
  const size_t stride = (size_t(size->width()) * bits + 31) / 32 * 4;
  std::vector<QRgb> table;
  if (bits == 1) {
    table = {foreground, background};  // as a monochrome bitmap meets a colour device
  } else if (bits == 4) {
    table = {qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),   qRgb(128, 128, 0),
             qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128), qRgb(192, 192, 192),
             qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),   qRgb(255, 255, 0),
             qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255), qRgb(255, 255, 255)};
  } else if (bits == 8) {
    table.assign(256, qRgb(0, 0, 0));
    std::copy_n(palette.entries.begin(), std::min<size_t>(256, palette.entries.size()), table.begin());
  }
  QByteArray dib;
  PutU32(dib, 40);
  PutU32(dib, uint32_t(size->width()));
  PutU32(dib, uint32_t(-size->height()));
  PutU16(dib, 1);
  PutU16(dib, uint16_t(bits));
  for (uint32_t v : {0u, uint32_t(stride * size->height()), 0u, 0u, uint32_t(table.size()), 0u}) PutU32(dib, v);
  for (const QRgb c : table) PutU32(dib, c & 0xFFFFFF);  // blue, green, red, zero
  const ByteView rows = bitmap.from(10);
  for (int y = 0; y < size->height(); ++y) {
    const ByteView row = rows.sub(size_t(y) * rowBytes, std::min(rowBytes, stride));
    dib.append(reinterpret_cast<const char*>(row.data()), qsizetype(row.size()));
    dib.append(QByteArray(qsizetype(stride - row.size()), '\0'));  // rows cut short are black
  }
  return DecodeDib(ByteView(std::span(reinterpret_cast<const uint8_t*>(dib.constData()), size_t(dib.size()))),
                   false, palette);
}

DibCache::Entry& DibCache::entry(size_t offset) {
  std::unique_ptr<Entry>& slot = entries_[offset];
  if (!slot) slot = std::make_unique<Entry>(bands_);
  return *slot;
}

std::shared_ptr<const QImage> DibCache::get(size_t offset, const std::function<QImage()>& decode) {
  Entry* e;
  {
    const std::lock_guard lock(mutex_);
    e = &entry(offset);
  }
  // The entry stays until this band, too, has passed the record.
  std::call_once(e->decoded, [&] { e->image = std::make_shared<const QImage>(decode()); });
  return e->image;
}

void DibCache::passed(size_t offset) {
  const std::lock_guard lock(mutex_);
  if (--entry(offset).remaining == 0) entries_.erase(offset);
}

}  // namespace platform::wmf
