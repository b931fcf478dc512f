// Small bitmaps made here, one for each thing Qt's reader gets wrong on its
// own: each must come back fully defined.
#include "platform/bitmap/decoder.h"
#include "platform/bitmap/header.h"
#include "platform/picture/picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr QRgb K = 0xff000000, W = 0xffffffff, R = 0xffff0000, G = 0xff00ff00, B = 0xff0000ff;

struct BitmapFile {
  int32_t width = 1, height = 1;
  uint16_t bitsPerPixel = 24;
  uint32_t compression = 0;
  std::vector<QRgb> palette;
  std::vector<uint32_t> masks;  // after a 40-byte header, else inside it
  std::vector<uint8_t> pixels;
  uint32_t headerSize = 40;
};

void Put16(QByteArray& out, uint32_t v) { out.append(char(v & 0xff)).append(char(v >> 8 & 0xff)); }
void Put32(QByteArray& out, uint32_t v) { Put16(out, v & 0xffff), Put16(out, v >> 16); }

QByteArray Build(const BitmapFile& f) {
  const uint32_t masksAfter = f.headerSize == 40 ? uint32_t(f.masks.size()) : 0;
  const uint32_t offset = 14 + f.headerSize + 4 * uint32_t(masksAfter + f.palette.size());
  QByteArray out("BM");
  Put32(out, offset + uint32_t(f.pixels.size()));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, f.headerSize);
  Put32(out, uint32_t(f.width));
  Put32(out, uint32_t(f.height));
  Put16(out, 1);
  Put16(out, f.bitsPerPixel);
  Put32(out, f.compression);
  Put32(out, uint32_t(f.pixels.size()));
  Put32(out, 2835), Put32(out, 2835);
  Put32(out, uint32_t(f.palette.size()));
  Put32(out, 0);
  for (uint32_t m : f.masks) Put32(out, m);
  out.append(QByteArray(14 + f.headerSize + 4 * masksAfter - out.size(), '\0'));
  for (QRgb c : f.palette) Put32(out, c & 0xffffff);
  for (uint8_t b : f.pixels) out.append(char(b));
  return out;
}

struct GuardCase {
  std::string name;
  BitmapFile file;
  std::vector<std::vector<QRgb>> rows;  // expected picture, top row first
  friend void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }
};

const GuardCase kCases[] = {
    {"RleDeltaSkipsToBlack",
     {4, 2, 8, 1, {R, G}, {}, {1, 0, /*delta*/ 0, 2, 2, 0, 1, 1, /*end of line*/ 0, 0, /*end*/ 0, 1}},
     {{K, K, K, K}, {R, K, K, G}}},
    {"RleEndOfPictureLeavesTheRestBlack",
     {3, 2, 4, 2, {R, G}, {}, {2, 0x01, 0, 1}},
     {{K, K, K}, {R, G, K}}},
    {"TruncatedRleRestIsBlack",
     {4, 2, 4, 2, {R, G}, {}, {4, 0x01, 0, 0, 2, 0x10}},
     {{G, R, K, K}, {R, G, R, G}}},
    {"TruncatedFileRestIsBlack",
     {2, 2, 24, 0, {}, {}, {0xff, 0, 0, 0, 0, 0xff, 0, 0, /*top row, cut*/ 0, 0xff, 0}},
     {{G, K}, {B, R}}},
    {"TruncatedPalettedFileRestIsBlack",
     {3, 2, 8, 0, {R, G}, {}, {0, 1, 0, 0, 1}},
     {{G, K, K}, {R, G, R}}},
    {"IndexBeyondPaletteIsBlack",
     {3, 1, 8, 0, {R, G}, {}, {0, 1, 7, 0}},
     {{R, G, K}}},
    {"IndexBeyondOneColourPaletteIsBlack",
     {2, 1, 1, 0, {R}, {}, {0b01000000, 0, 0, 0}},
     {{R, K}}},
    {"IndexBeyondPaletteInRleIsBlack",
     {2, 1, 8, 1, {R}, {}, {1, 0, 1, 9, 0, 1}},
     {{R, K}}},
    {"Sixteen555ScaledToFullRange",
     {2, 1, 16, 0, {}, {}, {0xff, 0x7f, 0x1f, 0x00}},
     {{W, B}}},
    {"FourthByteOfUncompressed32BitsIsNotAlpha",
     {2, 1, 32, 0, {}, {0xff0000, 0xff00, 0xff, 0xff000000}, {0, 0, 0xff, 0, 0xff, 0, 0, 0x80}, 124},
     {{R, B}}},
    {"Sixteen565ScaledToFullRange",
     {2, 1, 16, 3, {}, {0xf800, 0x07e0, 0x001f}, {0xff, 0xff, 0xe0, 0x07}},
     {{W, G}}},
};

