// The toolkit's side of the early frame (early_frame.h): the saver's own
// window takes its place without the screen going black in between.
#pragma once

#include <functional>

class QWidget;

namespace platform {

// For a top-level window about to be shown over the early frame, when one
// is up: until the window has painted, its mapping leaves the early frame's
// pixels on the screen; once its first paint has reached the screen,
// `painted` runs and the early frame goes. The early frame holds the
// keyboard and the pointer until the window takes them (see
// ReleaseEarlyFrameInput), so `painted` is the window's last chance to take
// them before the early frame's end lets them go.
void ReplaceEarlyFrameWhenPainted(QWidget* window, std::function<void()> painted);

}  // namespace platform
