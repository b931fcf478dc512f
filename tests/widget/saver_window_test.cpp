// The saver window on the offscreen screen, its time driven by the fake
// clock: what it shows when, how its settings are applied, when input ends it,
// and the missing-image notice it falls back to.
#include "platform/display/screen.h"
#include "platform/forms/window.h"
#include "platform/settings/paths.h"
#include "platform/sound/player.h"
#include "saver/frmShow.h"
#include "startup/conversions.h"
#include "startup/helpers.h"
#include "startup/settings.h"
#include "tests/support/e2e.h"
#include "tests/support/fake_clock.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/toolkit.h"
#include "tests/support/wmf_writer.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A short PCM wave: a tenth of a second of 8-bit mono at 8000 frames/s.
std::string TinyWave() {
  const std::string samples(800, '\x90');
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  return "RIFF" + u32(36 + samples.size()) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
         u32(8000) + u16(1) + u16(8) + "data" + u32(samples.size()) + samples;
}

// The notice, when it is on screen.
QWidget* VisibleNotice() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == "File Error") return w;
  return nullptr;
}

void SendMouse(QWidget* target, QEvent::Type type, int x, int y) {
  const QPointF local(x, y);
  QMouseEvent event(type, local, target->mapToGlobal(local),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

void SendKey(QWidget* target, int key = Qt::Key_A) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, "a");
  QApplication::sendEvent(target, &event);
}

// A key press where the toolkit delivers it: to the focused control of the
// window, or to the window itself when nothing in it has the focus.
void PressKey(frmShow& w) {
  QWidget* focus = QApplication::focusWidget();
  SendKey(focus && focus->window() == w.widget() ? focus : w.widget());
}

class SaverWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureApplication();
    // Every sound goes to a file, played as fast as the driver can.
    platform::sound::ShutDownAudio();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir_ / "played.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    fs::create_directories(pics_);
    Settings = {};
    Settings.GFileDir = Win(pics_);
    Settings.FileType = "Bitmap";
    Settings.ShowAll = "False";
    LastX = LastY = 0;
    InDelay = false;
    FirstMove = false;
    FileIndex = 0;
    CurrentFile.clear();
  }
  void TearDown() override {
    platform::sound::ShutDownAudio();
    fs::remove_all(dir_);
  }

  static std::string Win(const fs::path& host) { return platform::WinPath(host.string()).value(); }
  void Bmp(const std::string& name, int width, int height, e2e::Rgb colour = {255, 0, 0}) const {
    e2e::WriteFile(pics_ / name, e2e::BmpBytes(width, height, colour));
  }
  // The disk driver writes a fresh file each time a sound opens the device:
  // true when one did since the last look.
  bool SoundPlayedSinceLastLook() const {
    std::error_code ec;
    return fs::remove(dir_ / "played.raw", ec);
  }
  void UseTheSound() {
    e2e::WriteFile(pics_ / "ding.wav", TinyWave());
    Settings.UseSound = "True";
    Settings.SoundPath = Win(pics_);
    Settings.SoundName = "ding.wav";
  }

  // Shows the window; `script` runs inside its modal loop (times from now, by
  // the fake clock). A key press at `endMs` ends a window still up then.
  // Steps still scheduled when the window has closed never run.
  void Run(frmShow& w, const std::vector<std::pair<double, std::function<void()>>>& script,
           double endMs = 20000) {
    const int showing = ++showings_;
    for (const auto& [ms, action] : script)
      clock.At(ms, [this, showing, action] {
        if (showings_ == showing) action();
      });
    clock.At(endMs, [this, showing, &w] {
      if (showings_ == showing && w.IsLoaded()) w.Form_KeyDown('A', 0);
    });
    // A fresh start: a key that ended the last showing left (-1, -1) behind,
    // and a key at the same "position" would be no change.
    LastX = LastY = 0;
    w.ShowModal();
    ++showings_;
  }

  testing_support::FakeClock clock;
  const fs::path dir_ = fs::temp_directory_path() / ("mural-saver-" + std::to_string(getpid()));
  const fs::path pics_ = dir_ / "pics";
  const double tpp = platform::TwipsPerPixel();
  int showings_ = 0;
};