class BitmapGuard : public testing::TestWithParam<GuardCase> {};

TEST_P(BitmapGuard, PictureIsFullyDefined) {
  const GuardCase& c = GetParam();
  const QImage image = platform::DecodeBitmap(Build(c.file));
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.height(), int(c.rows.size()));
  ASSERT_EQ(image.width(), int(c.rows[0].size()));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      EXPECT_EQ(image.pixel(x, y), c.rows[y][x]) << "pixel " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapGuard, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// The size is checked against the header alone; a build with AddressSanitizer
// would abort on an attempt to allocate the 30 GB this header claims.
TEST(BitmapLimits, GiganticHeaderIsRefusedBeforeAllocating) {
  const QByteArray huge = Build({100000, 100000, 24, 0, {}, {}, {1, 2, 3, 4}});
  EXPECT_FALSE(platform::ParseBitmapHeader(huge));
  EXPECT_TRUE(platform::DecodeBitmap(huge).isNull());
}

TEST(BitmapLimits, PixelCapIsTheHeaderLimit) {
  const std::vector<uint8_t> pixels(size_t(8192) / 8 * 8193, 0);  // enough for every case
  EXPECT_TRUE(platform::ParseBitmapHeader(Build({8192, 8192, 1, 0, {K, W}, {}, pixels})));
  EXPECT_FALSE(platform::ParseBitmapHeader(Build({8192, 8193, 1, 0, {K, W}, {}, pixels})));
  EXPECT_FALSE(platform::ParseBitmapHeader(Build({8192 * 8192 + 1, 1, 1, 0, {K, W}, {}, pixels})));
}

// Half of the pixel bytes are enough to show a file cut short; less is a
// header claiming what its file never held, refused before allocating.
TEST(BitmapLimits, UncompressedPixelsMustBeMostlyThere) {
  const auto withRows = [](int rows) {
    return Build({64, 64, 24, 0, {}, {}, std::vector<uint8_t>(size_t(64) * 3 * rows, 0x80)});
  };
  EXPECT_FALSE(platform::DecodeBitmap(withRows(32)).isNull());
  EXPECT_TRUE(platform::DecodeBitmap(withRows(31)).isNull());
}

// An 8K picture (8192 x 4320) decodes to more than the 128 MiB Qt allows by
// default.
TEST(BitmapLimits, EightKPictureLoads) {
  BitmapFile f{8192, 4320, 24, 0, {}, {}, {}};
  f.pixels.assign(size_t(8192) * 3 * 4320, 0x80);
  const QImage image = platform::DecodeBitmap(Build(f));
  ASSERT_EQ(image.size(), QSize(8192, 4320));
  EXPECT_EQ(image.pixel(8191, 4319), qRgb(0x80, 0x80, 0x80));
}

TEST(BitmapSniff, OnlyBmSignatureLooksLikeABitmap) {
  EXPECT_TRUE(platform::LooksLikeBitmap("BM"));
  EXPECT_FALSE(platform::LooksLikeBitmap("B"));
  EXPECT_FALSE(platform::LooksLikeBitmap(QByteArray::fromHex("d7cdc69a")));  // a metafile
  EXPECT_TRUE(platform::DecodeBitmap("BM").isNull());
}

}  // namespace
