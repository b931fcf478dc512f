// The saver with pictures whose few bytes ask for endless work or memory:
// whatever the file, a key ends the saver at once, in single-picture mode and
// in all-files mode at one picture a millisecond. How fast is the saver
// benchmark's business; this allows a loaded machine a second.
#include <thread>

#include "tests/support/e2e.h"
#include "tests/support/hostile_pictures.h"

namespace {

using namespace std::chrono_literals;

constexpr e2e::Rgb kNoticePanel{224, 224, 224};

struct HostileCase {
  mural::test::HostilePicture picture;
  bool allFiles;
  friend void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.picture.name << (c.allFiles ? ", all files" : ", single picture");
  }
};

std::string CaseName(const testing::TestParamInfo<HostileCase>& info) {
  std::string name = info.param.picture.name + (info.param.allFiles ? "_all_files" : "_single");
  for (char& c : name) if (c == '-') c = '_';
  return name;
}

std::vector<HostileCase> Cases() {
  std::vector<HostileCase> cases;
  for (const mural::test::HostilePicture& p : mural::test::HostilePictures()) {
    cases.push_back({p, false});
    cases.push_back({p, true});
  }
  return cases;
}

class HostileSaver : public e2e::Test, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSaver, AKeyEndsItAtOnce) {
  const HostileCase& c = GetParam();
  const std::string file = c.picture.name + (c.picture.metafile ? ".wmf" : ".bmp");
  e2e::WriteFile(sandbox.makeDir("pics") / file, c.picture.bytes.toStdString());
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"GFile", file},
                         {"FileType", c.picture.metafile ? "Metafile" : "Bitmap"},
                         {"ShowAll", c.allFiles ? "True" : "False"},
                         {"SwapSpeed", "1"},
                         {"PwdEnabled", "0"}});
  e2e::Process& mural = start({"/S"});
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(mural.running());
  const bool noticeSeen = display.countPixels(kNoticePanel) > 1000;
  ASSERT_TRUE(display.key("a"));
  // A picture refused has the notice up, and keys do nothing while it is;
  // the next key after it ends the saver. On a slow machine the refusal may
  // come only after the key, which then went to the desktop (the saver not
  // yet on screen): the notice must show then.
  if (!c.allFiles && (noticeSeen || !mural.waitForExit(1s))) {
    ASSERT_TRUE(noticeSeen || e2e::WaitUntil([&] { return display.countPixels(kNoticePanel) > 1000; }, 5s))
        << "the key did not end the saver, and no notice showed";
    ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kNoticePanel) == 0; }, 5s));
    ASSERT_TRUE(display.key("b"));
  }
  EXPECT_EQ(mural.waitForExit(1s), 0);
  // A key pressed while a single picture still loads reaches the desktop as
  // well, the saver not being on screen yet; one over the saver does not.
  if (c.allFiles) {
    EXPECT_TRUE(standIn.keyPresses().empty()) << "a key reached the desktop";
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, HostileSaver, testing::ValuesIn(Cases()), CaseName);

// With protection on, a key during a slow load (all-files mode at one picture
// a millisecond: a load is always under way) brings the password prompt as
// any key does; Esc there brings the saver back, loading again, and the next
// key brings the prompt again.
class SlowLoads : public e2e::Test {
 protected:
  bool promptHoldsTheKeyboard() const {
    for (const e2e::WindowInfo& w : display.windows())
      if (w.name == "Password") return !display.canGrabKeyboard();
    return false;
  }
};

TEST_F(SlowLoads, WithProtectionOnAKeyBringsThePrompt) {
  for (const mural::test::HostilePicture& p : mural::test::HostilePictures())
    if (p.name == "bitmap-onto-one-pixel") e2e::WriteFile(sandbox.makeDir("pics") / "slow.wmf", p.bytes.toStdString());
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"FileType", "Metafile"},
                         {"ShowAll", "True"},
                         {"SwapSpeed", "1"},
                         {"PwdEnabled", "-1"},
                         {"PwdCurrent", "secret"}});
  e2e::Process& mural = start({"/S"});
  for (int round = 0; round < 2; ++round) {
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(display.key("a"));
    ASSERT_TRUE(e2e::WaitUntil([&] { return promptHoldsTheKeyboard(); }, 5s)) << "no prompt, round " << round;
    ASSERT_TRUE(display.key("Escape"));
    ASSERT_TRUE(e2e::WaitUntil([&] { return !promptHoldsTheKeyboard(); }, 5s));
  }
  EXPECT_TRUE(mural.running());
  EXPECT_TRUE(standIn.keyPresses().empty()) << "a key reached the desktop";
}

// The same under a window manager: the saver bypasses it, and its loads
// do not keep a key from ending it.
TEST_F(SlowLoads, UnderAWindowManagerAKeyEndsTheSaver) {
  useWindowManager();
  for (const mural::test::HostilePicture& p : mural::test::HostilePictures())
    if (p.name == "region-clip-over-and-over") e2e::WriteFile(sandbox.makeDir("pics") / "slow.wmf", p.bytes.toStdString());
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"FileType", "Metafile"},
                         {"ShowAll", "True"},
                         {"SwapSpeed", "1"},
                         {"PwdEnabled", "0"}});
  e2e::Process& mural = start({"/S"});
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(mural.running());
  ASSERT_TRUE(display.key("a"));
  EXPECT_EQ(mural.waitForExit(1s), 0);
  EXPECT_TRUE(standIn.keyPresses().empty()) << "a key reached the desktop";
}

}  // namespace
