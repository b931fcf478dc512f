// A push button, drawn in the classic 3-D look (a raised bevel; the button
// Enter presses has a dark outline).
#pragma once

#include "platform/forms/control.h"

namespace forms {

class CommandButton : public Control {
 public:
  explicit CommandButton(Control& parent, const std::string& caption = "");

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // Presses the button from the program, as a click by the user does.
  void Press();

  Handler Clicked;

 private:
  friend class Window;
  // Whether this is its window's default button (Window::SetDefaultButton).
  void SetDefault(bool isDefault);
};

}  // namespace forms