// --- what is shown, and when --------------------------------------------------

TEST_F(SaverWindow, AllFilesShowsEachFileOnItsTickAndRestsOnTheResetTick) {
  Bmp("a.bmp", 10, 8);
  Bmp("b.bmp", 20, 8);
  Bmp("c.bmp", 30, 8);
  Bmp("skip.wmf", 40, 8);  // not of the chosen type
  Settings.ShowAll = "True";
  Settings.SwapSpeed = "1000";
  frmShow w;
  struct Seen {
    std::string file;
    int width;
    int index;
  };
  std::vector<Seen> seen;
  std::vector<std::pair<double, std::function<void()>>> script;
  for (int s = 0; s < 7; ++s)
    script.push_back({500 + 1000.0 * s, [&] { seen.push_back({CurrentFile, w.Picture1.Width(), FileIndex}); }});
  Run(w, script);

  const int px = static_cast<int>(tpp);
  const std::vector<std::string> files = {"", "a.bmp", "b.bmp", "c.bmp", "c.bmp", "a.bmp", "b.bmp"};
  const std::vector<int> widths = {2955, 10 * px, 20 * px, 30 * px, 30 * px, 10 * px, 20 * px};
  const std::vector<int> indices = {0, 1, 2, 3, 0, 1, 2};
  ASSERT_EQ(seen.size(), 7u);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].file, files[i]) << "at " << 500 + 1000 * i << " ms";
    EXPECT_NEAR(seen[i].width, widths[i], tpp) << "at " << 500 + 1000 * i << " ms";
    EXPECT_EQ(seen[i].index, indices[i]) << "at " << 500 + 1000 * i << " ms";
  }
}

TEST_F(SaverWindow, SwapSpeedSetsThePictureTimerOrLeavesItAlone) {
  struct Case {
    const char* swapSpeed;
    int interval;  // 0: the timer never ticks
  } cases[] = {{"", 0}, {"0", 0}, {"fast", 0}, {"70000", 2000}, {"-1", 2000},
               {"1500abc", 1500}, {" 1000.5", 1000}, {"1e30", 2000}};
  Bmp("a.bmp", 10, 8);
  Settings.ShowAll = "True";
  for (const Case& c : cases) {
    Settings.SwapSpeed = c.swapSpeed;
    CurrentFile.clear();
    frmShow w;
    bool shownEarly = true, shownAfterFiveSeconds = false;
    const double first = c.interval == 0 ? 5000 : c.interval;
    Run(w, {{first - 5, [&] { shownEarly = w.Picture1.HasPicture(); }},
            {5005, [&] { shownAfterFiveSeconds = w.Picture1.HasPicture(); }}},
        5010);
    EXPECT_EQ(w.Timer2.Interval(), c.interval) << '"' << c.swapSpeed << '"';
    EXPECT_TRUE(w.Timer2.Enabled()) << '"' << c.swapSpeed << '"';
    EXPECT_FALSE(shownEarly) << '"' << c.swapSpeed << '"';
    EXPECT_EQ(shownAfterFiveSeconds, c.interval != 0) << '"' << c.swapSpeed << '"';
  }
}

