// The public bitmap test suite: every good file matches its reference
// rendering, the questionable files this program takes match theirs (and the
// others are refused), and no file, bad ones included, crashes or decodes to
// anything but the same picture every time.
#include "platform/bitmap/decoder.h"
#include "platform/bitmap/header.h"
#include "platform/bitmap/raster.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdlib>
#include <string>

namespace {

const QString kSuite = QStringLiteral(MURAL_SOURCE_DIR "/tests/data/bmpsuite");

QByteArray ReadSuiteFile(const QString& relative) {
  QFile file(kSuite + "/" + relative);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
  return file.readAll();
}

// The largest difference of any channel of any pixel (premultiplied, as shown:
// the colour of a fully transparent pixel does not matter), or -1 when the sizes
// differ. Channels of the narrow colour masks may round differently by one.
int LargestDifference(const QImage& decoded, const QImage& reference) {
  if (decoded.size() != reference.size()) return -1;
  const QImage a = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage b = reference.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
        largest = std::max(largest, std::abs(d));
    }
  return largest;
}

struct Taken {
  const char* file;       // under the suite directory
  const char* reference;  // PNG under reference/, without extension
  int tolerance = 0;      // channels may differ by this much
};

// Several files show the same picture in different encodings and share one
// reference. Where the reference offers renderings of undefined areas, the
// black one ("-b") is this program's.
const Taken kGood[] = {
    {"good/pal1.bmp", "pal1"},           {"good/pal1wb.bmp", "pal1"},
    {"good/pal1bg.bmp", "pal1bg"},       {"good/pal4.bmp", "pal4"},
    {"good/pal4gs.bmp", "pal4gs"},       {"good/pal4rle.bmp", "pal4"},
    {"good/pal8-0.bmp", "pal8"},         {"good/pal8.bmp", "pal8"},
    {"good/pal8gs.bmp", "pal8gs"},       {"good/pal8nonsquare.bmp", "pal8nonsquare-e"},
    {"good/pal8os2.bmp", "pal8"},        {"good/pal8rle.bmp", "pal8"},
    {"good/pal8topdown.bmp", "pal8"},    {"good/pal8v4.bmp", "pal8"},
    {"good/pal8v5.bmp", "pal8"},         {"good/pal8w124.bmp", "pal8w124"},
    {"good/pal8w125.bmp", "pal8w125"},   {"good/pal8w126.bmp", "pal8w126"},
    {"good/rgb16-565.bmp", "rgb16-565"}, {"good/rgb16-565pal.bmp", "rgb16-565"},
    {"good/rgb16.bmp", "rgb16"},         {"good/rgb16bfdef.bmp", "rgb16"},
    {"good/rgb24.bmp", "rgb24"},         {"good/rgb24pal.bmp", "rgb24"},
    {"good/rgb32.bmp", "rgb24"},         {"good/rgb32bf.bmp", "rgb24"},
    {"good/rgb32bfdef.bmp", "rgb24"},
};

// The questionable files this program shows.
const Taken kQuestionableTaken[] = {
    {"questionable/pal1p1.bmp", "pal1p1"},  // one colour; index 1 is black
    {"questionable/pal2.bmp", "pal2"},      // 2 bits per pixel (Windows CE)
    {"questionable/pal2color.bmp", "pal2color"},
    {"questionable/pal4rlecut.bmp", "pal4rlecut-b"},
    {"questionable/pal4rletrns.bmp", "pal4rletrns-b"},
    {"questionable/pal8rlecut.bmp", "pal8rlecut-b"},
    {"questionable/pal8rletrns.bmp", "pal8rletrns-b"},
    {"questionable/pal8offs.bmp", "pal8"},
    {"questionable/pal8os2-hs.bmp", "pal8"},
    {"questionable/pal8os2-sz.bmp", "pal8"},
    {"questionable/pal8os2sp.bmp", "pal8"},
    {"questionable/pal8os2v2.bmp", "pal8"},
    {"questionable/pal8os2v2-16.bmp", "pal8"},
    {"questionable/pal8os2v2-40sz.bmp", "pal8"},
    {"questionable/pal8os2v2-sz.bmp", "pal8"},
    {"questionable/pal8oversizepal.bmp", "pal8"},
    {"questionable/rgb16-231.bmp", "rgb16-231", 1},
    {"questionable/rgb16-3103.bmp", "rgb16-3103", 1},
    // The unused top bit is set in places; its reference shows it as alpha, but
    // in an uncompressed 16-bit picture it is not, so it looks like rgb16.
    {"questionable/rgb16faketrns.bmp", "rgb16"},
    {"questionable/rgb24largepal.bmp", "rgb24"},
    {"questionable/rgb32-111110.bmp", "rgb24", 1},
    {"questionable/rgb32-7187.bmp", "rgb32-7187", 1},
    {"questionable/rgb32-xbgr.bmp", "rgb24"},
    {"questionable/rgb32fakealpha.bmp", "rgb24"},  // the fourth byte is not alpha
    {"questionable/rgb32h52.bmp", "rgb24"},
    {"questionable/rgba16-1924.bmp", "rgba16-1924", 1},
    {"questionable/rgba16-4444.bmp", "rgba16-4444", 1},
    {"questionable/rgba16-5551.bmp", "rgba16-5551", 1},
    {"questionable/rgba32-1.bmp", "rgba32"},
    {"questionable/rgba32-2.bmp", "rgba32"},
    {"questionable/rgba32abf.bmp", "rgba32"},
    {"questionable/rgba32h56.bmp", "rgba32"},
    {"questionable/rgba32-1010102.bmp", "rgba32-1010102", 1},
    {"questionable/rgba32-61754.bmp", "rgba32-61754", 1},
    {"questionable/rgba32-81284.bmp", "rgba32-81284", 1},
};

