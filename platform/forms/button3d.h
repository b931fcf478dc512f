// The 3-D control kit's push button and check box.
#pragma once

#include "platform/forms/button.h"

#include <functional>
#include <string>

namespace forms {

// The kit's push button: the program's own CommandButton, whose raised
// bevel is the kit's (Space or Enter while it has the focus, or a click).
class SSCommand : public CommandButton {
 public:
  using CommandButton::CommandButton;
};

// A check box whose click handler receives the box's new value.
class SSCheck : public Control {
 public:
  explicit SSCheck(Control& parent, const std::string& caption = "");

  std::string Caption() const;
  void SetCaption(const std::string& caption);

  bool Value() const;
  // Ticks or clears the box from the program. This is quiet: Click runs only
  // when the user changes the box (a click, or Space while it has the focus)
  // or through Press.
  void SetValue(bool ticked);
  // Toggles the box as a click by the user does, Click included.
  void Press();

  std::function<void(bool value)> Click;
};

}  // namespace forms
