// The sound file dialog on the offscreen platform: the path line in its
// forms, SoundPath and SoundName as the lists change, and a directory the
// list cannot take.
#include "fake_clock.h"
#include "setup/frmSound.h"
#include "setup_fixture.h"

#include <algorithm>

namespace {

// Follows SoundPath and SoundName through the sound dialog: a directory change writes the first, a
// file click the second, and the path line is rebuilt each time. Tests set both before Form_Load,
// then use Open and Click to act on the lists by name, as a user would. The focus test goes
// through ShowModal and a FakeClock instead.
class SoundDialog : public setup_test::DriveC {
 protected:
  // Finds the row by its exact name, selects it and then runs the click handler, which needs the
  // selection to be there already.
  static void Click(frmSound& dialog, const std::string& name) {
    for (int i = 0; i < dialog.File1.ListCount(); ++i) {
      if (dialog.File1.List(i) == name) {
        dialog.File1.SetListIndex(i);
        dialog.File1_Click();
        return;
      }
    }
    // Records a failure without stopping the caller, whose later checks still run.
    ADD_FAILURE() << name << " is not listed";
  }
  static void Open(frmSound& dialog, const std::string& path) {
    const auto& entries = dialog.Dir1.Entries();
    const auto at = std::find(entries.begin(), entries.end(), path);
    // Entries holds full paths. A failed ASSERT leaves only this helper, not the test that called
    // it.
    ASSERT_NE(at, entries.end()) << path;
    dialog.Dir1.Open(static_cast<int>(at - entries.begin()));
  }
};

TEST_F(SoundDialog, OpensOnTheSoundDirectoryWithWaveFilesOnly) {
  Settings.SoundPath = "C:\\sounds";
  Settings.SoundName = "bell.wav";
  frmSound dialog;
  dialog.Form_Load();
  EXPECT_EQ(dialog.Dir1.Path(), "C:\\sounds");
  EXPECT_EQ(dialog.File1.Path(), "C:\\sounds");
  EXPECT_EQ(dialog.File1.Pattern(), "*.wav");
  std::vector<std::string> names;
  // The pattern keeps out readme.txt, and the subdirectory more is no file, so three names are
  // left.
  for (int i = 0; i < dialog.File1.ListCount(); ++i) names.push_back(dialog.File1.List(i));
  // Hidden files are listed too; the pattern ignores letter case.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.wav", "bell.wav", "chime.WAV"}));
  EXPECT_EQ(dialog.Label2.Caption(), " C:\\sounds\\bell.wav");
}

TEST_F(SoundDialog, PathLine) {
  struct Case {
    const char *path, *name, *line;
  };
  // The line is a blank, the path, a backslash and the name. The root already ends in a backslash,
  // so "C:\" with c.wav shows two. The text comes from Settings, so a missing directory appears
  // too.
  for (const Case& c : {Case{"C:\\sounds", "", " C:\\sounds\\"}, Case{"C:\\", "c.wav", " C:\\\\c.wav"},
                        Case{"", "", " \\"}, Case{"C:\\gone", "bell.wav", " C:\\gone\\bell.wav"}}) {
    Settings.SoundPath = c.path;
    Settings.SoundName = c.name;
    frmSound dialog;
    dialog.Form_Load();
    EXPECT_EQ(dialog.Label2.Caption(), c.line) << c.path;
    EXPECT_EQ(Settings.SoundPath, c.path) << "only a directory change writes it";
  }
}

TEST_F(SoundDialog, DirectoryChangeKeepsTheEarlierFileName) {
  Settings.SoundPath = "C:\\sounds";
  Settings.SoundName = "bell.wav";
  frmSound dialog;
  dialog.Form_Load();

  Open(dialog, "C:\\sounds\\more");
  EXPECT_EQ(Settings.SoundPath, "C:\\sounds\\more");
  EXPECT_EQ(Settings.SoundName, "bell.wav");
  EXPECT_EQ(dialog.File1.Path(), "C:\\sounds\\more");
  // The line drops the name after a directory change although SoundName still holds bell.wav, so
  // here it does not show the whole stored state.
  EXPECT_EQ(dialog.Label2.Caption(), " C:\\sounds\\more\\");

  Click(dialog, "gong.wav");
  EXPECT_EQ(Settings.SoundName, "gong.wav");
  EXPECT_EQ(Settings.SoundPath, "C:\\sounds\\more");
  EXPECT_EQ(dialog.Label2.Caption(), " C:\\sounds\\more\\gong.wav");

  // Up to the root: the line shows the root's own backslash and one more.
  Open(dialog, "C:\\");
  EXPECT_EQ(Settings.SoundPath, "C:\\");
  EXPECT_EQ(dialog.Label2.Caption(), " C:\\\\");
  Click(dialog, "c.wav");
  EXPECT_EQ(dialog.Label2.Caption(), " C:\\\\c.wav");

  dialog.cmdOK.Press();
  EXPECT_EQ(Settings.SoundPath, "C:\\");
  EXPECT_EQ(Settings.SoundName, "c.wav");
}

TEST_F(SoundDialog, MissingDirectoryLeavesTheListUsable) {
  Settings.SoundPath = "C:\\gone";
  Settings.SoundName = "bell.wav";
  frmSound dialog;
  dialog.Form_Load();
  EXPECT_EQ(dialog.Dir1.Path(), "C:\\");
  // Works because the list fell back to the root, where sounds is one of the entries.
  Open(dialog, "C:\\sounds");
  EXPECT_EQ(Settings.SoundPath, "C:\\sounds");
  EXPECT_EQ(dialog.Label2.Caption(), " C:\\sounds\\");
}

TEST_F(SoundDialog, FocusStartsOnOkAndGoesToTheLists) {
  Settings.SoundPath = "C:\\sounds";
  testing_support::FakeClock clock;
  frmSound dialog;
  std::vector<bool> stops;
  // Three controls form the whole round: two presses of Tab go from OK to the directories and the
  // files, and a third returns to OK, where Space presses the button and ends ShowModal.
  clock.At(0, [&] {
    stops.push_back(dialog.cmdOK.HasFocus());
    setup_test::PressKey(QApplication::focusWidget(), Qt::Key_Tab);
    stops.push_back(dialog.Dir1.HasFocus());
    setup_test::PressKey(QApplication::focusWidget(), Qt::Key_Tab);
    stops.push_back(dialog.File1.HasFocus());
    setup_test::PressKey(QApplication::focusWidget(), Qt::Key_Tab);
    stops.push_back(dialog.cmdOK.HasFocus());
    setup_test::PressKey(QApplication::focusWidget(), Qt::Key_Space);
  });
  dialog.ShowModal();
  EXPECT_FALSE(dialog.IsLoaded()) << "Space on OK closes the dialog";
  EXPECT_EQ(stops, (std::vector<bool>{true, true, true, true}));
}

}  // namespace
