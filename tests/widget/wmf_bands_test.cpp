// The bands of a metafile picture pass over the drawings that miss their
// rows: a band drawn so must come out as one that plays every record, even
// where drawings stand out of their shapes (wide joins and caps, edges) or
// leave a position for the next one.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/wmf/budget.h"
#include "platform/wmf/canvas.h"
#include "platform/wmf/header.h"
#include "platform/wmf/metafile.h"
#include "platform/wmf/player.h"
#include "tests/support/toolkit.h"
#include "tests/support/wmf_writer.h"

using mural::test::WmfWriter;
namespace wmf = platform::wmf;

namespace {

// Fonts need a running application; one for the whole test program.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new testing_support::ApplicationEnvironment);

constexpr int kTop = 200, kBottom = 240;  // the band, in a picture of 400 x 400

// Drawings whose records lie above or below the band but whose pixels reach into it.
QByteArray NearTheBand() {
  WmfWriter w;  // in the default mapping, the picture's pixels
  w.setBkMode(1);
  w.createPen(0x2000, 30, WmfWriter::Rgb(200, 0, 0)).selectObject(0);  // miter joins
  w.polyline({{20, 100}, {40, 170}, {60, 100}});
  w.createPen(0x0100, 40, WmfWriter::Rgb(0, 150, 0)).selectObject(1);  // square caps
  w.moveTo(80, 120).lineTo(120, 180);
  w.createPen(0, 1, WmfWriter::Rgb(0, 0, 200)).selectObject(2);
  // The first line is passed over; the second starts where it ended.
  w.moveTo(150, 10).lineTo(390, 10).lineTo(150, 390);
  w.createBrush(0, WmfWriter::Rgb(120, 0, 120)).selectObject(3);
  w.ellipse(200, 150, 260, 200).ellipse(270, 240, 330, 300);  // ending and starting at the band's edges
  // Text at the current position moves it: the line starts where the text ends.
  w.createFont(-20, "DejaVu Sans").selectObject(4);
  w.setTextAlign(1).moveTo(200, 20).textOut(0, 0, "Wide").lineTo(100, 390);
  return w.eof().bytes();
}

// Text whose glyphs reach into the band past the cell its advances, ascent
// and descent make, written downwards (escapement 270 degrees) so that
// its length runs across the rows.
QByteArray TextNearTheBand() {
  WmfWriter w;
  w.setBkMode(1).createFont(-20, "DejaVu Sans", 400, 2700).selectObject(0);
  // The dx array sets the W past the text's width, which ends above the band.
  return w.extTextOut(300, 100, 0, {}, "AW", {90, 0}).eof().bytes();
}

wmf::ByteView View(const QByteArray& data) {
  return wmf::ByteView(std::span(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())));
}

// Rows `top` to `bottom` of the picture, played as a band of them.
QImage Band(const QByteArray& data, const std::vector<wmf::Rows>& reach, int top = kTop, int bottom = kBottom) {
  const std::optional<wmf::MetafileHeader> header = wmf::ReadHeader(View(data));
  QImage picture(400, 400, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  wmf::WorkBudget budget;
  {
    wmf::Canvas canvas(&picture, budget, wmf::Rows{top, bottom});
    EXPECT_TRUE(wmf::Player(View(data), *header, 96, QTransform(), canvas).play(reach, wmf::Rows{top, bottom}));
  }
  return picture.copy(0, top, 400, bottom - top);
}

std::vector<wmf::Rows> Reach(const QByteArray& data) {
  const std::optional<wmf::MetafileHeader> header = wmf::ReadHeader(View(data));
  EXPECT_TRUE(header);
  wmf::WorkBudget budget;
  wmf::Canvas measure(budget);
  std::vector<wmf::Rows> reach;
  if (header) {
    EXPECT_TRUE(wmf::Player(View(data), *header, 96, QTransform(), measure).measureReach(reach));
  }
  return reach;
}

TEST(Bands, PassingOverTheDrawingsThatMissABandLeavesItAsPlayingThemAll) {
  const QByteArray data = NearTheBand();
  const std::vector<wmf::Rows> reach = Reach(data);

  const QImage all = Band(data, {});
  QImage blank(all.size(), all.format());
  blank.fill(Qt::white);
  ASSERT_NE(all, blank) << "nothing reaches the band";
  const QImage passing = Band(data, reach);
  for (int y = 0; y < all.height(); ++y) {
    for (int x = 0; x < all.width(); ++x) {
      ASSERT_EQ(passing.pixel(x, y), all.pixel(x, y)) << "at " << x << ", " << y + kTop;
    }
  }
}

// The band shows the text as the picture drawn in one band does: its
// measured rows cover what its glyphs reach.
TEST(Bands, TextIsDrawnInEveryBandItsGlyphsReach) {
  const QByteArray data = TextNearTheBand();
  const QImage whole = Band(data, {}, 0, 400).copy(0, kTop, 400, kBottom - kTop);
  QImage blank(whole.size(), whole.format());
  blank.fill(Qt::white);
  ASSERT_NE(whole, blank) << "no glyph reaches the band";
  const QImage band = Band(data, Reach(data));
  for (int y = 0; y < whole.height(); ++y) {
    for (int x = 0; x < whole.width(); ++x) {
      ASSERT_EQ(band.pixel(x, y), whole.pixel(x, y)) << "at " << x << ", " << y + kTop;
    }
  }
}

}  // namespace