TEST_F(SaverWindow, AListedFileThatIsNoPictureShowsBlackForItsTickAndTheSequenceGoesOn) {
  Bmp("a.bmp", 10, 8);
  e2e::WriteFile(pics_ / "b.bmp", "not a bitmap at all");
  Bmp("c.bmp", 30, 8);
  Settings.ShowAll = "True";
  Settings.SwapSpeed = "1000";
  Settings.UseOverlay = "True";
  UseTheSound();
  frmShow w;
  std::vector<bool> picture, text, played;
  bool noticeSeen = false;
  std::vector<std::pair<double, std::function<void()>>> script;
  for (int s = 1; s <= 3; ++s) {
    script.push_back({500 + 1000.0 * s, [&] {
                        picture.push_back(w.Picture1.HasPicture());
                        text.push_back(w.Label1.Visible());
                        played.push_back(SoundPlayedSinceLastLook());
                      }});
  }
  script.push_back({2000.5, [&] { noticeSeen = VisibleNotice() != nullptr; }});
  Run(w, script, 3600);
  EXPECT_EQ(picture, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(text, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(played, (std::vector<bool>{true, false, true})) << "a sound for the file that is no picture";
  EXPECT_FALSE(noticeSeen);
  EXPECT_EQ(CurrentFile, "c.bmp");
}

TEST_F(SaverWindow, SinglePictureIsCentredThenTheSoundPlaysBeforeTheWindowAppears) {
  Bmp("wide.bmp", 101, 51);
  Settings.GFile = "wide.bmp";
  UseTheSound();
  frmShow w;
  // The sound is over by the time the window's loop first runs: it played
  // in the load handler, before the window appeared.
  bool visible = false;
  bool playedWhenShown = false;
  Run(w, {{5, [&] {
             visible = w.Visible();
             playedWhenShown = SoundPlayedSinceLastLook();
           }}});
  EXPECT_TRUE(visible);
  EXPECT_TRUE(playedWhenShown);
  EXPECT_TRUE(w.Picture1.HasPicture());
  EXPECT_NEAR(w.Picture1.Width(), 101 * tpp, 0.5);
  EXPECT_NEAR(w.Picture1.Left(), HalfOf(platform::ScreenWidthTwips()) - HalfOf(w.Picture1.Width()), tpp / 2);
  EXPECT_NEAR(w.Picture1.Top(), HalfOf(platform::ScreenHeightTwips()) - HalfOf(w.Picture1.Height()), tpp / 2);
  EXPECT_FALSE(w.Label1.Visible()) << "the overlay is off";
  EXPECT_FALSE(w.Timer2.Enabled());
  EXPECT_EQ(w.Timer1.Interval(), 250);
}

// The picture is read while the toolkit starts; the window shows what was
// read only if the file is still the same when it loads.
TEST_F(SaverWindow, APictureReadAheadIsShownOnlyIfItsFileIsUnchanged) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    int width;  // 0: the notice instead
  } cases[] = {
      {"unchanged", [] {}, 101},
      {"rewritten", [&] { Bmp("pic.bmp", 60, 40, {0, 0, 255}); }, 60},
      {"deleted", [&] { fs::remove(pics_ / "pic.bmp"); }, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    Bmp("pic.bmp", 101, 51);
    Settings.GFile = "pic.bmp";
    frmShow::ReadPictureAhead();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // read by now
    c.meanwhile();
    frmShow w;
    bool notice = false;
    Run(w, {{100, [&] { notice = VisibleNotice() != nullptr; }}}, 3000);
    EXPECT_EQ(w.Picture1.HasPicture(), c.width > 0) << c.name;
    if (c.width > 0) {
      EXPECT_NEAR(w.Picture1.Width(), c.width * tpp, 0.5) << c.name;
    }
    EXPECT_EQ(notice, c.width == 0) << c.name;
  }
}

// A metafile draws with the toolkit's fonts, so it is not read ahead: the
// load proper draws it.
TEST_F(SaverWindow, AMetafileIsLeftToTheLoadProper) {
  mural::test::WmfWriter drawing;
  drawing.createBrush(0, mural::test::WmfWriter::Rgb(255, 0, 0)).selectObject(0).rectangle(0, 0, 1440, 720);
  e2e::WriteFile(pics_ / "pic.wmf", drawing.eof().placeable(QRect(0, 0, 1440, 720), 1440).toStdString());
  Settings.GFile = "pic.wmf";
  Settings.FileType = "Metafile";
  frmShow::ReadPictureAhead();
  frmShow w;
  Run(w, {}, 1000);
  EXPECT_TRUE(w.Picture1.HasPicture());
  EXPECT_GT(w.Picture1.Width(), 0);
}

TEST_F(SaverWindow, FileTypeChoosesTheListPattern) {
  for (auto [type, pattern] : {std::pair{"Bitmap", "*.bmp"}, {"Metafile", "*.wmf"}, {"bitmap", "*.*"}, {"", "*.*"}}) {
    Settings.FileType = type;
    Settings.ShowAll = "True";
    Settings.SwapSpeed = "0";
    frmShow w;
    Run(w, {}, 10);
    EXPECT_EQ(w.File1.Pattern(), pattern) << type;
  }
}

// --- the overlay ---------------------------------------------------------------

TEST_F(SaverWindow, OverlayIsCentredOnThePictureAndCutOffByIt) {
  Bmp("narrow.bmp", 100, 20, {0, 0, 0});  // 1500 twips: narrower than the label's 2400
  Settings.GFile = "narrow.bmp";
  Settings.UseOverlay = "True";
  Settings.OverlayText = "ONE\nOVERLAY\nTWO";
  Settings.OverlayColor = std::to_string(forms::RGB(0, 255, 0));
  frmShow w;
  QImage shown;
  Run(w, {{5, [&] { shown = w.Picture1.widget()->grab().toImage(); }}});

  ASSERT_TRUE(w.Label1.Visible());
  EXPECT_EQ(w.Label1.Width(), 2400);
  EXPECT_GT(w.Label1.Height(), w.Picture1.Height()) << "three lines are taller than the picture";
  EXPECT_NEAR(w.Label1.Left(), HalfOf(w.Picture1.Width() - 2400), tpp / 2);
  EXPECT_LT(w.Label1.Left(), 0);
  EXPECT_NEAR(w.Label1.Top(), HalfOf(w.Picture1.Height() - w.Label1.Height()), tpp / 2);
  EXPECT_LT(w.Label1.Top(), 0);

  // "OVERLAY" is wider than the picture: the picture shows it from edge to
  // edge, and nothing of it outside.
  ASSERT_EQ(shown.width(), 100);
  auto greenIn = [&](int x0, int x1) {
    for (int x = x0; x <= x1; ++x)
      for (int y = 0; y < shown.height(); ++y)
        if (qGreen(shown.pixel(x, y)) > 128) return true;
    return false;
  };
  EXPECT_TRUE(greenIn(0, 2)) << "the text is not cut at the left edge";
  EXPECT_TRUE(greenIn(97, 99)) << "the text is not cut at the right edge";
}

TEST_F(SaverWindow, OverlaySettingsThatCannotBeAppliedLeaveTheDesignValues) {
  Bmp("a.bmp", 200, 100);
  Settings.GFile = "a.bmp";
  Settings.UseOverlay = "True";
  Settings.OverlayText = "Hello";
  Settings.OverlayFont = "No Such Font Anywhere";
  Settings.OverlayTextSize = "big";
  Settings.OverlayColor = "-5";
  {
    frmShow w;
    const std::string designFont = w.Label1.FontName();
    Run(w, {}, 10);
    EXPECT_EQ(w.Label1.Caption(), "Hello");
    EXPECT_EQ(w.Label1.FontName(), designFont);
    EXPECT_DOUBLE_EQ(w.Label1.FontSize(), 24);
    EXPECT_EQ(w.Label1.ForeColor(), forms::RGB(0, 255, 255));
    EXPECT_TRUE(w.Label1.Visible());
  }
  Settings.OverlayTextSize = "36";
  Settings.OverlayColor = "255";
  {
    frmShow w;
    Run(w, {}, 10);
    EXPECT_DOUBLE_EQ(w.Label1.FontSize(), 36);
    EXPECT_EQ(w.Label1.ForeColor(), forms::RGB(255, 0, 0));
  }
}

TEST_F(SaverWindow, OverlayAndSoundAreOnOnlyForTheExactWordTrue) {
  Bmp("a.bmp", 200, 100);
  Settings.GFile = "a.bmp";
  Settings.OverlayText = "Hello";
  UseTheSound();
  for (const char* use : {"true", "TRUE", "True ", "-1"}) {
    Settings.UseOverlay = use;
    Settings.UseSound = use;
    frmShow w;
    Run(w, {}, 10);
    EXPECT_FALSE(w.Label1.Visible()) << use;
    EXPECT_EQ(w.Label1.Caption(), "TEXT OVERLAY") << use;
    EXPECT_FALSE(SoundPlayedSinceLastLook()) << use;
  }
}

// --- the missing-image notice ---------------------------------------------------

TEST_F(SaverWindow, AMissingPictureShowsTheNoticeForTwoSecondsWhatEverTheInputThenBlack) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"missing file", [&] { Settings.GFile = "gone.bmp"; }},
      {"not a picture", [&] {
         e2e::WriteFile(pics_ / "junk.bmp", "BM but nothing else");
         Settings.GFile = "junk.bmp";
       }},
      {"no file chosen", [&] { Settings.GFile = ""; }},
      {"all files, no directory", [&] {
         Settings.ShowAll = "True";
         Settings.SwapSpeed = "0";
         Settings.GFileDir = "";
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.arrange();
    Settings.UseOverlay = "True";
    UseTheSound();
    frmShow w;
    bool upEarly = false, upLate = false, gone = false, saverHidden = false;
    Run(w, {{100, [&] { upEarly = VisibleNotice() != nullptr; }},
            {500, [&] {
               if (QWidget* notice = VisibleNotice()) {
                 SendKey(QApplication::focusWidget() ? QApplication::focusWidget() : notice);
                 SendMouse(notice, QEvent::MouseMove, 5, 5);
                 SendMouse(notice, QEvent::MouseButtonPress, 9, 9);
               }
             }},
            {1990, [&] {
               upLate = VisibleNotice() != nullptr;
               saverHidden = !w.Visible();
             }},
            {2030, [&] { gone = VisibleNotice() == nullptr && w.Visible(); }}},
        3000);
    EXPECT_TRUE(upEarly) << c.name;
    EXPECT_TRUE(upLate) << c.name << ": input or time closed the notice early";
    EXPECT_TRUE(saverHidden) << c.name << ": the saver appeared before the notice closed";
    EXPECT_TRUE(gone) << c.name;
    EXPECT_FALSE(w.Picture1.HasPicture()) << c.name;
    EXPECT_FALSE(w.Label1.Visible()) << c.name;
    EXPECT_FALSE(SoundPlayedSinceLastLook()) << c.name << ": a sound played";
    EXPECT_EQ(w.Timer2.Enabled(), Settings.ShowAll == "True") << c.name;
    TearDown();
  }
}

