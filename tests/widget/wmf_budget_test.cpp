// The work budget of a picture: pictures whose few bytes ask for endless work
// or memory are loaded without it or refused (how long they take is the
// benchmark's business), bitmaps are decoded only where and as often as
// they must be, and a load no longer wanted stops.
#include <map>
#include <stop_token>

#include <gtest/gtest.h>

#include "platform/picture/picture.h"
#include "platform/wmf/header.h"
#include "platform/wmf/metafile.h"
#include "platform/wmf/player.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/mixed_metafile.h"
#include "tests/support/toolkit.h"

using mural::test::WmfWriter;
namespace wmf = platform::wmf;

namespace {

// Fonts need a running application; one for the whole test program.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new testing_support::ApplicationEnvironment);

wmf::ByteView View(const QByteArray& data) {
  return wmf::ByteView(std::span(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())));
}

// A picture of 1600 x 1200 (all the bands) with one bitmap of `side` x
// `side` drawn at `width` x 10 pixels.
QByteArray OneBitmap(int side, int width) {
  WmfWriter w;
  w.setMapMode(8).setWindowOrg(0, 0).setWindowExt(1600, 1200);
  w.stretchDib(0x00CC0020, 100, 100, width, 10, WmfWriter::SolidDib(side, side, WmfWriter::Rgb(0, 0, 255)), side, side);
  return w.eof().bytes();
}

TEST(HostilePictures, AreLoadedWithoutTheirCostOrRefused) {
  const std::map<std::string, bool> loads = {
      {"bitmap-drawn-nowhere", true},        // the bitmap is never decoded
      {"bitmap-onto-one-pixel", false},      // each record decodes 16 million pixels
      {"region-clip-over-and-over", false},  // 4096 rectangles mapped for each record
      {"stripes-and-thin-ellipses", false},  // every row walks 6000 clip rectangles
      {"flood-fill-after-the-end", true},    // the fill is not played, the bands stay
      {"bitmap-file-claiming-8192", false},  // 256 MB for 6 bytes of pixels
  };
  const std::vector<mural::test::HostilePicture> pictures = mural::test::HostilePictures();
  ASSERT_EQ(pictures.size(), loads.size());
  for (const mural::test::HostilePicture& p : pictures) {
    ASSERT_TRUE(loads.count(p.name)) << p.name;
    EXPECT_GE(p.bytes.size(), p.metafile ? 250 * 1024 : 60) << p.name;
    EXPECT_EQ(!platform::DecodePicture(p.bytes, 96).isNull(), loads.at(p.name)) << p.name;
  }
}

// The budget grows with the records: a large drawing of ordinary ones
// (shapes of a few percent of the picture, text, pens and brushes) needs
// more than the base and is drawn, while the small costly files above stay
// refused with theirs.
TEST(Budget, ALargeDrawingOfOrdinaryRecordsIsDrawn) {
  const QByteArray mixed = mural::test::MixedMetafile(100'000);
  const std::optional<wmf::Metafile> metafile = wmf::Metafile::Read(mixed);
  ASSERT_TRUE(metafile);
  wmf::WorkBudget budget(metafile->workUnits());
  EXPECT_FALSE(metafile->play(96, budget).isNull());
  EXPECT_GT(budget.spent(), wmf::WorkBudget::kPictureUnits) << "the base alone would have drawn it";
}

TEST(Budget, RecordsEndAtTheEndRecordForTheSurveyAsForPlaying) {
  WmfWriter before, after;
  before.setWindowExt(100, 100).record(0x0419, {0, 0, 50, 50}).eof();
  after.setWindowExt(100, 100).eof().record(0x0419, {0, 0, 50, 50});
  for (auto [w, fills] : {std::pair{&before, true}, {&after, false}}) {
    const QByteArray data = w->bytes();
    const std::optional<wmf::MetafileHeader> header = wmf::ReadHeader(View(data));
    ASSERT_TRUE(header);
    const wmf::Player::Survey survey = wmf::Player::SurveyRecords(View(data), *header);
    EXPECT_EQ(survey.floodFill, fills);
    // Records after the end earn no allowance: the fill's record is 14 bytes.
    EXPECT_EQ(survey.recordBytes, size_t(data.size()) - header->firstRecord - (fills ? 0 : 14));
  }
}

TEST(Budget, ABitmapIsDecodedOnlyWhereItLandsAndOnceForAllBands) {
  constexpr uint64_t kDecoded = 2048ull * 2048 * wmf::cost::kBitmapPixel;
  wmf::WorkBudget nowhere, somewhere;
  EXPECT_FALSE(platform::PlayMetafile(OneBitmap(2048, 0), 96, nowhere).isNull());
  EXPECT_LT(nowhere.spent(), kDecoded) << "a bitmap with an empty destination was decoded";
  const QImage drawn = platform::PlayMetafile(OneBitmap(2048, 50), 96, somewhere);
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(drawn.pixelColor(120, 105), QColor(0, 0, 255));
  EXPECT_GE(somewhere.spent(), kDecoded);
  EXPECT_LT(somewhere.spent(), 2 * kDecoded) << "the bitmap was decoded more than once";
}

TEST(Budget, APictureOverItsBudgetOrNoLongerWantedIsNotLoaded) {
  WmfWriter w;
  w.setWindowExt(400, 300).createBrush(0, WmfWriter::Rgb(255, 0, 0)).selectObject(0);
  for (int i = 0; i < 100; ++i) w.rectangle(0, 0, 400, 300);
  const QByteArray data = w.eof().bytes();

  // Each rectangle fills the picture once and its outline charges its box again.
  wmf::WorkBudget enough(400 * 300 * 1000), tooLittle(400 * 300 * 50);
  EXPECT_FALSE(platform::PlayMetafile(data, 96, enough).isNull());
  EXPECT_TRUE(platform::PlayMetafile(data, 96, tooLittle).isNull());

  std::stop_source stop;
  stop.request_stop();
  EXPECT_TRUE(platform::PlayMetafile(data, 96, Qt::transparent, {}, stop.get_token()).isNull());
  EXPECT_FALSE(platform::PlayMetafile(data, 96, Qt::transparent, {}, std::stop_source().get_token()).isNull());
}

}  // namespace
