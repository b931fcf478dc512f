#include "password/frmPwdBad.h"

#include "platform/forms/classic_look.h"
#include "platform/lock/sysmodal.h"
#include "startup/helpers.h"

frmPwdBad::frmPwdBad(forms::Timer& promptTimer) : PromptTimer(promptTimer) {
  SetCaption("Bad Password!");
  SetBorderStyle(forms::BorderStyle::FixedDialog);
  SetStaysOnTop();
  SetOwnCaptionWhenUnframed();
  SetBackColor(forms::RGB(128, 0, 0));
  Move(0, 0, 4215, 1455);

  lblMsg.Move(120, 120, 3975, 615);
  lblMsg.SetAlignment(forms::Alignment::Center);
  lblMsg.SetWordWrap(true);
  lblMsg.SetBackColor(forms::RGB(255, 128, 128));
  lblMsg.SetForeColor(forms::RGB(0, 0, 128));

  cmdOk.Move(1500, 870, 1215, 405);
  SetDefaultButton(&cmdOk);
  SetInitialFocus(&cmdOk);
  SetDesignFont("MS Sans Serif", 8, true);
  forms::ApplyClassicLook(*this);

  cmdOk.Clicked = [this] { cmdOk_Click(); };
  Timer1.Tick = [this] { Timer1_Timer(); };
}

void frmPwdBad::Form_Load() {
  lblMsg.SetCaption("Check your password and try again.");
  PromptTimer.SetEnabled(false);
  Timer1.SetEnabled(true);
  CenterForm(*this);
  platform::SetSysModalWindow(Handle());
}

void frmPwdBad::cmdOk_Click() {
  ParkCursor();
  Unload();
}

// Left alone, the notice goes without moving the pointer.
void frmPwdBad::Timer1_Timer() {
  Timer1.SetEnabled(false);
  Unload();
}

void frmPwdBad::Form_Unload() { Timer1.SetEnabled(false); }
