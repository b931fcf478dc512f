// The setup dialog: image directory, type and file, all-files mode and its
// delay, the overlay, sound and password switches with their dialogs, a test
// run, and OK (the caller then saves) or Cancel (the program ends unsaved).
//
// The dialog keeps nothing of its own: it reads the settings when it opens
// and writes every change into them at once.
#pragma once

#include "platform/forms/button3d.h"
#include "platform/forms/dirlist.h"
#include "platform/forms/filelist.h"
#include "platform/forms/label.h"
#include "platform/forms/listbox.h"
#include "platform/forms/panel3d.h"
#include "platform/forms/scrollbar.h"
#include "platform/forms/window.h"

class frmSetup : public forms::Window {
 public:
  frmSetup();

  void Form_Load() override;

  void List1_Click();
  void Dir1_Change();
  void Dir1_Click();
  void File1_Click();
  void Check3D1_Click(bool Value);
  void HScroll1_Change();
  void Check3D2_Click(bool Value);
  void Check3D3_Click(bool Value);
  void ChkPwdEnabled_Click(bool Value);
  void cmdSetText_Click();
  void cmdSetSound_Click();
  void cmdSetPwd_Click();
  void cmdShow_Click();
  void Command3D1_Click();
  void Command3D3_Click();

  // Controls, in the order they are laid out: parents before their children.
  forms::SSPanel Panel3D3{*this, "MURAL"};
  forms::SSPanel Panel3D4{Panel3D3, "Image Type :"};
  forms::ListBox List1{Panel3D4};
  forms::SSPanel Panel3D2{Panel3D3, "Image Directory"};
  forms::DirList Dir1{Panel3D2};
  forms::FileList File1{Panel3D2};
  forms::Label Label2{Panel3D2};
  forms::SSCheck Check3D1{Panel3D2, "Show all files in directory"};
  forms::SSPanel Panel3D1{Panel3D3, "Text Overlay"};
  forms::SSCheck Check3D2{Panel3D1, "Enabled"};
  forms::SSCommand cmdSetText{Panel3D1, "Set Text"};
  forms::SSPanel Panel3D11{Panel3D3, "WAV Playback"};
  forms::SSCheck Check3D3{Panel3D11, "Enabled"};
  forms::SSCommand cmdSetSound{Panel3D11, "Select"};
  forms::SSPanel Panel3D5{Panel3D3, "Password Protection"};
  forms::SSCheck ChkPwdEnabled{Panel3D5, "Enabled"};
  forms::SSCommand cmdSetPwd{Panel3D5, "Set"};
  forms::SSPanel Panel3D10{Panel3D3, "Delay in ms. :"};
  forms::Label Label3{Panel3D10};
  forms::HScrollBar HScroll1{Panel3D10};
  forms::SSPanel Panel3D6{Panel3D3, ""};  // holds the OK button
  forms::SSCommand Command3D1{Panel3D6, "OK"};
  forms::SSCommand cmdShow{Panel3D3, "Show"};
  forms::SSCommand Command3D3{Panel3D3, "Cancel"};
  forms::SSPanel Panel3D9{*this};
  forms::Label Label1{Panel3D9};

 private:
  void Layout();
  void Connect();
  // The three forms of the summary line.
  void ShowCountSummary(const char* tail);
  void ShowFileSummary();
};
