// The system-modal window: the one window that stays above every other one
// and takes all input while it is up (the password prompt and its notice).
#pragma once

namespace platform {

// Makes the window with this handle (forms::Window::Handle) the system-modal
// window: it is kept above every other window, given the input focus, and
// holds the keyboard and pointer grabs, so that no other window of any
// program gets a key or a click. While the keyboard grab is not held (the
// window is not mapped yet, or another client holds a grab for a moment, an
// open menu say) it is tried again every tick, for as long as the window is
// shown. When it closes, the system-modal window it was shown over, if still
// shown, takes the grabs back. Returns the handle of that earlier window, 0
// when there is none; an unknown handle changes nothing.
unsigned long SetSysModalWindow(unsigned long handle);

}  // namespace platform
