// The keyboard's way round a dialog.
#pragma once

#include <vector>

namespace forms {

class Control;
class Window;

// Tab and Shift+Tab go round exactly these controls, in this order (those
// disabled or hidden at the moment are passed over); the window itself is
// no stop on the way, so no press of Tab is lost on it.
void SetTabCycle(Window& window, const std::vector<Control*>& order);

}  // namespace forms
