// The saver window: black over the whole screen, one picture or every picture
// of a directory in turn, the overlay text over the picture's middle, the
// sound with each picture, the pointer parked in the corner, and an end at the
// first key press or at the second change of the pointer position.
#pragma once

#include "platform/forms/cover.h"
#include "platform/forms/filelist.h"
#include "platform/forms/label.h"
#include "platform/forms/picturebox.h"
#include "platform/forms/timer.h"
#include "platform/forms/window.h"

#include <cstdint>
#include <memory>
#include <string>

// Program-wide state of the saver window; it outlives each showing.
// True until the first change of the pointer position since the window
// loaded has been forgiven.
extern bool FirstMove;
// All-files mode: the index in File1 of the next file to show.
extern int16_t FileIndex;
// All-files mode: the name last taken from File1.
extern std::string CurrentFile;

class frmShow : public forms::Window {
 public:
  frmShow();

  // Single-picture mode's picture starts loading before the window (and the
  // toolkit) exists; the load in Form_Load takes it up.
  static void ReadPictureAhead();

  forms::PictureBox Picture1{*this};
  forms::Label Label1{Picture1, "TEXT OVERLAY"};
  forms::FileList File1{*this};
  forms::Timer Timer1{*this, 500, true};   // pointer timer
  forms::Timer Timer2{*this, 2000, true};  // picture timer

  // Handlers.
  void Form_Load() override;
  void Form_KeyDown(int keyCode, int shift);
  void Picture1_KeyDown(int keyCode, int shift);
  void Form_MouseDown(int button, int shift, float x, float y);
  void Form_MouseMove(int button, int shift, float x, float y);
  void Picture1_MouseMove(int button, int shift, float x, float y);
  void Timer1_Timer();
  void Timer2_Timer();

  // The activity test: (-1, -1) is a key press, anything else a pointer
  // position in twips relative to the control that reported it.
  void CheckMouseMove(float x, float y);
  // All-files mode: shows the file of File1 at FileIndex.
  void ShowImage();

 protected:
  void Form_Shown() override;
  void Form_Unload() override;
  void Form_Resize() override;

 private:
  void ErrorExit();
  void PlacePicture();
  void PlaceAndShowText();
  void PlaySound();
  void ShowPicture(const std::string& name);
  void ShowNothing();

  // Black windows over every other screen while the saver is up.
  std::unique_ptr<forms::ScreenCover> OtherScreens;
};