// --- input ---------------------------------------------------------------------

// What the activity test did with a script of input events.
struct InputCase {
  const char* name;
  // (ms, what to do to the window)
  std::vector<std::pair<double, std::function<void(frmShow&)>>> input;
  double closedBy;     // the window must be gone by then...
  double stillUpAt;    // ...and still up at this time (0: not checked)
};

void MoveOnWindow(frmShow& w, int x, int y) { SendMouse(w.widget(), QEvent::MouseMove, x, y); }

TEST_F(SaverWindow, KeysCloseAtOnceAndTheFirstChangeOfPositionIsForgivenForOneSecond) {
  const InputCase cases[] = {
      {"key press first", {{100, [](frmShow& w) { PressKey(w); }}}, 105, 95},
      {"key on the picture", {{100, [](frmShow& w) { w.Picture1_KeyDown(' ', 0); }}}, 105, 95},
      {"move, then a move after the second",
       {{100, [](frmShow& w) { MoveOnWindow(w, 10, 10); }}, {1150, [](frmShow& w) { MoveOnWindow(w, 20, 20); }}},
       1155, 1145},
      {"move, a move during the second, then another",
       {{100, [](frmShow& w) { MoveOnWindow(w, 10, 10); }},
        {500, [](frmShow& w) { MoveOnWindow(w, 20, 20); }},
        {700, [](frmShow& w) { MoveOnWindow(w, 30, 30); }}},
       705, 695},
      {"move, then a key during the second",
       {{100, [](frmShow& w) { MoveOnWindow(w, 10, 10); }}, {400, [](frmShow& w) { PressKey(w); }}},
       405, 395},
      {"move over the picture, then a click over the black after the second",
       {{100, [](frmShow& w) { SendMouse(w.Picture1.widget(), QEvent::MouseMove, 3, 3); }},
        {1200, [](frmShow& w) { SendMouse(w.widget(), QEvent::MouseButtonPress, 1, 1); }}},
       1205, 1195},
  };
  Bmp("a.bmp", 200, 100);
  Settings.GFile = "a.bmp";
  for (const InputCase& c : cases) {
    frmShow w;
    double closedAt = -1;
    std::vector<std::pair<double, std::function<void()>>> script;
    for (const auto& [ms, act] : c.input) script.push_back({ms, [&w, act] { act(w); }});
    // Watch for the close every 5 ms; the first look that finds it gone wins.
    for (double ms = 0; ms < 3000; ms += 5)
      script.push_back({ms + 2.5, [&, ms] {
                          if (closedAt < 0 && !w.IsLoaded()) closedAt = ms + 2.5;
                        }});
    const double start = clock.NowMs();
    Run(w, script, 3000);
    // Closed outside a wait, the window's loop ends at once.
    if (closedAt < 0) closedAt = clock.NowMs() - start;
    EXPECT_GT(closedAt, c.stillUpAt) << c.name;
    EXPECT_LT(closedAt, c.closedBy) << c.name;
  }
}

