// The overlay text dialog: the message laid over the picture, its font,
// size and colour, with a sample over the chosen picture. Every change goes
// straight into the settings; OK only closes the dialog.
#pragma once

#include "platform/forms/button3d.h"
#include "platform/forms/commondialog.h"
#include "platform/forms/label.h"
#include "platform/forms/panel3d.h"
#include "platform/forms/picturebox.h"
#include "platform/forms/textbox.h"
#include "platform/forms/window.h"

class frmOverlay : public forms::Window {
 public:
  frmOverlay();

  void Form_Load() override;

  void Text1_Change();
  void cmdColor_Click();
  void cmdFont_Click();
  void cmdOk_Click();

  forms::SSPanel Panel3D4{*this};
  forms::SSPanel Panel3D3{Panel3D4, "Text Style :"};
  forms::SSCommand cmdFont{Panel3D3, "FONT"};
  forms::SSCommand cmdColor{Panel3D3, "COLOR"};
  forms::SSPanel Panel3D2{Panel3D4, "Message :"};
  forms::TextBox Text1{Panel3D2};
  forms::SSPanel Panel3D1{Panel3D4, "SAMPLE"};
  forms::PictureBox Picture1{Panel3D1};
  forms::Label Label1{Picture1};
  forms::SSPanel Panel3D5{Panel3D4, ""};
  forms::SSCommand cmdOk{Panel3D5, "OK"};
  forms::CommonDialog CMDialog1{*this};
  forms::SSPanel Panel3D6{*this};
  forms::Label Label2{Panel3D6};

 private:
  void Layout();
  void Connect();
};
