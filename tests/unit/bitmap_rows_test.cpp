// The direct row conversion of the common bitmaps must give exactly what the
// general bounded decoder gives, from memory and from a file, for every row
// layout: bottom-up and top-down, odd widths with their row padding, rows
// longer than one read, pictures decoded in bands, files cut short while
// they are read.
#include "platform/bitmap/decoder.h"
#include "platform/bitmap/header.h"
#include "platform/bitmap/raster.h"
#include "platform/bitmap/rows.h"
#include "platform/picture/picture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

namespace {

struct Layout {
  std::string name;
  int width, height;
  int bitsPerPixel;
  bool topDown = false;
  int headerSize = 40;         // 12: the OS/2 core header, with 3-byte colours
  bool maskRecords = false;    // BI_BITFIELDS with the usual masks
  int colours = 256;           // 8 bits: entries in the colour table
  friend void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }
};

void Put16(QByteArray& out, uint32_t v) { out.append(char(v & 0xff)).append(char(v >> 8 & 0xff)); }
void Put32(QByteArray& out, uint32_t v) { Put16(out, v & 0xffff), Put16(out, v >> 16); }

// A bitmap of random pixel bytes (padding included), seeded by its layout.
QByteArray Build(const Layout& l) {
  std::mt19937 rng(uint32_t(l.width * 31 + l.height * 7 + l.bitsPerPixel));
  const bool core = l.headerSize == 12;
  const int entryBytes = core ? 3 : 4;
  const int colours = l.bitsPerPixel == 8 ? l.colours : 0;
  const int masks = l.maskRecords && l.headerSize == 40 ? 3 : 0;
  const qint64 rowBytes = (qint64(l.width) * l.bitsPerPixel + 31) / 32 * 4;
  const uint32_t offset = 14 + l.headerSize + 4 * masks + entryBytes * colours;
  QByteArray out("BM");
  Put32(out, uint32_t(offset + rowBytes * l.height));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, uint32_t(l.headerSize));
  if (core) {
    Put16(out, uint32_t(l.width)), Put16(out, uint32_t(l.height)), Put16(out, 1), Put16(out, uint32_t(l.bitsPerPixel));
  } else {
    Put32(out, uint32_t(l.width));
    Put32(out, uint32_t(l.topDown ? -l.height : l.height));
    Put16(out, 1), Put16(out, uint32_t(l.bitsPerPixel));
    Put32(out, l.maskRecords ? 3 : 0);
    Put32(out, 0), Put32(out, 2835), Put32(out, 2835);
    Put32(out, uint32_t(colours)), Put32(out, 0);
    if (l.maskRecords) Put32(out, 0xff0000), Put32(out, 0xff00), Put32(out, 0xff);
    out.append(QByteArray(14 + l.headerSize - out.size(), '\0'));
  }
  for (int i = 0; i < colours; ++i) {
    Put16(out, rng() & 0xffff);
    out.append(char(rng() & 0xff));
    if (!core) out.append('\0');
  }
  for (qint64 i = 0; i < rowBytes * l.height; ++i) out.append(char(rng() & 0xff));
  return out;
}

const Layout kLayouts[] = {
    {"Rgb24Width1", 1, 3, 24},
    {"Rgb24Width2", 2, 3, 24},
    {"Rgb24Width3TopDown", 3, 4, 24, true},
    {"Rgb24Width5", 5, 2, 24},
    {"Rgb24Width7TopDown", 7, 5, 24, true},
    {"Rgb24CoreHeader", 5, 3, 24, false, 12},
    {"Rgb32UnusedByteSet", 3, 3, 32},
    {"Rgb32TopDown", 4, 2, 32, true},
    {"Rgb32MaskRecords", 5, 3, 32, false, 40, true},
    {"Rgb32V5HeaderMasks", 3, 2, 32, true, 124, true},
    {"Palette8Width3", 3, 4, 8},
    {"Palette8Width6TopDown", 6, 3, 8, true},
    {"Palette8ShortTableIsBlackBeyond", 7, 5, 8, false, 40, false, 20},
    {"Palette8CoreHeader", 5, 2, 8, false, 12},
    // Several rows per read, and the last read short of a full one.
    {"ManyRowsPerRead", 333, 900, 24},
    // One row longer than a read, split in pieces of whole pixels.
    {"RowLongerThanOneRead", 100001, 2, 24, true},
    {"PaletteRowLongerThanOneRead", 300001, 2, 8},
    // Large enough to be decoded in bands on several threads.
    {"SeveralBands", 2000, 1600, 24},
    {"SeveralBandsTopDown", 2000, 1600, 32, true},
};

