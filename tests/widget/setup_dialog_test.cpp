// The setup dialog on the offscreen platform: what the opening steps make of
// the settings, the summary line and when it is (not) refreshed, the type
// list, the delay, the switches with their buttons, the hints, and the way
// round with Tab.
#include "fake_clock.h"
#include "setup/frmSetup.h"
#include "setup_fixture.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

using setup_test::PressKey;

// Each test fills the global Settings record before it builds frmSetup, because the opening steps
// read it. After that the controls are worked and both the widgets and Settings are checked, since
// a change goes into the record at once and not on OK. DriveC gives every test a blank record and
// a fresh directory tree; tests that loop over cases blank the record again themselves. Most tests
// call Form_Load directly on a dialog that is not shown, while the Tab tests need real focus and
// so run ShowModal, with their key presses scheduled on a FakeClock beforehand.
class SetupDialog : public setup_test::DriveC {
 protected:
  // The usual settings of a user who has been here before.
  void UseSettings(const std::string& showAll, const std::string& fileType = "Bitmap") {
    // The directory and a.bmp exist on the fixture's drive. The overlay, sound and password
    // settings are not touched here, so they stay empty unless a test sets them.
    Settings.GFileDir = "C:\\pics";
    Settings.GFile = "a.bmp";
    Settings.FileType = fileType;
    Settings.ShowAll = showAll;
    // Inside the scroll bar's range of 1 to 5000, so opening the dialog leaves this value as it
    // is.
    Settings.SwapSpeed = "1500";
  }
};

TEST_F(SetupDialog, OpensOnTheSettings) {
  UseSettings("True");
  Settings.UseOverlay = "True";
  Settings.UseSound = "True";
  // The password switch is stored as "-1" or "0", unlike the "True" and "False" of the other
  // boxes.
  Settings.PwdEnabled = "-1";
  frmSetup dialog;
  dialog.Form_Load();

  EXPECT_EQ(dialog.Dir1.Path(), "C:\\pics");
  EXPECT_EQ(dialog.File1.Path(), "C:\\pics");
  ASSERT_EQ(dialog.List1.ListCount(), 2);
  // The list shows a longer description, while Settings.FileType holds the short word; "Bitmap"
  // has to be matched to entry 0.
  EXPECT_EQ(dialog.List1.List(0), "Bitmap Image (*.BMP)");
  EXPECT_EQ(dialog.List1.List(1), "Windows Metafile (*.WMF)");
  EXPECT_EQ(dialog.List1.ListIndex(), 0);
  EXPECT_EQ(dialog.File1.Pattern(), "*.bmp");
  EXPECT_EQ(dialog.HScroll1.Value(), 1500);
  EXPECT_EQ(dialog.Label3.Caption(), "1500");
  EXPECT_TRUE(dialog.Check3D1.Value());
  EXPECT_TRUE(dialog.HScroll1.Enabled());
  // The count is of a.bmp and b.bmp; d.bmp lies one level down in holiday and is left out. At
  // opening the sentence ends after "selected", without "for display".
  EXPECT_EQ(dialog.Label2.Caption(), "2 Bitmap files selected.");
  EXPECT_TRUE(dialog.Check3D2.Value());
  EXPECT_TRUE(dialog.cmdSetText.Enabled());
  EXPECT_TRUE(dialog.Check3D3.Value());
  EXPECT_TRUE(dialog.cmdSetSound.Enabled());
  EXPECT_TRUE(dialog.ChkPwdEnabled.Value());
  EXPECT_TRUE(dialog.cmdSetPwd.Enabled());
  EXPECT_EQ(dialog.Label1.Caption(), "");
  EXPECT_EQ(Settings.GFileDir, "C:\\pics");
}

TEST_F(SetupDialog, TheCountAtOpeningIsOfTheChosenType) {
  // Only c.wmf fits this type. A count taken before the pattern was set could not come to 1, so
  // this pins the order of the opening steps.
  UseSettings("True", "Metafile");
  frmSetup dialog;
  dialog.Form_Load();
  EXPECT_EQ(dialog.File1.Pattern(), "*.wmf");
  EXPECT_EQ(dialog.Label2.Caption(), "1 Metafile files selected.");
}

