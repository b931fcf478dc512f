// The sound file dialog: the directory and the ".wav" file the saver plays.
// Every choice goes straight into the settings; OK only closes the dialog.
#pragma once

#include "platform/forms/button3d.h"
#include "platform/forms/dirlist.h"
#include "platform/forms/filelist.h"
#include "platform/forms/label.h"
#include "platform/forms/panel3d.h"
#include "platform/forms/window.h"

class frmSound : public forms::Window {
 public:
  frmSound();

  void Form_Load() override;

  void Dir1_Change();
  void File1_Click();
  void cmdOK_Click();

  forms::SSPanel Panel3D1{*this};
  forms::SSPanel Panel3D2{Panel3D1, ""};
  forms::DirList Dir1{Panel3D2};
  forms::FileList File1{Panel3D2};
  forms::Label Label2{Panel3D2};
  forms::SSPanel Panel3D3{Panel3D1, ""};
  forms::SSCommand cmdOK{Panel3D3, "OK"};

 private:
  void Layout();
};
