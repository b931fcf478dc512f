#include "saver/frmShow.h"

#include "platform/display/host_window.h"
#include "platform/display/screen.h"
#include "platform/forms/raw_input.h"
#include "platform/lock/guard.h"
#include "platform/picture/worker.h"
#include "platform/settings/paths.h"
#include "platform/sound/sound.h"
#include "saver/frmFileError.h"
#include "startup/conversions.h"
#include "startup/helpers.h"
#include "startup/settings.h"

#include <cmath>
#include <limits>
#include <memory>

bool FirstMove = false;
int16_t FileIndex = 0;
std::string CurrentFile;

namespace {

// A number assigned to a whole-number property: rounded half to even; one
// that no whole number can hold overflows.
long WholeNumber(double value) {
  if (!(std::fabs(value) < static_cast<double>(std::numeric_limits<long>::max())))
    throw forms::Error("Overflow");
  return RoundHalfEven(value);
}

}  // namespace

frmShow::frmShow() {
  SetScreenSurface();  // no border, above everything, the whole primary screen
  SetBackColor(0);

  Picture1.Move(2175, 2100, 2955, 2220);
  Picture1.SetBackColor(0);
  Picture1.SetAutoSize(true);

  Label1.SetForeColor(forms::RGB(0, 255, 255));
  Label1.SetDesignFont("MS Sans Serif", 24);
  Label1.SetAlignment(forms::Alignment::Center);
  Label1.SetTransparent(true);
  Label1.Move(300, 450, 2400, 1050);
  Label1.SetWordWrap(true);
  Label1.SetAutoSize(true);  // the width stays, the height follows the lines
  Label1.SetIgnoresMouse(true);

  File1.SetVisible(false);

  KeyDown = [this](int key, int shift) { Form_KeyDown(key, shift); };
  Picture1.KeyDown = [this](int key, int shift) { Picture1_KeyDown(key, shift); };
  MouseDown = [this](int button, int shift, float x, float y) { Form_MouseDown(button, shift, x, y); };
  MouseMove = [this](int button, int shift, float x, float y) { Form_MouseMove(button, shift, x, y); };
  Picture1.MouseMove = [this](int button, int shift, float x, float y) {
    Picture1_MouseMove(button, shift, x, y);
  };
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Tick = [this] { Timer2_Timer(); };
}

void frmShow::Form_Load() {
  // Until single-picture mode says otherwise, a step that fails is skipped.
  forms::ResumeNext({
      [&] { Label1.SetVisible(false); },
      [&] {
        if (!IsTrue(Settings.UseOverlay)) return;
        forms::ResumeNext({
            [&] { Label1.SetCaption(Settings.OverlayText); },
            [&] { Label1.SetFontName(Settings.OverlayFont); },
            [&] { Label1.SetFontSize(NumberFromText(Settings.OverlayTextSize)); },
            [&] { Label1.SetForeColor(WholeNumber(NumberFromText(Settings.OverlayColor))); },
        });
      },
      [&] {
        FileIndex = 0;
        FirstMove = true;
      },
      [&] { CenterForm(*this); },  // maximised: it stays where it is
      [&] {
        if (Settings.FileType == kBitmap) {
          File1.SetPattern("*.bmp");
        } else if (Settings.FileType == kMetafile) {
          File1.SetPattern("*.wmf");
        }
      },
      [&] {
        Timer1.SetEnabled(true);
        Timer1.SetInterval(250);
      },
      [&] { File1.SetPath(Settings.GFileDir); },
  });

  if (IsTrue(Settings.ShowAll)) {
    forms::ResumeNext({[&] {
      Timer2.SetEnabled(true);
      Timer2.SetInterval(WholeNumber(Val(Settings.SwapSpeed)));
    }});
    if (Settings.GFileDir.empty()) ErrorExit();
    return;  // the first picture comes with the first tick of Timer2
  }

  Timer2.SetEnabled(false);
  try {
    if (Settings.GFile.empty()) throw forms::Error("No picture chosen");
    ShowPicture(Settings.GFile);
  } catch (const forms::Error&) {
    ErrorExit();
  }
}

void frmShow::ReadPictureAhead() {
  if (IsTrue(Settings.ShowAll) || Settings.GFile.empty()) return;
  platform::ReadPictureAhead(platform::JoinPath(Settings.GFileDir, Settings.GFile));
}

// The missing-image notice for its two seconds; the window then stays black.
// Input during the load that closed the window leaves nothing to tell.
void frmShow::ErrorExit() {
  if (!IsLoaded()) return;
  frmFileError notice;
  notice.ShowModal();
}

// The middle of the picture on the middle of the screen, each half taken on
// its own; a picture larger than the screen has its edges cut off. In a host
// saver's window smaller than the picture (its settings' preview) the
// picture is scaled down to fit instead.
void frmShow::PlacePicture() {
  if (platform::InHostWindow())
    Picture1.ScaleDownToFit(platform::ScreenWidthTwips(), platform::ScreenHeightTwips());
  Picture1.SetLeft(HalfOf(platform::ScreenWidthTwips()) - HalfOf(Picture1.Width()));
  Picture1.SetTop(HalfOf(platform::ScreenHeightTwips()) - HalfOf(Picture1.Height()));
}