// Compressions this program does not read: Huffman, JPEG, PNG, RLE24, and
// 64-bit pixels.
const char* const kQuestionableRefused[] = {
    "questionable/pal1huffmsb.bmp", "questionable/rgb24jpeg.bmp", "questionable/rgb24png.bmp",
    "questionable/rgb24rle24.bmp",  "questionable/rgba64.bmp",
};

// Bad files with an impossible header are refused; the other bad files are
// shown as far as they go (with the guards' black), which the determinism test
// below covers.
const char* const kBadRefused[] = {
    "bad/badbitcount.bmp", "bad/badheadersize.bmp", "bad/badplanes.bmp",
    "bad/badwidth.bmp",    "bad/reallybig.bmp",     "bad/rletopdown.bmp",
};

void ExpectMatchesReference(const Taken& taken) {
  SCOPED_TRACE(taken.file);
  const QImage decoded = platform::DecodeBitmap(ReadSuiteFile(taken.file));
  ASSERT_FALSE(decoded.isNull());
  EXPECT_TRUE(decoded.format() == QImage::Format_RGB32 || decoded.format() == QImage::Format_ARGB32);
  const QImage reference(kSuite + "/reference/" + taken.reference + ".png");
  ASSERT_FALSE(reference.isNull()) << taken.reference;
  const int difference = LargestDifference(decoded, reference);
  EXPECT_GE(difference, 0) << "size differs from the reference";
  EXPECT_LE(difference, taken.tolerance);
}

TEST(BitmapSuite, GoodFilesMatchTheirReferences) {
  for (const Taken& taken : kGood) ExpectMatchesReference(taken);
  // Every good file of the suite is in the table.
  EXPECT_EQ(QDir(kSuite + "/good").entryList({"*.bmp"}, QDir::Files).size(), qsizetype(std::size(kGood)));
}

TEST(BitmapSuite, TakenQuestionableFilesMatchTheirReferences) {
  for (const Taken& taken : kQuestionableTaken) ExpectMatchesReference(taken);
}

TEST(BitmapSuite, RefusedFilesCannotBeLoaded) {
  for (const char* file : kQuestionableRefused) EXPECT_TRUE(platform::DecodeBitmap(ReadSuiteFile(file)).isNull()) << file;
  for (const char* file : kBadRefused) EXPECT_TRUE(platform::DecodeBitmap(ReadSuiteFile(file)).isNull()) << file;
  EXPECT_EQ(QDir(kSuite + "/questionable").entryList({"*.bmp"}, QDir::Files).size(),
            qsizetype(std::size(kQuestionableTaken) + std::size(kQuestionableRefused)));
}

// Uninitialised memory would show as pictures that differ from run to run;
// decoding twice, with the heap churned in between, must give the same one.
TEST(BitmapSuite, EveryFileDecodesTheSameEveryTime) {
  for (const QString dir : {"good", "questionable", "bad"}) {
    for (const QString& name : QDir(kSuite + "/" + dir).entryList({"*.bmp"}, QDir::Files)) {
      SCOPED_TRACE((dir + "/" + name).toStdString());
      const QByteArray data = ReadSuiteFile(dir + "/" + name);
      const QImage first = platform::DecodeBitmap(data);
      QImage garbage(first.size().isEmpty() ? QSize(127, 64) : first.size(), QImage::Format_ARGB32);
      garbage.fill(0x5a3c96e1);
      garbage = QImage();
      const QImage second = platform::DecodeBitmap(data);
      EXPECT_EQ(first, second);
      if (!first.isNull()) {
        EXPECT_TRUE(first.format() == QImage::Format_RGB32 || first.format() == QImage::Format_ARGB32);
      }
    }
  }
}

// Where Qt's reader decodes a file, the bounded decoder must agree with it, so
// that the choice between the two never shows.
TEST(BitmapSuite, OwnDecoderAgreesWithQtOnTheGoodFiles) {
  for (const Taken& taken : kGood) {
    SCOPED_TRACE(taken.file);
    const QByteArray data = ReadSuiteFile(taken.file);
    const auto header = platform::ParseBitmapHeader(data);
    ASSERT_TRUE(header);
    const QImage own = platform::DecodeBitmapRaster(data, *header);
    EXPECT_EQ(LargestDifference(own, platform::DecodeBitmap(data)), 0);
  }
}

}  // namespace