namespace {

// Lines, a clipped fill and a stretched bitmap running down across every
// band's edges (the picture is 400 x 400 pixels).
QByteArray AcrossTheBands() {
  WmfWriter w;
  w.setBkMode(1);
  w.createPen(1, 0, WmfWriter::Rgb(0, 0, 160)).selectObject(0);  // dashed, one pixel
  w.moveTo(3, 1).lineTo(397, 398).moveTo(390, 2).lineTo(13, 395);
  w.createPen(3, 0, WmfWriter::Rgb(160, 0, 0)).selectObject(1);  // dash-dot
  w.polyline({{50, 5}, {61, 390}, {340, 12}});
  w.createPen(0, 0, WmfWriter::Rgb(0, 120, 0)).selectObject(2);  // solid, one pixel
  w.moveTo(100, 0).lineTo(171, 399);
  w.createBrush(0, WmfWriter::Rgb(200, 120, 0)).selectObject(3);
  w.saveDc().intersectClipRect(0, 0, 160, 400).ellipse(20, 30, 230, 377).restoreDc(-1);
  w.createBrush(2, WmfWriter::Rgb(0, 0, 0), 3).selectObject(4);  // hatched, a raster operation
  w.setRop2(7).polygon({{210, 20}, {390, 200}, {230, 380}});
  // Bitmaps stretched and shrunk over hundreds of rows: rows of the
  // picture to rows of the bitmap in no round ratio (QPainter steps from
  // its first row in fixed point, and 1485 rows onto 397 drift by a row).
  const auto stripes = [](int x, int y) { return WmfWriter::Rgb(x * 36, y * 19 % 256, (x + y) % 2 * 200); };
  w.stretchDib(0x00CC0020, 250, 25, 123, 347, WmfWriter::Dib(7, 13, stripes), 7, 13);
  w.stretchDib(0x00CC0020, 170, 2, 60, 397, WmfWriter::Dib(3, 1485, stripes), 3, 1485);
  return w.eof().bytes();
}

// The picture drawn in `bands` bands, each with a canvas and a player of its
// own over the same pixels (as the metafile's playing draws them on threads),
// passing over the drawings that miss it.
QImage InBands(const QByteArray& data, int bands) {
  const std::optional<wmf::MetafileHeader> header = wmf::ReadHeader(View(data));
  QImage picture(400, 400, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  const std::vector<wmf::Rows> reach = bands > 1 ? Reach(data) : std::vector<wmf::Rows>{};
  for (int band = 0; band < bands; ++band) {
    const wmf::Rows rows{400 * band / bands, 400 * (band + 1) / bands};
    wmf::WorkBudget budget;
    wmf::Canvas canvas(&picture, budget, rows);
    EXPECT_TRUE(wmf::Player(View(data), *header, 96, QTransform(), canvas).play(reach, rows));
  }
  return picture;
}

// The first pixel where two drawings of the same size differ, or none.
std::optional<QPoint> FirstDifference(const QImage& a, const QImage& b) {
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return QPoint(x, y);
    }
  }
  return std::nullopt;
}

// However the picture is cut into bands, each band draws the pixels the
// picture drawn whole has there: dashes keep their phase, one-pixel lines
// their steps, fills their edges and stretched bitmaps their rows.
TEST(Bands, ABandDrawsThePixelsOfThePictureDrawnWhole) {
  const QByteArray data = AcrossTheBands();
  const QImage whole = InBands(data, 1);
  for (const int bands : {2, 3, 7, 16, 400}) {
    const std::optional<QPoint> at = FirstDifference(InBands(data, bands), whole);
    EXPECT_FALSE(at) << bands << " bands differ first at " << at->x() << ", " << at->y();
  }
}

// Files from other programs, as the player draws them on threads.
TEST(Bands, FilesFromOtherProgramsDrawnInBandsAreTheirDrawingInOne) {
  for (const char* name : {"examples/mosaic.wmf", "examples/tiles.wmf",
                           "tests/data/wmf-realworld/poi__53446_ppt__blip200788.wmf"}) {
    QFile file(QStringLiteral(MURAL_SOURCE_DIR "/") + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QByteArray data = file.readAll();
    wmf::WorkBudget one, several;
    const QImage whole = platform::PlayMetafile(data, 96, one, Qt::white, {}, 1);
    ASSERT_FALSE(whole.isNull()) << name;
    const QImage bands = platform::PlayMetafile(data, 96, several, Qt::white, {}, wmf::kMaxBands);
    const std::optional<QPoint> at = FirstDifference(bands, whole);
    EXPECT_FALSE(at) << name << " differs first at " << at->x() << ", " << at->y();
  }
}

}  // namespace
