#include "setup/frmSetup.h"

#include "password/frmSetPwd.h"
#include "platform/app.h"
#include "platform/forms/classic_look.h"
#include "platform/lock/single_instance.h"
#include "saver/run.h"
#include "setup/frmOverlay.h"
#include "setup/frmSound.h"
#include "startup/conversions.h"
#include "startup/helpers.h"
#include "startup/settings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kDelayMin = 1;
constexpr int kDelayMax = 5000;

}  // namespace

frmSetup::frmSetup() {
  Layout();
  Connect();
  forms::ApplyClassicLook(*this);
}

void frmSetup::Layout() {
  // No frame, title or system menu: OK and Cancel are the only ways out.
  SetCaption("");
  SetControlBox(false);
  SetBorderStyle(forms::BorderStyle::None);
  SetDesignFont("MS Sans Serif", 8, true);
  Move(0, 0, 4890, 7065);

  Panel3D3.Move(0, 0, 4890, 6270);
  Panel3D3.SetBevelOuter(forms::Bevel::Raised);
  Panel3D3.SetBevelWidth(2);
  Panel3D3.SetAlignment(forms::CaptionAlign::TopCenter);

  Panel3D4.Move(120, 360, 4650, 660);
  Panel3D4.SetGroupStyle(forms::CaptionAlign::MiddleLeft);
  List1.Move(1320, 60, 3240, 540);

  Panel3D2.Move(120, 1110, 4650, 2850);
  Panel3D2.SetGroupStyle(forms::CaptionAlign::TopCenter);
  Dir1.Move(90, 270, 2190, 1920);
  File1.Move(2370, 270, 2190, 1920);
  Label2.Move(90, 2235, 4470, 240);
  Check3D1.Move(90, 2490, 4470, 285);

  Panel3D1.Move(120, 4050, 2280, 810);
  Panel3D1.SetGroupStyle(forms::CaptionAlign::TopCenter);
  Check3D2.Move(90, 345, 1080, 330);
  cmdSetText.Move(1200, 300, 990, 420);

  Panel3D11.Move(2490, 4050, 2280, 810);
  Panel3D11.SetGroupStyle(forms::CaptionAlign::TopCenter);
  Check3D3.Move(90, 345, 1080, 330);
  cmdSetSound.Move(1200, 300, 990, 420);

  Panel3D5.Move(120, 4950, 2280, 810);
  Panel3D5.SetGroupStyle(forms::CaptionAlign::TopCenter);
  ChkPwdEnabled.Move(90, 345, 1080, 330);
  cmdSetPwd.Move(1200, 300, 990, 420);

  Panel3D10.Move(2490, 4950, 2280, 810);
  Panel3D10.SetGroupStyle(forms::CaptionAlign::TopLeft);
  Label3.Move(1350, 60, 840, 240);
  Label3.SetAlignment(forms::Alignment::Right);
  HScroll1.Move(90, 390, 2100, 270);
  HScroll1.SetMin(kDelayMin);
  HScroll1.SetMax(kDelayMax);
  HScroll1.SetSmallChange(10);
  HScroll1.SetLargeChange(50);

  Panel3D6.Move(120, 5820, 1440, 390);
  Panel3D6.SetBevelOuter(forms::Bevel::None);
  Command3D1.Move(0, 0, 1440, 390);
  cmdShow.Move(1725, 5820, 1440, 390);
  Command3D3.Move(3330, 5820, 1440, 390);

  Panel3D9.Move(0, 6270, 4890, 795);
  Panel3D9.SetBevelOuter(forms::Bevel::Raised);
  Panel3D9.SetBevelInner(forms::Bevel::Inset);
  Panel3D9.SetBevelWidth(1);
  Label1.Move(75, 60, 4740, 675);
  Label1.SetWordWrap(true);
  Label1.SetTransparent(true);
  Label1.SetDesignFont("MS Sans Serif", 8, false);

  Label2.SetTransparent(true);
  Label2.SetEllipsis(true);  // a long file name must not run off unseen
  Label3.SetTransparent(true);

  // As laid out: boxes cleared, buttons and the scroll bar enabled; the
  // opening steps then set them from the settings.
  SetTabOrder({&Command3D3, &cmdSetPwd, &ChkPwdEnabled, &cmdShow, &Command3D1, &Dir1, &File1, &List1,
               &Check3D1, &HScroll1, &Check3D2, &cmdSetText, &Check3D3, &cmdSetSound});
  SetInitialFocus(&Command3D3);
}