// A picture that takes long to decode (about half a second here, and refused
// in the end) loads while the window goes on handling events: a key during
// the load ends the saver at once, whether the window is on screen already
// (all-files mode) or not yet (single-picture mode), and nothing of the
// load's end follows: no picture, no sound, no notice.
TEST_F(SaverWindow, AKeyDuringASlowLoadEndsTheSaverAndTheLoadIsGivenUp) {
  for (const mural::test::HostilePicture& p : mural::test::HostilePictures())
    if (p.name == "bitmap-onto-one-pixel") e2e::WriteFile(pics_ / "slow.wmf", p.bytes.toStdString());
  Settings.FileType = "Metafile";
  Settings.GFile = "slow.wmf";
  Settings.SwapSpeed = "100";
  UseTheSound();
  for (const char* showAll : {"True", "False"}) {
    Settings.ShowAll = showAll;
    SoundPlayedSinceLastLook();
    frmShow w;
    bool pressedDuringTheLoad = false;
    // Fake time stands still while the worker decodes; a timer of the toolkit
    // (real time) presses the key half-way.
    const auto pressLater = [&] {
      QTimer::singleShot(100, [&] {
        pressedDuringTheLoad = w.IsLoaded();
        PressKey(w);
      });
    };
    double shownAt = -1;
    if (Settings.ShowAll == "True") {
      Run(w, {{99, [&] { shownAt = clock.NowMs(); pressLater(); }}}, 5000);
    } else {
      pressLater();
      shownAt = clock.NowMs();
      Run(w, {}, 5000);
    }
    EXPECT_TRUE(pressedDuringTheLoad) << showAll;
    EXPECT_FALSE(w.IsLoaded()) << showAll;
    EXPECT_LT(clock.NowMs() - shownAt, 100) << showAll << ": the saver went on (the notice, or more ticks)";
    EXPECT_FALSE(w.Picture1.HasPicture()) << showAll;
    EXPECT_FALSE(SoundPlayedSinceLastLook()) << showAll;
  }
}