TEST_F(SetupDialog, DirectoryChangeTakesTheListsFormOfThePath) {
  UseSettings("True");
  Settings.GFileDir = "c:\\PICS\\";  // as a hand-edited file might have it
  frmSetup dialog;
  dialog.Form_Load();
  // The directory list turns the path into the spelling on disk and drops the trailing backslash.
  // Its change handler then writes that form back, so opening the dialog is enough to alter the
  // setting.
  EXPECT_EQ(Settings.GFileDir, "C:\\pics");
  // The opening itself is a directory change: the summary is then set again.
  EXPECT_EQ(dialog.Label2.Caption(), "2 Bitmap files selected.");
}

TEST_F(SetupDialog, SummaryWhileShowingAll) {
  UseSettings("True");
  frmSetup dialog;
  dialog.Form_Load();

  // A directory change turns the opening form into the long one.
  dialog.Dir1.SetPath("C:\\pics\\holiday");
  // SetPath runs the change handler by itself, so no handler is called by hand here. The directory
  // holiday contains d.bmp alone, hence the count of 1 below.
  EXPECT_EQ(Settings.GFileDir, "C:\\pics\\holiday");
  EXPECT_EQ(dialog.File1.Path(), "C:\\pics\\holiday");
  EXPECT_EQ(dialog.Label2.Caption(), "1 Bitmap files selected for display.");
  EXPECT_EQ(Settings.GFile, "a.bmp") << "a directory change keeps the file";

  // A file click changes GFile only.
  dialog.File1.SetListIndex(0);
  // The click handler is called directly after the index is set. It takes the name from the
  // selected row, so the index has to be set first.
  dialog.File1_Click();
  EXPECT_EQ(Settings.GFile, "d.bmp");
  EXPECT_EQ(dialog.Label2.Caption(), "1 Bitmap files selected for display.");

  // A type change sets the pattern and leaves the old count.
  dialog.List1.SetListIndex(1);
  EXPECT_EQ(Settings.FileType, "Metafile");
  EXPECT_EQ(dialog.File1.Pattern(), "*.wmf");
  // There is no .wmf file in holiday, so the list is now empty. The summary still speaking of one
  // Bitmap file proves that a type change does not rebuild it.
  EXPECT_EQ(dialog.File1.ListCount(), 0);
  EXPECT_EQ(dialog.Label2.Caption(), "1 Bitmap files selected for display.");
  EXPECT_EQ(Settings.GFile, "d.bmp");

  // Clearing the box: the file form, the delay off.
  dialog.Check3D1.Press();
  EXPECT_EQ(Settings.ShowAll, "False");
  EXPECT_FALSE(dialog.HScroll1.Enabled());
  // The name comes from Settings.GFile and not from the list, which is empty at this point because
  // of the Metafile pattern.
  EXPECT_EQ(dialog.Label2.Caption(), "d.bmp selected for display.");
}

TEST_F(SetupDialog, SummaryWhileShowingOneFile) {
  UseSettings("False");
  frmSetup dialog;
  dialog.Form_Load();
  EXPECT_FALSE(dialog.Check3D1.Value());
  EXPECT_FALSE(dialog.HScroll1.Enabled());
  EXPECT_EQ(dialog.Label2.Caption(), "a.bmp selected for display.");

  dialog.Dir1.SetPath("C:\\pics\\holiday");
  // There is no a.bmp in holiday, yet the line goes on naming it: in this form the text depends on
  // GFile, and a directory change leaves GFile alone.
  EXPECT_EQ(dialog.Label2.Caption(), "a.bmp selected for display.");
  EXPECT_EQ(Settings.GFile, "a.bmp");

  dialog.File1.SetListIndex(0);
  dialog.File1_Click();
  EXPECT_EQ(dialog.Label2.Caption(), "d.bmp selected for display.");

  dialog.Check3D1.Press();
  EXPECT_EQ(Settings.ShowAll, "True");
  EXPECT_TRUE(dialog.HScroll1.Enabled());
  // Ticking the box counts the list as it stands now, in holiday, and uses the long form of the
  // sentence. The short form belongs to the opening.
  EXPECT_EQ(dialog.Label2.Caption(), "1 Bitmap files selected for display.");
}

