#include "platform/png_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

namespace platform {
namespace {

// Drawings are flat colours and antialiased edges: deflate's fastest level
// on unfiltered rows makes files no larger than the default level with
// adaptive filtering (which tries every filter on every row), at a third of
// the time or less. Qt's writer offers the level but not the filter.
constexpr int kLevel = 1;

bool Opaque(const uint32_t* row, int width) {
  uint32_t all = 0xFF000000;
  for (int x = 0; x < width; ++x) all &= row[x];
  return all == 0xFF000000;
}

// One row as libpng is told to take it (four bytes a pixel, blue first,
// alpha or filler last). A row of fully opaque pixels is the same in every
// 32-bit format; any other is converted by Qt, as the whole image would be.
const uint8_t* Row(const QImage& image, int y, QImage::Format target, std::vector<uint32_t>& scratch) {
  const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
  if (Opaque(row, image.width())) return reinterpret_cast<const uint8_t*>(row);
  const QImage one(image.constScanLine(y), image.width(), 1, image.bytesPerLine(), image.format());
  const QImage converted = one.convertToFormat(target);
  std::memcpy(scratch.data(), converted.constScanLine(0), scratch.size() * sizeof(uint32_t));
  return reinterpret_cast<const uint8_t*>(scratch.data());
}

// libpng reports errors by jumping back to its caller: nothing here has a
// destructor to be skipped.
bool Encode(FILE* file, const QImage& image, bool alpha, std::vector<uint32_t>& scratch) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, kLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  // Qt's 32-bit pixels are 0xAARRGGBB words: B, G, R, A in memory here.
  png_set_bgr(png);
  if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  const QImage::Format target = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  for (int y = 0; y < image.height(); ++y) png_write_row(png, Row(image, y, target, scratch));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<std::string> WritePng(const QImage& image, bool alpha, const std::string& hostPath) {
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "rows are handed over as B, G, R, A bytes");
  // The 32-bit formats are written row by row as they are; any other is
  // made one of them first.
  const QImage::Format f = image.format();
  const bool direct = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                      f == QImage::Format_ARGB32_Premultiplied;
  const QImage source =
      direct ? image : image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (source.isNull()) return hostPath + ": out of memory";
  FILE* file = std::fopen(hostPath.c_str(), "wb");
  if (!file) return hostPath + ": " + std::strerror(errno);
  // A few large writes rather than one for every 4 KiB (the buffer outlives
  // the file).
  constexpr size_t kBuffer = 256 * 1024;
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
  std::setvbuf(file, buffer.get(), _IOFBF, kBuffer);
  std::vector<uint32_t> scratch(size_t(source.width()));
  const bool encoded = Encode(file, source, alpha, scratch);
  const bool closed = std::fclose(file) == 0;
  if (encoded && closed) return std::nullopt;
  std::remove(hostPath.c_str());
  return hostPath + ": cannot write the file";
}

}  // namespace platform
