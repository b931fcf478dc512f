#include "setup/frmSetup.h"

frmSetup::frmSetup() {
  SetCaption("MURAL");
  Move(0, 0, 4890, 7065);
  Command3D1.Move(300, 300, 1200, 500);
  Command3D1.Clicked = [this] { Unload(); };
}
