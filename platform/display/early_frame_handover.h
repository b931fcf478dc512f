// The toolkit's side of the early frame (early_frame.h): the saver's own
// window takes its place without the screen going black in between.
#pragma once

class QWidget;

namespace platform {

// For a top-level window about to be shown over the early frame, when one
// is up: until the window has painted, its mapping leaves the early frame's
// pixels on the screen; once its first paint has reached the screen, the
// early frame goes. The early frame lets go of the keyboard and the pointer
// at once, for the window to take; true when a key was pressed while it
// held them (the window has not seen that key).
bool ReplaceEarlyFrameWhenPainted(QWidget* window);

}  // namespace platform