// A long file name keeps its place in the summary line's text, but what
// shows is shortened with an ellipsis, the end of the name and the words
// after it still readable;
// a long directory name brings up no scroll bar to hide the last row.
TEST_F(SetupDialog, LongNamesShowShortenedAndTakeNoRows) {
  // This makes 154 characters, too wide for the label but still within the 255 bytes that common
  // Linux file systems allow for a name.
  const std::string longName = std::string(150, 'n') + ".bmp";
  // The content does not matter, only the name. It ends in .bmp so that the file list, filtered
  // for Bitmap, really has the long row in it.
  Write("pics/" + longName, "x");
  std::filesystem::create_directories(root / "pics" / std::string(150, 'd'));
  UseSettings("False");
  Settings.GFile = longName;
  frmSetup dialog;
  dialog.Form_Load();
  // The dialog must be shown before the checks below. A scroll bar in a hidden window is never
  // visible, so the last check would pass whatever the lists did.
  dialog.widget()->show();

  EXPECT_EQ(dialog.Label2.Caption(), longName + " selected for display.");
  // Caption gives back the full text, while the QLabel beneath holds the shortened one, so the two
  // have to be read separately.
  auto* summary = static_cast<QLabel*>(dialog.Label2.widget());
  const QString shown = summary->text();
  EXPECT_TRUE(shown.startsWith(QChar(0x2026)) && shown.endsWith("nnn.bmp selected for display."))
      << shown.toStdString();
  // Measured in the label's own font against the room inside its frame, so the check does not
  // depend on a fixed number of characters.
  EXPECT_LE(summary->fontMetrics().horizontalAdvance(shown), summary->contentsRect().width());

  for (forms::Control* list : {static_cast<forms::Control*>(&dialog.Dir1), static_cast<forms::Control*>(&dialog.File1)})
    EXPECT_FALSE(static_cast<QAbstractScrollArea*>(list->widget())->horizontalScrollBar()->isVisible());
  dialog.widget()->hide();
}

TEST_F(SetupDialog, SummaryFromEmptySettings) {
  // First run: GFileDir is the start directory (drive C's root here).
  Settings.GFileDir = "C:\\";
  frmSetup dialog;
  dialog.Form_Load();
  // GFile is empty, so nothing stands before the blank. An empty ShowAll counts as not ticked,
  // which is why the one-file form appears.
  EXPECT_EQ(dialog.Label2.Caption(), " selected for display.");
  // Without a type the pattern lets every file through, and the root holds one, c.wav; directories
  // are not counted. The empty type name between its two blanks gives "1  files".
  dialog.Check3D1.Press();
  // No type chosen: the count of every file, then two blanks.
  EXPECT_EQ(dialog.Label2.Caption(), "1  files selected for display.");
}

