#include "platform/bitmap/rows.h"

#include "platform/bitmap/row_converter.h"

#include "platform/parallel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace platform {
namespace {

constexpr QRgb kBlack = 0xff000000;
// How much of the file is read at a time: whole rows when they fit, else a
// piece of one row.
constexpr std::size_t kPieceBytes = 256 * 1024;

}  // namespace

namespace {

// Large pictures are decoded in bands of rows on several threads at once:
// filling the new picture's memory costs as much as converting the pixels,
// and both divide. A band is never smaller than this.
constexpr std::size_t kBandBytes = 4 * 1024 * 1024;
constexpr unsigned kMostBands = 8;

// Decodes file rows [first, end) of a bitmap into `image`, whose rows are
// already allocated; false on a read error. Where the file ends early (it
// shrank after it was measured), the rest of the band is black.
bool DecodeBand(const BitmapHeader& h, const FileReader& read, const DirectRowConverter& convert, QImage& image,
                int first, int end) {
  const std::size_t rowBytes = static_cast<std::size_t>(h.rowBytes);
  const std::size_t pixelBytes = static_cast<std::size_t>(h.width) * convert.bytesPerPixel();
  // Rows per read when rows are small; otherwise each row in pieces of whole pixels.
  const std::size_t rowsPerRead = std::max<std::size_t>(1, kPieceBytes / rowBytes);
  const std::size_t pieceBytes =
      rowsPerRead > 1 ? rowBytes * rowsPerRead : std::min(rowBytes, kPieceBytes - kPieceBytes % convert.bytesPerPixel());
  std::vector<uint8_t> buffer(pieceBytes);

  uchar* const bits = image.bits();  // detached once, before the bands start
  const qsizetype stride = image.bytesPerLine();
  const auto outRow = [&](int fileRow) {
    return reinterpret_cast<QRgb*>(bits + stride * (h.topDown ? fileRow : h.height - 1 - fileRow));
  };
  const auto blackFrom = [&](int fileRow, std::size_t pixel) {
    std::fill(outRow(fileRow) + pixel, outRow(fileRow) + h.width, kBlack);
    for (int r = fileRow + 1; r < end; ++r) std::fill(outRow(r), outRow(r) + h.width, kBlack);
    return true;
  };

  for (int row = first; row < end;) {
    const uint64_t at = static_cast<uint64_t>(h.pixelOffset) + uint64_t(row) * rowBytes;
    if (rowsPerRead > 1) {
      const std::size_t rows = std::min<std::size_t>(rowsPerRead, std::size_t(end - row));
      const std::optional<std::size_t> got = read(at, buffer.data(), rows * rowBytes);
      if (!got) return false;
      for (std::size_t r = 0; r < rows; ++r, ++row) {
        const std::size_t start = r * rowBytes;
        if (start + pixelBytes > *got) {
          const std::size_t present = start < *got ? (*got - start) / convert.bytesPerPixel() : 0;
          convert(buffer.data() + start, outRow(row), present);
          return blackFrom(row, present);
        }
        convert(buffer.data() + start, outRow(row), std::size_t(h.width));
      }
    } else {
      QRgb* out = outRow(row);
      for (std::size_t done = 0; done < pixelBytes;) {
        const std::size_t want = std::min(pieceBytes, pixelBytes - done);
        const std::optional<std::size_t> got = read(at + done, buffer.data(), want);
        if (!got) return false;
        const std::size_t pixels = *got / convert.bytesPerPixel();
        convert(buffer.data(), out + done / convert.bytesPerPixel(), pixels);
        if (*got < want) return blackFrom(row, done / convert.bytesPerPixel() + pixels);
        done += want;
      }
      ++row;
    }
  }
  return true;
}

}  // namespace

QImage DecodeDirectRows(const BitmapHeader& h, const FileReader& read) {
  QImage image(h.width, h.height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  const DirectRowConverter convert(h);
  image.bits();  // the picture's own rows, before the bands share them

  const std::size_t pictureBytes = std::size_t(image.sizeInBytes());
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int bands = int(std::clamp<std::size_t>(pictureBytes / kBandBytes, 1, std::min(cores, kMostBands)));
  const auto bandStart = [&](int band) { return int(int64_t(h.height) * band / bands); };

  std::vector<char> bandRead(std::size_t(bands), 1);
  RunParts(bands, [&](int band) {
    bandRead[band] = DecodeBand(h, read, convert, image, bandStart(band), bandStart(band + 1));
  });
  if (std::find(bandRead.begin(), bandRead.end(), 0) != bandRead.end()) return {};
  return image;
}

}  // namespace platform
