// The saver's first picture on the screen before the toolkit has started:
// a black window over the primary screen, drawn with plain Xlib on a
// connection of its own, with a common bitmap put on it strip by strip as
// the file is read. The toolkit's saver window takes its place once it has
// painted the same picture at the same place.
#pragma once

#include <string>

namespace platform {

// Shows the bitmap at a Windows-style path, placed as the saver places its
// picture (the middles of picture and screen together, what lies beyond the
// screen cut off). Only a bitmap whose rows convert directly, on a 24-bit
// true-colour screen whose primary screen is known, at the toolkit's 96 DPI
// without scaling: anywhere else the toolkit could place the picture
// elsewhere. False, and nothing shown, otherwise. While it is up it holds
// the keyboard and the pointer, as the saver's window does once shown.
bool ShowEarlyFrame(const std::string& winPath);

// Lets go of the keyboard and the pointer, for the window that takes them
// next; true when a key was pressed while the early frame held them.
bool ReleaseEarlyFrameInput();

// Takes the keyboard and the pointer back, when the window that was to take
// them could not; nothing with no early frame up.
void RetakeEarlyFrameInput();

// True while an early frame is on the screen.
bool EarlyFrameShown();

// Takes the early frame off the screen, and its connection down; the
// caller has made sure that what replaces it is on the screen.
void TakeDownEarlyFrame();

}  // namespace platform