TEST_F(SetupDialog, TypeList) {
  struct Case {
    const char* fileType;
    int entry;
    const char* pattern;
  };
  // The type must match exactly: a small first letter or a trailing blank selects no entry (-1)
  // and the list falls back to showing all files.
  for (const Case& c : {Case{"Bitmap", 0, "*.bmp"}, Case{"Metafile", 1, "*.wmf"}, Case{"", -1, "*.*"},
                        Case{"bitmap", -1, "*.*"}, Case{"Bitmap ", -1, "*.*"}}) {
    // The picks at the end of each pass change FileType, so every case has to start from a blank
    // record.
    Settings = SettingsRecord{};
    Settings.GFileDir = "C:\\pics";
    Settings.FileType = c.fileType;
    frmSetup dialog;
    dialog.Form_Load();
    EXPECT_EQ(dialog.List1.ListIndex(), c.entry) << c.fileType;
    EXPECT_EQ(dialog.File1.Pattern(), c.pattern) << c.fileType;
    EXPECT_EQ(Settings.FileType, c.fileType) << "unchanged until the user picks a type";

    // Going to entry 1 first makes the later pick of entry 0 a real change, even in the case that
    // opened on entry 0.
    dialog.List1.SetListIndex(1);
    EXPECT_EQ(Settings.FileType, "Metafile");
    dialog.List1.SetListIndex(0);
    EXPECT_EQ(Settings.FileType, "Bitmap");
    EXPECT_EQ(dialog.File1.Pattern(), "*.bmp");
    // These are a.bmp and b.bmp. In the cases that opened on "*.*" the list also held c.wmf and
    // notes.txt, so this shows that it was read again.
    EXPECT_EQ(dialog.File1.ListCount(), 2);
  }
}

TEST_F(SetupDialog, DelayIsClampedIntoTheScrollBarAndWrittenBack) {
  struct Case {
    const char* swapSpeed;
    int value;
    const char* stored;  // SwapSpeed after opening
  };
  // The text is read as a number and held between 1 and 5000: 9999 comes down to 5000, -20 goes up
  // to 1, and 250.5 loses its fraction. Empty or unreadable text ends at 1 as well.
  for (const Case& c : {Case{"1500", 1500, "1500"}, Case{"0100", 100, "100"}, Case{"5000", 5000, "5000"},
                        Case{"9999", 5000, "5000"}, Case{"0", 1, "1"}, Case{"", 1, "1"}, Case{"-20", 1, "1"},
                        Case{"abc", 1, "1"}, Case{"250.5", 250, "250"}, Case{"1", 1, "1"}}) {
    Settings = SettingsRecord{};
    Settings.GFileDir = "C:\\pics";
    Settings.SwapSpeed = c.swapSpeed;
    frmSetup dialog;
    dialog.Form_Load();
    EXPECT_EQ(dialog.HScroll1.Value(), c.value) << c.swapSpeed;
    // The setting is rewritten from the bar without any action by the user, so even a value in
    // range can change its spelling: "0100" becomes "100".
    EXPECT_EQ(Settings.SwapSpeed, c.stored) << c.swapSpeed;
    EXPECT_EQ(dialog.Label3.Caption(), c.stored) << c.swapSpeed;
  }
}

TEST_F(SetupDialog, DelayFollowsTheScrollBarsKeys) {
  // Show all has to be on here, because it is what enables the bar, and a disabled Qt widget
  // ignores key presses.
  UseSettings("True");
  Settings.SwapSpeed = "4980";
  frmSetup dialog;
  dialog.Form_Load();
  QWidget* bar = dialog.HScroll1.widget();
  struct Step {
    int key;
    const char* expected;
  };
  // Arrows move by 10 and pages by 50, stopping at the ends. From 4980, Right gives 4990, and Page
  // Down would give 5040 but stops at 5000. Later Page Up takes 4990 to 4940, and Left at 1 stays
  // there.
  for (const Step& s : {Step{Qt::Key_Right, "4990"}, Step{Qt::Key_PageDown, "5000"}, Step{Qt::Key_Right, "5000"},
                        Step{Qt::Key_Left, "4990"}, Step{Qt::Key_PageUp, "4940"}, Step{Qt::Key_Home, "1"},
                        Step{Qt::Key_Left, "1"}, Step{Qt::Key_End, "5000"}}) {
    PressKey(bar, s.key);
    EXPECT_EQ(Settings.SwapSpeed, s.expected) << s.key;
    EXPECT_EQ(dialog.Label3.Caption(), s.expected) << s.key;
  }
  EXPECT_EQ(dialog.HScroll1.SmallChange(), 10);
  EXPECT_EQ(dialog.HScroll1.LargeChange(), 50);
}