// The text is centred on the picture, which cuts off what lies outside it.
void frmShow::PlaceAndShowText() {
  Label1.SetLeft(HalfOf(Picture1.Width() - Label1.Width()));
  Label1.SetTop(HalfOf(Picture1.Height() - Label1.Height()));
  Label1.SetVisible(true);
}

// Synchronous, with the default sound when the file cannot be played.
void frmShow::PlaySound() {
  platform::sndPlaySound(platform::JoinPath(Settings.SoundPath, Settings.SoundName).c_str(), 0);
}

void frmShow::Form_KeyDown(int, int) { CheckMouseMove(-1, -1); }
void frmShow::Picture1_KeyDown(int, int) { CheckMouseMove(-1, -1); }

void frmShow::Form_MouseDown(int, int, float x, float y) { CheckMouseMove(x, y); }
void frmShow::Form_MouseMove(int, int, float x, float y) { CheckMouseMove(x, y); }
void frmShow::Picture1_MouseMove(int, int, float x, float y) { CheckMouseMove(x, y); }

void frmShow::Timer1_Timer() {
  if (platform::InHostWindow()) return;  // the host saver owns pointer and keyboard
  ParkCursor();
  // Another client may have held a grab when the window appeared: keep
  // trying for as long as the window is up, so that keys never reach the
  // desktop behind it once the grab can be had.
  if (!HoldsKeyboard() && GrabInput()) platform::ReleaseSleepLock();
}

void frmShow::Timer2_Timer() {
  if (FileIndex <= File1.ListCount() - 1) {
    try {
      ShowImage();
    } catch (const forms::Error&) {
      ShowNothing();  // a listed file that is no picture: black for this tick
    }
    // A list longer than the index can count starts over.
    FileIndex = FileIndex < INT16_MAX ? static_cast<int16_t>(FileIndex + 1) : 0;
  } else {
    FileIndex = 0;  // the last picture stays up for one more interval
  }
}

void frmShow::ShowImage() {
  CurrentFile = File1.List(FileIndex);
  ShowPicture(CurrentFile);
}

// A picture of the directory on screen: placed, with its text over it and
// its sound.
void frmShow::ShowPicture(const std::string& name) {
  // The saver answers the user from the moment it loads: before the window
  // is on screen, what the user does while the picture loads reaches the
  // handlers as it would a moment later. (In a host saver's window the host
  // answers the user.) The input is watched from the first look on, so a
  // picture that is already there (read while the toolkit started) costs no
  // watch at all.
  const bool watch = !Visible() && !platform::InHostWindow();
  std::unique_ptr<forms::RawInput> early;
  Picture1.LoadPicture(platform::JoinPath(Settings.GFileDir, name), [&] {
    if (watch) {
      if (!early) early = std::make_unique<forms::RawInput>();
      early->HandTo(*this);
    }
    return false;  // the handlers unload the window, which gives the load up
  });
  PlacePicture();
  if (IsTrue(Settings.UseOverlay)) PlaceAndShowText();
  if (IsTrue(Settings.UseSound)) PlaySound();
}

void frmShow::ShowNothing() {
  Picture1.ClearPicture();
  Label1.SetVisible(false);
}

void frmShow::CheckMouseMove(float x, float y) {
  // In a host saver's window the host watches the input and ends the saver;
  // a pointer over its settings' preview must not.
  if (platform::InHostWindow()) return;
  if (x == LastX && y == LastY) return;  // nothing moved
  LastX = x;
  LastY = y;
  if (!FirstMove || LastX == -1) {
    Unload();
    return;
  }
  // The first change since the load is forgiven; changes during this second
  // come back here and clear FirstMove too, so only a later one closes.
  Delay(1);
  FirstMove = false;
}

// Once on screen: the other screens go black too, with input over them
// counted like input over this window, and the keyboard and pointer are
// taken so that no key reaches the desktop.
void frmShow::Form_Shown() {
  if (platform::InHostWindow()) return;  // the host covers the screens and holds the input
  OtherScreens = std::make_unique<forms::ScreenCover>(forms::ScreenCover::Screens::AllButPrimary);
  // The cover reports positions relative to the primary screen's top-left
  // corner, which is this window's top-left corner.
  OtherScreens->KeyDown = [this](int key, int shift) { Form_KeyDown(key, shift); };
  OtherScreens->MouseDown = [this](int button, int shift, float x, float y) {
    Form_MouseDown(button, shift, x, y);
  };
  OtherScreens->MouseMove = [this](int button, int shift, float x, float y) {
    Form_MouseMove(button, shift, x, y);
  };
  if (GrabInput()) platform::ReleaseSleepLock();  // the screen is locked: the system may sleep
}

void frmShow::Form_Unload() { OtherScreens.reset(); }

// The host saver's window changed size: the picture and its text go back to
// its middle.
void frmShow::Form_Resize() {
  PlacePicture();
  if (Label1.Visible()) PlaceAndShowText();
}
