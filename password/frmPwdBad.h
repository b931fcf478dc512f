// The wrong-password notice, shown over the prompt after a wrong entry. It
// stops the prompt's time-out and closes by itself after ten seconds.
#pragma once

#include "platform/forms/button.h"
#include "platform/forms/label.h"
#include "platform/forms/timer.h"
#include "platform/forms/window.h"

class frmPwdBad : public forms::Window {
 public:
  // `promptTimer`: the prompt's time-out, which the notice stops.
  explicit frmPwdBad(forms::Timer& promptTimer);

  forms::Label lblMsg{*this};
  forms::CommandButton cmdOk{*this, "Ok"};
  forms::Timer Timer1{*this, 10000, false};  // closes the notice by itself

  // Handlers.
  void Form_Load() override;
  void cmdOk_Click();
  void Timer1_Timer();
  void Form_Unload() override;

 private:
  forms::Timer& PromptTimer;
};