void frmSetup::Connect() {
  List1.Click = [this] { List1_Click(); };
  Dir1.Change = [this] { Dir1_Change(); };
  Dir1.Click = [this] { Dir1_Click(); };
  File1.Click = [this] { File1_Click(); };
  Check3D1.Click = [this](bool v) { Check3D1_Click(v); };
  HScroll1.Change = [this] { HScroll1_Change(); };
  Check3D2.Click = [this](bool v) { Check3D2_Click(v); };
  Check3D3.Click = [this](bool v) { Check3D3_Click(v); };
  ChkPwdEnabled.Click = [this](bool v) { ChkPwdEnabled_Click(v); };
  cmdSetText.Clicked = [this] { cmdSetText_Click(); };
  cmdSetSound.Clicked = [this] { cmdSetSound_Click(); };
  cmdSetPwd.Clicked = [this] { cmdSetPwd_Click(); };
  cmdShow.Clicked = [this] { cmdShow_Click(); };
  Command3D1.Clicked = [this] { Command3D1_Click(); };
  Command3D3.Clicked = [this] { Command3D3_Click(); };

  // The status line tells what the control under the pointer is for.
  const std::pair<forms::Control*, const char*> hints[] = {
      {this, ""},
      {&Panel3D3, "MURAL - VANTOR"},
      {&List1, "Select image type to display."},
      {&Dir1, "Select image directory."},
      {&File1,
       "Shows available files of the selected type.  Click here to select graphic to be displayed.  "
       "If \"Show all\" is checked, all files will be displayed in sequence."},
      {&Check3D1, "Select to display all files of the selected type in the current directory."},
      {&Panel3D10,
       "Sets the speed (in milliseconds of delay) to switch between graphics when \"Show all files\" box is "
       "checked."},
      {&Check3D2, "Enables/Disables text overlay."},
      {&cmdSetText, "Sets the overlay message and display settings."},
      {&ChkPwdEnabled, "Enables/Disables password protection."},
      {&cmdSetPwd, "Set/change the screensaver password."},
      {&cmdShow, "Test screensaver."},
      {&Command3D1, "Save settings and exit."},
      {&Command3D3, "Exit without saving changes."},
  };
  for (const auto& [control, text] : hints)
    control->MouseMove = [this, text](int, int, float, float) { Label1.SetCaption(text); };
}

void frmSetup::Form_Load() {
  CenterForm(*this);

  // A directory that no longer exists leaves the list where it is.
  forms::ResumeNext({[this] { Dir1.SetPath(Settings.GFileDir); }});

  List1.AddItem("Bitmap Image (*.BMP)");
  List1.AddItem("Windows Metafile (*.WMF)");

  // The scroll bar holds 1 to 5000 only: a delay outside that (an empty one
  // reads as 0) is pulled into range and written back as the bar's value.
  const double delay = Val(Settings.SwapSpeed);
  Label3.SetCaption(NumberText(delay));
  const double clamped = std::clamp(delay, double{kDelayMin}, double{kDelayMax});
  const int position = static_cast<int>(RoundHalfEven(clamped));
  if (position != HScroll1.Value()) {
    HScroll1.SetValue(position);
  } else if (clamped != delay) {
    HScroll1_Change();
  }

  const bool overlay = IsTrue(Settings.UseOverlay);
  Check3D2.SetValue(overlay);
  cmdSetText.SetEnabled(overlay);

  const bool sound = IsTrue(Settings.UseSound);
  Check3D3.SetValue(sound);
  cmdSetSound.SetEnabled(sound);

  if (Settings.FileType == kBitmap) {
    List1.SetListIndex(0);
  } else if (Settings.FileType == kMetafile) {
    List1.SetListIndex(1);
  }

  if (IsTrue(Settings.ShowAll)) {
    Check3D1.SetValue(true);
    HScroll1.SetEnabled(true);
    ShowCountSummary(" files selected.");
  } else {
    Check3D1.SetValue(false);
    HScroll1.SetEnabled(false);
    ShowFileSummary();
  }

  if (PasswordOn()) {
    ChkPwdEnabled.SetValue(true);
  } else if (PasswordOff()) {
    ChkPwdEnabled.SetValue(false);
  }
}

