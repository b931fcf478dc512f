// The missing-image notice: a small grey box in the middle of the screen that
// says the chosen picture cannot be shown, and closes itself after two
// seconds. It has no buttons and answers no input.
#pragma once

#include "platform/forms/panel3d.h"
#include "platform/forms/timer.h"
#include "platform/forms/window.h"

class frmFileError : public forms::Window {
 public:
  frmFileError();

  forms::SSPanel Panel3D1{*this};
  forms::Timer Timer1{*this, 2000, true};  // close timer

  // Handlers.
  void Form_Load() override;
  void Timer1_Timer();

 protected:
  void Form_Shown() override;
};