TEST_F(SetupDialog, MissingImageDirectoryKeepsTheDialogUsable) {
  Settings.GFileDir = "C:\\gone";
  Settings.ShowAll = "True";
  Settings.FileType = "Bitmap";
  frmSetup dialog;
  dialog.Form_Load();
  // The start directory is the process's current one, which DriveC has set to the root of its
  // drive.
  EXPECT_EQ(dialog.Dir1.Path(), "C:\\") << "the list stays on the start directory";
  EXPECT_EQ(Settings.GFileDir, "C:\\gone") << "only a directory change writes it";
  // The root contains no .bmp file, hence 0. The short form remains because the failed path caused
  // no directory change.
  EXPECT_EQ(dialog.Label2.Caption(), "0 Bitmap files selected.");

  // Open "pics" from the list, as a double-click does.
  const auto& entries = dialog.Dir1.Entries();
  const auto pics = std::find(entries.begin(), entries.end(), "C:\\pics");
  ASSERT_NE(pics, entries.end());
  // Open takes a position in Entries, not a path, so the iterator is turned into an index. Opening
  // the entry is a directory change, which brings the long form of the summary.
  dialog.Dir1.Open(static_cast<int>(pics - entries.begin()));
  EXPECT_EQ(Settings.GFileDir, "C:\\pics");
  EXPECT_EQ(dialog.Label2.Caption(), "2 Bitmap files selected for display.");
}

TEST_F(SetupDialog, SingleClickOnTheDirectoryListOnlyPointsTheFileListBack) {
  UseSettings("True");
  frmSetup dialog;
  dialog.Form_Load();
  // This moves the file list alone, putting it out of step with the directory list so that the
  // click has something to correct.
  dialog.File1.SetPath("C:\\pics\\holiday");
  dialog.Dir1.SetListIndex(0);  // the root, selected but not opened
  dialog.Dir1_Click();
  EXPECT_EQ(dialog.File1.Path(), "C:\\pics");
  EXPECT_EQ(dialog.Dir1.Path(), "C:\\pics");
  EXPECT_EQ(Settings.GFileDir, "C:\\pics");
  // Still the opening form: the file list was pointed elsewhere and back, but a single click does
  // not rebuild the summary.
  EXPECT_EQ(dialog.Label2.Caption(), "2 Bitmap files selected.");
}

TEST_F(SetupDialog, OverlayAndSoundBoxesSwitchTheirButtons) {
  struct Box {
    const char* name;
    // Pointers to members let one loop run the same checks on both boxes, each tied to its own
    // setting and its own button.
    std::string SettingsRecord::*setting;
    forms::SSCheck frmSetup::*box;
    forms::SSCommand frmSetup::*button;
  };
  for (const Box& b : {Box{"overlay", &SettingsRecord::UseOverlay, &frmSetup::Check3D2, &frmSetup::cmdSetText},
                       Box{"sound", &SettingsRecord::UseSound, &frmSetup::Check3D3, &frmSetup::cmdSetSound}}) {
    // Only the exact text "True" ticks a box; the empty text and "true" both open as off.
    for (const char* value : {"True", "False", "", "true"}) {
      Settings = SettingsRecord{};
      Settings.GFileDir = "C:\\pics";
      Settings.*b.setting = value;
      frmSetup dialog;
      dialog.Form_Load();
      const bool on = std::string(value) == "True";
      EXPECT_EQ((dialog.*b.box).Value(), on) << b.name << " " << value;
      EXPECT_EQ((dialog.*b.button).Enabled(), on) << b.name << " " << value;

      (dialog.*b.box).Press();
      // The first press replaces whatever was stored with one of the two regular words: "true"
      // opens as off, so pressing turns the box on and stores "True".
      EXPECT_EQ(Settings.*b.setting, on ? "False" : "True") << b.name << " " << value;
      EXPECT_EQ((dialog.*b.button).Enabled(), !on) << b.name << " " << value;
    }
  }
}

