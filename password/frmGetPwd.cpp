#include "password/frmGetPwd.h"

#include "password/frmPwdBad.h"
#include "platform/forms/classic_look.h"
#include "platform/lock/sysmodal.h"
#include "platform/password_hash.h"
#include "startup/globals.h"
#include "startup/helpers.h"
#include "startup/settings.h"

#include <string>

frmGetPwd::frmGetPwd() {
  SetCaption("Password");
  SetBorderStyle(forms::BorderStyle::FixedDialog);
  SetStaysOnTop();
  SetOwnCaptionWhenUnframed();
  SetBackColor(forms::RGB(192, 192, 192));
  Move(0, 0, 5175, 2295);

  lblMsg.Move(120, 120, 4935, 615);
  lblMsg.SetDesignFont("MS Serif", 10);
  lblMsg.SetAlignment(forms::Alignment::Center);
  lblMsg.SetWordWrap(true);
  lblMsg.SetBackColor(forms::RGB(255, 0, 0));
  lblMsg.SetForeColor(forms::RGB(64, 0, 0));

  Frame3D1.Move(120, 840, 4935, 735);
  Label1.Move(120, 255, 1095, 285);
  Label1.SetForeColor(forms::RGB(64, 0, 0));
  txtPwd.Move(1260, 210, 3495, 345);
  txtPwd.SetPasswordChar('-');

  cmdOk.Move(1200, 1725, 1215, 405);
  cmdCancel.Move(2760, 1725, 1215, 405);

  SetDefaultButton(&cmdOk);
  SetCancelButton(&cmdCancel);
  SetTabOrder({&txtPwd, &cmdOk, &cmdCancel});
  SetInitialFocus(&txtPwd);
  SetDesignFont("MS Sans Serif", 8, true);
  forms::ApplyClassicLook(*this);

  cmdOk.Clicked = [this] { cmdOk_Click(); };
  cmdCancel.Clicked = [this] { cmdCancel_Click(); };
  Timer1.Tick = [this] { Timer1_Timer(); };
}

void frmGetPwd::Form_Load() {
  CenterForm(*this);
  lblMsg.SetCaption("This screen saver is password protected.  "
                    "You must type in the password to turn it off.");
  PwdAccepted = kFalse;
  Timer1.SetEnabled(true);
  platform::SetSysModalWindow(Handle());
}

void frmGetPwd::cmdOk_Click() {
  std::string entry = txtPwd.Text();
  const bool right = MatchPassword(entry);
  platform::WipeSecret(entry);
  if (!right) {
    // The notice stops the time-out for good; the entry stays as typed.
    frmPwdBad notice(Timer1);
    notice.ShowModal();
    return;
  }
  PwdAccepted = kTrue;
  Unload();
}

void frmGetPwd::cmdCancel_Click() {
  ParkCursor();
  Unload();
}

void frmGetPwd::Timer1_Timer() { Unload(); }

void frmGetPwd::Form_Unload() {
  Timer1.SetEnabled(false);
  txtPwd.Wipe();
}
