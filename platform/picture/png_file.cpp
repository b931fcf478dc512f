#include "platform/picture/png_file.h"

#include "platform/parallel.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <zlib.h>

namespace platform {
namespace {

// Drawings are flat colours and antialiased edges: deflate's fastest level
// on unfiltered rows makes files no larger than the default level with
// adaptive filtering (which tries every filter on every row), at a third of
// the time or less. Qt's writer offers the level but not the filter.
constexpr int kLevel = 1;
// The rows are compressed in parts at once, each part on a thread of its
// own, from this many pixels a part: deflate's fastest level takes some
// 10 ms a megapixel, so even a small drawing's 0.3 ms part costs several
// times what starting a thread does.
constexpr int64_t kPartPixels = 32 * 1024;
constexpr int kMaxParts = 8;
constexpr int kRowsAtOnce = 32;  // rows packed before they are handed to deflate

bool Opaque(const uint32_t* row, int width) {
  uint32_t all = 0xFF000000;
  for (int x = 0; x < width; ++x) all &= row[x];
  return all == 0xFF000000;
}

// One row as PNG stores it: no filter, then red, green, blue (and alpha)
// for each pixel. A row of fully opaque pixels is the same in every 32-bit
// format; any other is converted by Qt, as the whole image would be.
uint8_t* PackRow(const QImage& image, int y, bool alpha, uint8_t* out) {
  // QImage's accessors are calls into Qt: asked once, not for every pixel.
  const int width = image.width();
  const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
  QImage converted;
  if (!Opaque(row, width)) {
    const QImage one(image.constScanLine(y), width, 1, image.bytesPerLine(), image.format());
    converted = one.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    row = reinterpret_cast<const uint32_t*>(converted.constScanLine(0));
  }
  *out++ = 0;
  for (int x = 0; x < width; ++x) {
    const uint32_t p = row[x];  // 0xAARRGGBB
    *out++ = uint8_t(p >> 16);
    *out++ = uint8_t(p >> 8);
    *out++ = uint8_t(p);
    if (alpha) *out++ = uint8_t(p >> 24);
  }
  return out;
}

// Rows `top` to `bottom` as a piece of the picture's one deflate stream:
// ended by a sync flush, so that the next part follows on a byte boundary,
// or for the last part by the stream's end. Each part has its own window,
// which costs a few bytes where parts meet.
struct Part {
  int top = 0, bottom = 0;
  bool last = false;
  std::vector<uint8_t> deflated;
  uLong adler = adler32(0L, Z_NULL, 0);
  uLong rawBytes = 0;
  bool ok = false;
};

void Compress(const QImage& image, bool alpha, Part& part) {
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const size_t rowBytes = 1 + size_t(image.width()) * (alpha ? 4 : 3);
  std::vector<uint8_t> raw(rowBytes * kRowsAtOnce);
  std::vector<uint8_t> out(deflateBound(&z, uLong(raw.size())) + 64);
  bool ok = true;
  for (int y = part.top; y < part.bottom && ok;) {
    const int rows = std::min(kRowsAtOnce, part.bottom - y);
    uint8_t* end = raw.data();
    for (int i = 0; i < rows; ++i) end = PackRow(image, y + i, alpha, end);
    y += rows;
    const uInt size = uInt(end - raw.data());
    part.adler = adler32(part.adler, raw.data(), size);
    part.rawBytes += size;
    const int flush = y < part.bottom ? Z_NO_FLUSH : part.last ? Z_FINISH : Z_SYNC_FLUSH;
    z.next_in = raw.data();
    z.avail_in = size;
    int result;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      result = deflate(&z, flush);
      part.deflated.insert(part.deflated.end(), out.data(), z.next_out);
    } while (result == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    ok = flush == Z_FINISH ? result == Z_STREAM_END : result == Z_OK || result == Z_BUF_ERROR;
  }
  part.ok = ok;
  deflateEnd(&z);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(uint8_t(v >> shift));
}

// A chunk: its length, type, data (in pieces) and check.
bool WriteChunk(const ByteWriter& write, const char* type, std::initializer_list<std::pair<const uint8_t*, size_t>> data) {
  size_t length = 0;
  for (const auto& [bytes, size] : data) length += size;
  std::vector<uint8_t> head;
  Put32(head, uint32_t(length));
  head.insert(head.end(), type, type + 4);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  bool ok = write(head.data(), head.size());
  for (const auto& [bytes, size] : data) {
    crc = crc32(crc, bytes, uInt(size));
    ok = ok && (size == 0 || write(bytes, size));
  }
  std::vector<uint8_t> tail;
  Put32(tail, uint32_t(crc));
  return ok && write(tail.data(), tail.size());
}

bool Encode(const ByteWriter& write, const QImage& image, bool alpha) {
  const int height = image.height();
  const int hardware = std::max(1, int(std::thread::hardware_concurrency()));
  const int parts = int(std::clamp<int64_t>(int64_t(image.width()) * height / kPartPixels, 1,
                                            std::min({hardware, kMaxParts, height})));
  std::vector<Part> pieces(static_cast<size_t>(parts));
  for (int i = 0; i < parts; ++i) {
    pieces[size_t(i)].top = height * i / parts;
    pieces[size_t(i)].bottom = height * (i + 1) / parts;
    pieces[size_t(i)].last = i + 1 == parts;
  }
  RunParts(parts, [&](int i) { Compress(image, alpha, pieces[size_t(i)]); });

  uLong adler = pieces[0].adler;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].ok) return false;
    if (i > 0) adler = adler32_combine(adler, pieces[i].adler, z_off_t(pieces[i].rawBytes));
  }
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, uint32_t(image.width()));
  Put32(header, uint32_t(height));
  // Eight bits a channel, RGB or RGBA, deflate, the standard filters, no interlace.
  header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
  // The zlib stream's header (deflate, 32 KiB window, fastest level) and its check.
  static constexpr uint8_t kStreamHeader[] = {0x78, 0x01};
  std::vector<uint8_t> check;
  Put32(check, uint32_t(adler));
  bool ok = write(kSignature, sizeof kSignature) && WriteChunk(write, "IHDR", {{header.data(), header.size()}});
  for (size_t i = 0; i < pieces.size() && ok; ++i) {
    const std::vector<uint8_t>& d = pieces[i].deflated;
    ok = WriteChunk(write, "IDAT",
                    {{kStreamHeader, i == 0 ? sizeof kStreamHeader : 0},
                     {d.data(), d.size()},
                     {check.data(), pieces[i].last ? check.size() : 0}});
  }
  return ok && WriteChunk(write, "IEND", {});
}

}  // namespace

bool WritePng(const QImage& image, bool alpha, const ByteWriter& write) {
  // The 32-bit formats are written row by row as they are; any other is
  // made one of them first.
  const QImage::Format f = image.format();
  const bool direct = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                      f == QImage::Format_ARGB32_Premultiplied;
  const QImage source =
      direct ? image : image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  return !source.isNull() && Encode(write, source, alpha);
}

}  // namespace platform
