// Placeholder until the saver window lands: a black full-screen window that
// closes on a key press.
#pragma once

#include "platform/forms/window.h"

class frmShow : public forms::Window {
 public:
  frmShow();
  void Form_Load() override;
};