TEST_F(SetupDialog, PasswordButtonIsEnabledAtOpeningAndFollowsTheBoxFromItsFirstClick) {
  struct Case {
    const char* pwdEnabled;
    bool ticked;
  };
  // Only "-1" ticks this box. "True", which would tick the other boxes, leaves it clear.
  for (const Case& c : {Case{"-1", true}, Case{"0", false}, Case{"", false}, Case{"True", false}}) {
    Settings = SettingsRecord{};
    Settings.GFileDir = "C:\\pics";
    Settings.PwdEnabled = c.pwdEnabled;
    frmSetup dialog;
    dialog.Form_Load();
    EXPECT_EQ(dialog.ChkPwdEnabled.Value(), c.ticked) << c.pwdEnabled;
    // True even where the box opens clear, since Form_Load does not tie the button to the box.
    // With "0" the button starts enabled, stays so on the first press, and is disabled only by the
    // second.
    EXPECT_TRUE(dialog.cmdSetPwd.Enabled()) << c.pwdEnabled;
    EXPECT_EQ(Settings.PwdEnabled, c.pwdEnabled) << "unchanged until the box is clicked";

    dialog.ChkPwdEnabled.Press();
    EXPECT_EQ(Settings.PwdEnabled, c.ticked ? "0" : "-1") << c.pwdEnabled;
    EXPECT_EQ(dialog.cmdSetPwd.Enabled(), !c.ticked) << c.pwdEnabled;
    dialog.ChkPwdEnabled.Press();
    // After two presses the tick is back where it began, but the text need not be: "" and "True"
    // both end as "0".
    EXPECT_EQ(Settings.PwdEnabled, c.ticked ? "-1" : "0") << c.pwdEnabled;
    EXPECT_EQ(dialog.cmdSetPwd.Enabled(), c.ticked) << c.pwdEnabled;
  }
}

TEST_F(SetupDialog, HintLine) {
  Settings.GFileDir = "C:\\pics";
  frmSetup dialog;
  dialog.Form_Load();
  struct Hint {
    forms::Control* control;
    const char* text;
  };
  const Hint hints[] = {
      {&dialog.List1, "Select image type to display."},
      {&dialog.Dir1, "Select image directory."},
      {&dialog.File1,
       "Shows available files of the selected type.  Click here to select graphic to be displayed.  "
       "If \"Show all\" is checked, all files will be displayed in sequence."},
      {&dialog.Check3D1, "Select to display all files of the selected type in the current directory."},
      {&dialog.Panel3D10,
       "Sets the speed (in milliseconds of delay) to switch between graphics when \"Show all files\" box is checked."},
      {&dialog.Check3D2, "Enables/Disables text overlay."},
      {&dialog.cmdSetText, "Sets the overlay message and display settings."},
      {&dialog.ChkPwdEnabled, "Enables/Disables password protection."},
      {&dialog.cmdSetPwd, "Set/change the screensaver password."},
      {&dialog.cmdShow, "Test screensaver."},
      {&dialog.Command3D1, "Save settings and exit."},
      {&dialog.Command3D3, "Exit without saving changes."},
      {&dialog.Panel3D3, "MURAL - VANTOR"},
      {&dialog, ""},
  };
  // These controls have no handler at all, so moving over them leaves the last hint standing. The
  // dialog itself is different: its empty hint clears the line.
  forms::Control* silent[] = {&dialog.Panel3D11, &dialog.Check3D3, &dialog.cmdSetSound, &dialog.Panel3D4,
                              &dialog.Panel3D2,  &dialog.Panel3D1, &dialog.Panel3D5,    &dialog.HScroll1,
                              &dialog.Label2,    &dialog.Label3,   &dialog.Panel3D9,    &dialog.Label1};
  for (const Hint& h : hints) {
    // Without this filler the dialog's empty hint could not be told from a line that was never
    // written.
    dialog.Label1.SetCaption("before");
    // ASSERT and not EXPECT, so that the test ends here before an unset handler is called on the
    // next line.
    ASSERT_TRUE(h.control->MouseMove) << h.text;
    h.control->MouseMove(0, 0, 100, 100);
    EXPECT_EQ(dialog.Label1.Caption(), h.text);
  }
  for (forms::Control* c : silent) EXPECT_FALSE(c->MouseMove) << "a control outside the hint table has a hint";

  // Over a list's contents, where the pointer really is when it is over a list.
  for (const Hint& h : {hints[0], hints[1], hints[2]}) {
    dialog.Label1.SetCaption("before");
    // Qt delivers mouse events over a scroll area to its viewport, a child widget, so the hint has
    // to be passed on from there to the control.
    QWidget* viewport = static_cast<QAbstractScrollArea*>(h.control->widget())->viewport();
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the label can be checked straight away without
    // running an event loop.
    QApplication::sendEvent(viewport, &move);
    EXPECT_EQ(dialog.Label1.Caption(), h.text);
  }
}