// The memory reader the decoder uses, over bytes that may end early.
platform::FileReader ReaderOver(const QByteArray& bytes) {
  return [bytes](uint64_t offset, void* buffer, std::size_t n) -> std::optional<std::size_t> {
    const std::size_t got = offset < uint64_t(bytes.size()) ? std::min<std::size_t>(n, bytes.size() - offset) : 0;
    std::memcpy(buffer, bytes.constData() + offset, got);
    return got;
  };
}

void ExpectSamePicture(const QImage& actual, const QImage& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  ASSERT_EQ(actual.format(), QImage::Format_RGB32);
  for (int y = 0; y < expected.height(); ++y)
    ASSERT_EQ(std::memcmp(actual.constScanLine(y), expected.constScanLine(y), std::size_t(expected.width()) * 4), 0)
        << "row " << y;
}

class DirectRows : public testing::TestWithParam<Layout> {};

TEST_P(DirectRows, MatchesTheGeneralDecoderFromMemoryAndFromAFile) {
  const QByteArray bytes = Build(GetParam());
  const std::optional<platform::BitmapHeader> header = platform::ParseBitmapHeader(bytes);
  ASSERT_TRUE(header);
  ASSERT_TRUE(platform::HasDirectRows(*header));
  const QImage expected = platform::DecodeBitmapRaster(bytes, *header);

  ExpectSamePicture(platform::DecodeBitmap(bytes), expected);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.path() + "/pic.bmp");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  setenv("MURAL_DRIVE_C", dir.path().toUtf8().constData(), 1);
  ExpectSamePicture(platform::LoadPictureFile("C:\\pic.bmp", 96), expected);
  unsetenv("MURAL_DRIVE_C");
}

TEST_P(DirectRows, FileCutShortWhileReadIsBlackWhereItEnds) {
  const QByteArray bytes = Build(GetParam());
  const std::optional<platform::BitmapHeader> header = platform::ParseBitmapHeader(bytes);
  ASSERT_TRUE(header);
  // Measured whole, then shorter when the rows are read: in the middle of a
  // pixel, at a row's end, and before the first row.
  const qint64 pixels = bytes.size() - header->pixelOffset;
  for (qint64 keep : {pixels / 2 + 1, header->rowBytes, qint64(0)}) {
    const QByteArray cut = bytes.left(header->pixelOffset + keep);
    ExpectSamePicture(platform::DecodeDirectRows(*header, ReaderOver(cut)),
                      platform::DecodeBitmapRaster(cut, *header));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DirectRows, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return info.param.name; });

TEST(DirectRows, OnlyTheCommonLayoutsConvertDirectly) {
  platform::BitmapHeader h;
  h.bitsPerPixel = 24, h.redMask = 0xff0000, h.greenMask = 0xff00, h.blueMask = 0xff;
  EXPECT_TRUE(platform::HasDirectRows(h));
  h.bitsPerPixel = 32, h.alphaMask = 0xff000000;  // real alpha: the general decoder keeps it
  EXPECT_FALSE(platform::HasDirectRows(h));
  h.alphaMask = 0, h.redMask = 0xff, h.blueMask = 0xff0000;  // red and blue swapped
  EXPECT_FALSE(platform::HasDirectRows(h));
  h = {};
  h.bitsPerPixel = 8, h.compression = platform::BitmapHeader::Compression::Rle8;
  EXPECT_FALSE(platform::HasDirectRows(h));
  h.bitsPerPixel = 4, h.compression = platform::BitmapHeader::Compression::None;
  EXPECT_FALSE(platform::HasDirectRows(h));
}

TEST(DirectRows, UnreadableFileGivesNoPicture) {
  const QByteArray bytes = Build(kLayouts[0]);
  const std::optional<platform::BitmapHeader> header = platform::ParseBitmapHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_TRUE(platform::DecodeDirectRows(*header, [](uint64_t, void*, std::size_t) {
                return std::optional<std::size_t>();
              }).isNull());
}

}  // namespace
