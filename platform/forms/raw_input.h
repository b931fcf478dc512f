// The user's key presses and pointer movements anywhere on the display, seen
// without a grab or the focus (XInput 2 raw events on a connection of its
// own). For a window that must answer the user before it is on screen:
// until then the keys go to whatever window has the focus. Moves of the
// pointer by a program (the saver parking it) are not the user's and are
// not seen.
#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace forms {

class Control;

class RawInput {
 public:
  // Watches from now on; sees nothing where there is no X display.
  RawInput();
  ~RawInput();
  RawInput(const RawInput&) = delete;
  RawInput& operator=(const RawInput&) = delete;

  // Hands what came since the last look to the control's handlers, from the
  // event loop like the events it stands for: a key press as KeyDown (key
  // code 0), else a move of the pointer as MouseMove at its place on the
  // screen, in twips.
  void HandTo(Control& control);

 private:
  struct Seen {
    bool key = false;
    // The pointer's position in pixels, when the user moved it.
    std::optional<std::pair<int, int>> pointerMovedTo;
  };
  Seen Take();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace forms
