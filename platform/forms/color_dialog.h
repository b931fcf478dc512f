// The colour picker behind the common dialog: 48 basic colours, 16 custom
// colours, and a part opened by "Define Custom Colors >>" where a colour is
// mixed from its red, green and blue and added to the custom ones.
#pragma once

#include "platform/forms/control.h"

namespace forms {

class Window;

// Opens over `owner` on `color` and returns true with the chosen colour in it on OK;
// false, with `color` untouched, on Cancel. The custom colours are kept for
// the program's life.
bool ChooseColor(Window& owner, Color& color);

}  // namespace forms