TEST_F(SaverWindow, SamePositionIsNoChangeUntilAParkRecordsTheCornerAndClicksOnThePictureAreIgnored) {
  Bmp("a.bmp", 200, 100);
  Settings.GFile = "a.bmp";
  frmShow w;
  bool firstStillPending = false, upAfterPictureClick = false, upAfterSameSpot = false;
  float recordedX = 0;
  Run(w, {{100, [&] { SendMouse(w.Picture1.widget(), QEvent::MouseButtonPress, 4, 4); }},
          {105, [&] { upAfterPictureClick = w.IsLoaded() && FirstMove && LastX != 4 * tpp; }},
          {110, [&] { w.Form_MouseDown(1, 0, 1500, 1500); }},  // the first change: forgiven
          {120, [&] { w.Form_MouseDown(1, 0, 1500, 1500); }},  // the same spot: nothing moved
          {130, [&] {
             firstStillPending = FirstMove;  // a second change would have cleared it
             recordedX = LastX;
           }},
          {1200, [&] { upAfterSameSpot = w.IsLoaded(); }},
          // Timer1 has since parked the pointer: the same spot is a change now.
          {1300, [&] { w.Form_MouseDown(1, 0, 1500, 1500); }}},
      5000);
  EXPECT_TRUE(upAfterPictureClick) << "a click over the picture was handled";
  EXPECT_TRUE(firstStillPending) << "a click at the recorded position counted as a change";
  EXPECT_EQ(recordedX, 1500);
  EXPECT_TRUE(upAfterSameSpot);
  EXPECT_FALSE(w.IsLoaded());
  EXPECT_EQ(LastX, 1500);
}

