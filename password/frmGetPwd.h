// Placeholder until the password prompt lands.
#pragma once

#include "platform/forms/window.h"

class frmGetPwd : public forms::Window {
 public:
  void Form_Load() override;
};
