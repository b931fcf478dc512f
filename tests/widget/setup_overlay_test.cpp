// The overlay text dialog on the offscreen platform: what it takes from the
// settings, the sample picture and its one message, the message field, and
// the font and colour pickers answered by the test.
#include "fake_clock.h"
#include "platform/forms/commondialog.h"
#include "setup/frmOverlay.h"
#include "setup_fixture.h"

#include <QLineEdit>

#include <QFont>

namespace {

using setup_test::Messages;

// Checks two directions of flow in the overlay dialog: Form_Load copies Settings into the message
// field, the sample label and the sample picture, and later every edit or accepted pick goes into
// Settings and the sample together. The font and colour dialogs are mostly replaced by a hook,
// which has to be installed before the button is pressed; its return value stands for OK or
// Cancel. One test leaves the hook out and works the real dialogs from a FakeClock. Message boxes
// are collected by DriveC and read through Messages().
class OverlayDialog : public setup_test::DriveC {
 protected:
  // The hooks capture local variables of their test by reference, so they must not outlive it.
  // This removes them before DriveC puts the settings back and deletes the drive.
  void TearDown() override {
    forms::SetCommonDialogHook(nullptr);
    DriveC::TearDown();
  }
  static bool Bold(const forms::Control& c) { return c.widget()->font().bold(); }
};

TEST_F(OverlayDialog, FirstUseOpensWithTheDesignLookAndNoMessage) {
  frmOverlay design;  // never loaded: the sample label as laid out
  frmOverlay dialog;
  dialog.Form_Load();
  // The blank record names no picture file, so none is looked for and there is nothing to report.
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(dialog.Text1.Text(), "");
  EXPECT_EQ(dialog.Label1.Caption(), "");
  // Compared with a dialog that was never loaded and not with fixed values, so the test still
  // holds when the layout's font or colour is changed.
  EXPECT_EQ(dialog.Label1.FontName(), design.Label1.FontName());
  EXPECT_EQ(dialog.Label1.FontSize(), design.Label1.FontSize());
  EXPECT_EQ(dialog.Label1.ForeColor(), design.Label1.ForeColor());
  EXPECT_FALSE(dialog.Picture1.HasPicture());
  EXPECT_EQ(Settings.OverlayText, "");
}

TEST_F(OverlayDialog, SampleTakesTheStoredLookAndSkipsWhatItCannotUse) {
  frmOverlay design;
  struct Case {
    const char *font, *color, *size;
    bool fontTaken, colorTaken, sizeTaken;
  };
  // Each field is judged alone: a bad colour does not stop the size from being taken. 16777216 is
  // 256 * 256 * 256, one more than the largest colour, and a size of 0 is refused. DejaVu Serif
  // has to be installed where the test runs.
  for (const Case& c : {Case{"DejaVu Serif", "255", "20", true, true, true},
                        Case{"No Such Font", "red", "12", false, false, true},
                        Case{"DejaVu Serif", "16777216", "0", true, false, false},
                        Case{"", "65280", "", false, true, false}}) {
    Settings.OverlayText = "Gone fishing";
    Settings.OverlayFont = c.font;
    Settings.OverlayColor = c.color;
    Settings.OverlayTextSize = c.size;
    frmOverlay dialog;
    dialog.Form_Load();
    EXPECT_EQ(dialog.Text1.Text(), "Gone fishing");
    EXPECT_EQ(dialog.Label1.Caption(), "Gone fishing");
    EXPECT_EQ(dialog.Label1.FontName(), c.fontTaken ? c.font : design.Label1.FontName()) << c.font;
    // std::stol runs only when the colour is expected to be taken; on "red" it would throw. The
    // size on the next line is handled the same way for its empty text.
    EXPECT_EQ(dialog.Label1.ForeColor(), c.colorTaken ? std::stol(c.color) : design.Label1.ForeColor()) << c.color;
    EXPECT_EQ(dialog.Label1.FontSize(), c.sizeTaken ? std::stod(c.size) : design.Label1.FontSize()) << c.size;
    EXPECT_EQ(Settings.OverlayFont, c.font) << "the settings are not touched";
    EXPECT_EQ(Settings.OverlayColor, c.color);
  }
}

TEST_F(OverlayDialog, SamplePicture) {
  struct Case {
    const char *dir, *file;
    bool picture, message;
  };
  // An empty file name is no error and stays silent, while a missing file, a missing directory and
  // a file that is no picture (notes.txt holds just "x") each give one message.
  for (const Case& c : {Case{"C:\\pics", "a.bmp", true, false}, Case{"C:\\pics", "", false, false},
                        Case{"C:\\pics", "gone.bmp", false, true}, Case{"C:\\gone", "a.bmp", false, true},
                        Case{"C:\\pics", "notes.txt", false, true}}) {
    Messages().clear();
    Settings.GFileDir = c.dir;
    Settings.GFile = c.file;
    frmOverlay dialog;
    dialog.Form_Load();
    EXPECT_EQ(dialog.Picture1.HasPicture(), c.picture) << c.file;
    // ASSERT, because the lines below read the first message and must not run when there is none.
    ASSERT_EQ(Messages().size(), c.message ? 1u : 0u) << c.dir << " " << c.file;
    if (c.message) {
      EXPECT_EQ(Messages()[0].text, "Could not load picture file.");
      EXPECT_EQ(Messages()[0].title, "MURAL");
      // The dialog goes on working.
      dialog.Text1.SetText("still here");
      // The change handler still works after the failed load, so the message does not cut the
      // opening short.
      EXPECT_EQ(Settings.OverlayText, "still here");
    }
  }
}

TEST_F(OverlayDialog, TypingGoesStraightIntoTheSettings) {
  Settings.OverlayText = "old";
  frmOverlay dialog;
  dialog.Form_Load();
  dialog.Text1.SetText("Back at five");
  // Already stored before OK is pressed: the change handler writes the setting and the sample on
  // every edit, and OK has only to close.
  EXPECT_EQ(Settings.OverlayText, "Back at five");
  EXPECT_EQ(dialog.Label1.Caption(), "Back at five");
  dialog.cmdOk.Press();
  EXPECT_EQ(Settings.OverlayText, "Back at five");
}

TEST_F(OverlayDialog, FontPickerTakesFaceAndSizeOnly) {
  std::vector<long> flags;
  std::vector<bool> cancelError;
  bool answerOk = true;
  // The hook plays the user: it fills in the dialog's fields and returns true for OK. Bold and
  // italic are set on purpose, to show that they are not carried over.
  forms::SetCommonDialogHook([&](forms::CommonDialog& d, int action) {
    EXPECT_EQ(action, forms::kActionFont);
    flags.push_back(d.Flags());
    cancelError.push_back(d.CancelError());
    d.SetFontName("DejaVu Serif");
    d.SetFontSize(14);
    d.SetFontBold(true);
    d.SetFontItalic(true);
    return answerOk;
  });
  frmOverlay dialog;
  dialog.Form_Load();
  dialog.cmdFont.Press();
  EXPECT_EQ(Settings.OverlayFont, "DejaVu Serif");
  EXPECT_EQ(Settings.OverlayTextSize, "14");
  EXPECT_EQ(dialog.Label1.FontName(), "DejaVu Serif");
  EXPECT_EQ(dialog.Label1.FontSize(), 14);
  EXPECT_FALSE(Bold(dialog.Label1));
  EXPECT_FALSE(dialog.Label1.widget()->font().italic());

  // A cancelled dialog keeps the earlier pick, in the settings and the sample.
  answerOk = false;
  // The new font and size are put into the dialog before it reports a cancel, so the test would
  // catch code that reads the fields without looking at the outcome.
  forms::SetCommonDialogHook([&](forms::CommonDialog& d, int) {
    flags.push_back(d.Flags());
    cancelError.push_back(d.CancelError());
    d.SetFontName("DejaVu Sans Mono");
    d.SetFontSize(30);
    return false;
  });
  dialog.cmdFont.Press();
  EXPECT_EQ(Settings.OverlayFont, "DejaVu Serif");
  EXPECT_EQ(Settings.OverlayTextSize, "14");
  EXPECT_EQ(dialog.Label1.FontSize(), 14);
  EXPECT_TRUE(Messages().empty());

  // One entry for each opening: the flags and CancelError have to be the same the second time.
  EXPECT_EQ(flags, (std::vector<long>{0x20001, 0x20001}));
  EXPECT_EQ(cancelError, (std::vector<bool>{true, true}));
}

TEST_F(OverlayDialog, ColorPicker) {
  forms::Color answer = forms::RGB(1, 2, 3);
  bool ok = true;
  // The answer and the outcome are captured by reference, so changing the two variables later
  // turns this same hook into a cancelled pick.
  forms::SetCommonDialogHook([&](forms::CommonDialog& d, int action) {
    EXPECT_EQ(action, forms::kActionColor);
    EXPECT_TRUE(d.CancelError());
    d.SetColor(answer);
    return ok;
  });
  frmOverlay dialog;
  dialog.Form_Load();
  dialog.cmdColor.Press();
  EXPECT_EQ(Settings.OverlayColor, "197121");  // 1 + 2 * 256 + 3 * 65536
  EXPECT_EQ(dialog.Label1.ForeColor(), forms::RGB(1, 2, 3));

  // White is offered together with a cancel; both the setting and the sample have to keep the
  // first colour.
  answer = forms::RGB(255, 255, 255);
  ok = false;
  dialog.cmdColor.Press();
  EXPECT_EQ(Settings.OverlayColor, "197121");
  EXPECT_EQ(dialog.Label1.ForeColor(), forms::RGB(1, 2, 3));
}

TEST_F(OverlayDialog, PickersOpenOnTheSamplesFontSizeAndColour) {
  Settings.OverlayFont = "DejaVu Serif";
  Settings.OverlayTextSize = "20";
  Settings.OverlayColor = "65280";  // green
  testing_support::FakeClock clock;
  frmOverlay dialog;
  // Keys go to the focused control of the window on top.
  auto press = [](int key) { setup_test::PressKey(QApplication::activeModalWidget()->focusWidget(), key); };
  std::vector<std::string> seen;
  // FONT, and OK in the font dialog at once; then COLOR, and OK in the colour
  // dialog; then OK. Each picker gives back what it opened on.
  clock.At(50, [&] {
    dialog.cmdFont.SetFocus();
    press(Qt::Key_Space);
  });
  // The Space press at 50 does not return until the picker closes. This step therefore runs inside
  // the picker's own event loop, while the step before it is still waiting.
  clock.At(100, [&] {
    QWidget* picker = QApplication::activeModalWidget();
    seen.push_back(picker->windowTitle().toStdString());
    // The cast relies on the font dialog starting with the focus in its font name field, which is
    // a line edit.
    seen.push_back(static_cast<QLineEdit*>(QApplication::focusWidget())->text().toStdString());
    press(Qt::Key_Return);
  });
  clock.At(150, [&] {
    dialog.cmdColor.SetFocus();
    press(Qt::Key_Space);
  });
  clock.At(200, [&] {
    seen.push_back(QApplication::activeModalWidget()->windowTitle().toStdString());
    press(Qt::Key_Return);
  });
  clock.At(250, [&] { dialog.cmdOk.Press(); });
  dialog.ShowModal();
  EXPECT_EQ(seen, (std::vector<std::string>{"Font", "DejaVu Serif", "Color"}));
  // OK was pressed in both pickers without changing anything, so a picker that had opened on other
  // values would have overwritten these three.
  EXPECT_EQ(Settings.OverlayFont, "DejaVu Serif");
  EXPECT_EQ(Settings.OverlayTextSize, "20");
  EXPECT_EQ(Settings.OverlayColor, "65280");
}

TEST_F(OverlayDialog, HintLine) {
  frmOverlay dialog;
  dialog.Form_Load();
  struct Hint {
    forms::Control* control;
    const char* text;
  };
  for (const Hint& h : {
           Hint{&dialog.cmdColor, "Sets the color for overlay text."},
           Hint{&dialog.cmdFont,
                "Selects font style and size for overlay text.  Only available SCREEN fonts will be displayed."},
           Hint{&dialog.cmdOk, "Save changes, and return to setup screen."},
           Hint{&dialog.Picture1,
                "Sample of how your message will appear.  Image displayed here is the last file selected in the "
                "directory list box.  Large *.BMP files will be clipped here, but display full screen on playback."},
           Hint{&dialog.Text1,
                "Enter text you want to overlay on your graphic(s).  Any length message can be entered, but may not "
                "fit on screen.  The \"Sample\" box is only an approximation of how your text will look."},
       }) {
    ASSERT_TRUE(h.control->MouseMove) << h.text;
    h.control->MouseMove(0, 0, 10, 10);
    // Each text differs from the one before it, so a handler that wrote nothing would leave the
    // previous hint and fail here.
    EXPECT_EQ(dialog.Label2.Caption(), h.text);
  }
  // Nothing clears it.
  const std::vector<forms::Control*> silent = {&dialog, &dialog.Panel3D1, &dialog.Label1, &dialog.Panel3D6};
  for (forms::Control* c : silent) EXPECT_FALSE(c->MouseMove);
}

}  // namespace
