// Placeholder until the setup dialog lands.
#pragma once

#include "platform/forms/button.h"
#include "platform/forms/window.h"

class frmSetup : public forms::Window {
 public:
  frmSetup();

 private:
  forms::CommandButton Command3D1{*this, "OK"};
};
