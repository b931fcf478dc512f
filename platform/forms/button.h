// A push button.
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

 protected:
  // For buttons of another look (the 3-D kit's): takes a widget of its own.
  CommandButton(QWidget* widget, const std::string& caption);

 private:
  void Connect();
};

}  // namespace forms