TEST_F(SaverWindow, PositionsAreRelativeToTheControlThatReportsThem) {
  Bmp("a.bmp", 200, 100);
  Settings.GFile = "a.bmp";
  frmShow w;
  float onPicture = 0, onWindow = 0;
  // The first move waits out its second from 100 ms on; the looks and the
  // second move come from inside that wait, before the first park at 250 ms.
  Run(w, {{100, [&] { SendMouse(w.Picture1.widget(), QEvent::MouseMove, 7, 0); }},
          {150, [&] { onPicture = LastX; }},
          {160, [&] { MoveOnWindow(w, 9, 0); }},
          {170, [&] { onWindow = LastX; }}},
      3000);
  EXPECT_FLOAT_EQ(onPicture, static_cast<float>(7 * tpp)) << "not relative to the picture box";
  EXPECT_FLOAT_EQ(onWindow, static_cast<float>(9 * tpp));
}

TEST_F(SaverWindow, ThePointerTimerParksTheCornerFourTimesASecond) {
  Bmp("a.bmp", 200, 100);
  Settings.GFile = "a.bmp";
  frmShow w;
  QScreen* screen = QGuiApplication::primaryScreen();
  std::vector<float> xs;
  bool inCorner = false;
  // The first park really moves the pointer, and the platform may report
  // that as the (forgiven) first movement; so after it only the pointer's
  // place is looked at, and the record is forgotten to see the next park.
  Run(w, {{240, [&] { xs.push_back(LastX); }},
          {260, [&] {
             inCorner = QCursor::pos(screen) == screen->geometry().bottomRight();
             LastX = 1;  // forget the park
           }},
          {490, [&] { xs.push_back(LastX); }},
          {510, [&] { xs.push_back(LastX); }}},
      600);
  const auto corner = static_cast<float>(platform::ScreenWidthTwips());
  EXPECT_TRUE(inCorner);
  EXPECT_EQ(xs, (std::vector<float>{0, 1, corner}));
}

}  // namespace