void frmSetup::ShowCountSummary(const char* tail) {
  Label2.SetCaption(DecimalText(File1.ListCount()) + " " + Settings.FileType + tail);
}

void frmSetup::ShowFileSummary() { Label2.SetCaption(Settings.GFile + " selected for display."); }

void frmSetup::List1_Click() {
  // GFile is left alone: it may now name a file of the other type.
  if (List1.ListIndex() == 0) {
    Settings.FileType = kBitmap;
    File1.SetPattern("*.bmp");
  } else if (List1.ListIndex() == 1) {
    Settings.FileType = kMetafile;
    File1.SetPattern("*.wmf");
  }
}

void frmSetup::Dir1_Change() {
  forms::ResumeNext({[this] { File1.SetPath(Dir1); }});
  Settings.GFileDir = Dir1.Path();
  if (IsTrue(Settings.ShowAll)) ShowCountSummary(" files selected for display.");
}

void frmSetup::Dir1_Click() {
  forms::ResumeNext({[this] { File1.SetPath(Dir1.Path()); }});
}

void frmSetup::File1_Click() {
  Settings.GFile = File1.FileName();
  if (IsFalse(Settings.ShowAll)) ShowFileSummary();
}

void frmSetup::Check3D1_Click(bool Value) {
  // The delay matters only while all files are shown in turn.
  if (Value) {
    Settings.ShowAll = kTrue;
    HScroll1.SetEnabled(true);
    ShowCountSummary(" files selected for display.");
  } else {
    Settings.ShowAll = kFalse;
    HScroll1.SetEnabled(false);
    ShowFileSummary();
  }
}

void frmSetup::HScroll1_Change() {
  Settings.SwapSpeed = DecimalText(HScroll1.Value());
  Label3.SetCaption(NumberText(Val(Settings.SwapSpeed)));
}

void frmSetup::Check3D2_Click(bool Value) {
  Settings.UseOverlay = SwitchText(Value);
  cmdSetText.SetEnabled(Value);
}

void frmSetup::Check3D3_Click(bool Value) {
  Settings.UseSound = SwitchText(Value);
  cmdSetSound.SetEnabled(Value);
}

void frmSetup::ChkPwdEnabled_Click(bool Value) {
  // The opening steps leave "Set" enabled, so a password can be set before
  // protection is switched on; from the first click on it follows the box.
  Settings.PwdEnabled = Value ? kPwdOn : kPwdOff;
  cmdSetPwd.SetEnabled(Value);
}

void frmSetup::cmdSetText_Click() {
  frmOverlay dialog;
  dialog.ShowModal();
}

void frmSetup::cmdSetSound_Click() {
  frmSound dialog;
  dialog.ShowModal();
}

void frmSetup::cmdSetPwd_Click() {
  frmSetPwd dialog;
  dialog.ShowModal();
}

void frmSetup::cmdShow_Click() {
  // The saver as it stands in memory; with protection on, only the right
  // password brings the user back here. While it runs it is the one saver:
  // one the idle timer starts meanwhile ends at once, and one that runs
  // already keeps the screen.
  if (platform::TakeSingleInstanceLock(platform::CopyKind::Saver) != platform::CopyLock::Taken) return;
  RunSaverUntilDone();
  platform::ReleaseSingleInstanceLock(platform::CopyKind::Saver);
}

void frmSetup::Command3D1_Click() { Unload(); }

void frmSetup::Command3D3_Click() {
  Unload();
  platform::EndProgram();  // nothing of this run is saved
}