TEST_F(SetupDialog, TabGoesRoundFromCancelInTheGivenOrder) {
  UseSettings("True");
  // With these two, Show all, and the password button that opens enabled, none of the fourteen
  // controls is disabled and Tab can stop at each of them.
  Settings.UseOverlay = "True";
  Settings.UseSound = "True";
  testing_support::FakeClock clock;
  frmSetup dialog;
  std::vector<forms::Control*> forward;
  std::vector<forms::Control*> backward;
  // The order matters: it begins with the control that has the focus at opening, and both expected
  // sequences below are made from it.
  const std::vector<forms::Control*> controls = {
      &dialog.Command3D3, &dialog.cmdSetPwd, &dialog.ChkPwdEnabled, &dialog.cmdShow,  &dialog.Command3D1,
      &dialog.Dir1,       &dialog.File1,     &dialog.List1,         &dialog.Check3D1, &dialog.HScroll1,
      &dialog.Check3D2,   &dialog.cmdSetText, &dialog.Check3D3,     &dialog.cmdSetSound};
  // A null result stands for focus outside the list. It is recorded like any other stop and makes
  // the comparison fail.
  auto focused = [&]() -> forms::Control* {
    for (forms::Control* c : controls)
      if (c->HasFocus()) return c;
    return nullptr;
  };
  // ShowModal does not return until the dialog closes, so the key presses have to be scheduled
  // before it is called.
  clock.At(0, [&] {
    forward.push_back(focused());
    for (size_t i = 0; i < controls.size(); ++i) {
      // The focused widget is asked for anew each time, because every press moves the focus on.
      PressKey(QApplication::focusWidget(), Qt::Key_Tab);
      forward.push_back(focused());
    }
    for (size_t i = 0; i < controls.size(); ++i) {
      PressKey(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      backward.push_back(focused());
    }
    dialog.Command3D1.Press();  // OK closes the dialog
  });
  dialog.ShowModal();
  EXPECT_FALSE(dialog.IsLoaded());

  std::vector<forms::Control*> expected = controls;
  // The forward run notes the starting control and then fourteen presses, so it has fifteen
  // entries and ends where it began. The backward run notes only the presses, which is exactly the
  // list reversed.
  expected.push_back(controls.front());
  EXPECT_EQ(forward, expected);
  std::vector<forms::Control*> reversed(controls.rbegin(), controls.rend());
  EXPECT_EQ(backward, reversed);
}

TEST_F(SetupDialog, TabPassesOverWhatIsDisabled) {
  UseSettings("False");  // the delay is off, and so are both sub-dialog buttons
  testing_support::FakeClock clock;
  frmSetup dialog;
  std::vector<bool> stops;
  clock.At(0, [&] {
    // Going back from Cancel, the first press skips the sound button, the second the overlay
    // button and the third the scroll bar, so each one lands on a check box.
    PressKey(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    stops.push_back(dialog.Check3D3.HasFocus());
    PressKey(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    stops.push_back(dialog.Check3D2.HasFocus());
    PressKey(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    stops.push_back(dialog.Check3D1.HasFocus());
    // Closes the dialog, which lets ShowModal return.
    dialog.Unload();
  });
  dialog.ShowModal();
  EXPECT_EQ(stops, (std::vector<bool>{true, true, true}));
}

}  // namespace
