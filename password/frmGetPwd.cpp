#include "password/frmGetPwd.h"

#include "startup/globals.h"

void frmGetPwd::Form_Load() {
  PwdAccepted = "True";
  Unload();
}
