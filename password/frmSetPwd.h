// The password change dialog, opened from the setup dialog: sets the first
// password, or replaces or removes the current one once the old one has been
// typed. It writes only PwdCurrent: the verifier of the new password, or the
// empty string for none.
#pragma once

#include "platform/forms/button3d.h"
#include "platform/forms/label.h"
#include "platform/forms/panel3d.h"
#include "platform/forms/textbox.h"
#include "platform/forms/window.h"

class frmSetPwd : public forms::Window {
 public:
  frmSetPwd();

  forms::SSFrame Frame3D1{*this};
  forms::Label lblPwdOld{Frame3D1, "&Old Password :"};
  forms::TextBox txtPwdOld{Frame3D1};
  forms::Label lblPwdNew{Frame3D1, "&New Passoword :"};
  forms::TextBox txtPwdNew{Frame3D1};
  forms::Label lblPwdRetype{Frame3D1, "&Retype New Password :"};
  forms::TextBox txtPwdRetype{Frame3D1};
  forms::SSCommand cmdOk{*this, "Ok"};
  forms::SSCommand cmdCancel{*this, "Cancel"};

  // True once a mouse button went down on Cancel: the old field's check on
  // losing the focus then stays quiet, since the dialog is being left.
  bool Cancelling = false;

  // Handlers.
  void Form_Load() override;
  void txtPwdOld_Change();
  void txtPwdNew_Change();
  void txtPwdOld_LostFocus();
  void cmdOk_Click();
  void cmdCancel_MouseDown(int button, int shift, float x, float y);
  void cmdCancel_Click();
  void Form_Unload() override;

  // Enabling of the fields.
  void DisableNewFields();
  void EnableNewFields();
  void NoOldPassword();

 private:
  bool OldPasswordIsRight();
  void WrongOldPassword();
};
