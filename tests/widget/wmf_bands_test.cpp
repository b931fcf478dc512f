// The bands of a metafile picture pass over the drawings that miss their
// rows: a band drawn so must come out as one that plays every record, even
// where drawings stand out of their shapes (wide joins and caps, edges) or
// leave a position for the next one.
#include <gtest/gtest.h>

#include "platform/wmf/budget.h"
#include "platform/wmf/canvas.h"
#include "platform/wmf/header.h"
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
  QImage rows(400, bottom - top, QImage::Format_ARGB32_Premultiplied);
  rows.fill(Qt::white);
  wmf::WorkBudget budget;
  wmf::Canvas canvas(&rows, budget, top);
  EXPECT_TRUE(wmf::Player(View(data), *header, 96, QTransform::fromTranslate(0, -top), canvas)
                  .play(reach, wmf::Rows{top, bottom}));
  return rows;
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
