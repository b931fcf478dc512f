#include "saver/frmShow.h"

#include "startup/helpers.h"

frmShow::frmShow() {
  SetBorderStyle(forms::BorderStyle::None);
  SetWindowState(forms::WindowState::Maximized);
  SetBackColor(0);
  KeyDown = [this](int, int) { Unload(); };
}

void frmShow::Form_Load() { CenterForm(*this); }
