// A single-line text box.
#pragma once

#include "platform/forms/control.h"

namespace forms {

class TextBox : public Control {
 public:
  explicit TextBox(Control& parent);
  ~TextBox() override;

  std::string Text() const;
  // Setting the text, by the user or the program, is a change.
  void SetText(const std::string& text);
  // Every character shows as `mask` (0: as typed).
  void SetPasswordChar(char mask);
  void SetMaxLength(int characters);
  // Empties the box and overwrites what of its text the toolkit lets us reach.
  void Wipe();

  Handler Change;
};

}  // namespace forms
