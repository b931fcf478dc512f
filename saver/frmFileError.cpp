#include "saver/frmFileError.h"

#include "startup/helpers.h"

frmFileError::frmFileError() {
  SetCaption("File Error");
  SetControlBox(false);  // it answers no input, not even a close from outside
  SetBorderStyle(forms::BorderStyle::None);
  SetStaysOnTop();
  SetBackColor(forms::RGB(192, 192, 192));
  SetWidth(5265);
  SetHeight(1725);

  Panel3D1.Move(105, 105, 5055, 1485);
  Panel3D1.SetBackColor(forms::RGB(224, 224, 224));
  Panel3D1.SetForeColor(forms::RGB(0, 0, 128));
  Panel3D1.SetDesignFont("MS Sans Serif", 9.75);
  Panel3D1.SetAlignment(forms::CaptionAlign::TopCenter);

  Timer1.Tick = [this] { Timer1_Timer(); };
}

void frmFileError::Form_Load() {
  CenterForm(*this);
  // The first line stays empty; each sentence is centred on its own line.
  Panel3D1.SetCaption("\nThe selected image file could not be found.\nBlanking screen.");
}

// Two seconds after it was shown; there is only the one tick.
void frmFileError::Timer1_Timer() { Unload(); }

// Keys and clicks while the notice is up go nowhere: not to the desktop
// behind it, and not to the saver, which is not on screen yet.
void frmFileError::Form_Shown() { GrabInput(); }
