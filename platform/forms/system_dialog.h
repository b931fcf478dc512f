// What the system's own dialogs share (the message box, the colour and the
// font pickers): a fixed frame with a caption, the classic look in the
// system font, a place in the middle of their owner or the screen, and a result that says
// which button closed them.
#pragma once

#include "platform/forms/window.h"

#include <string>

namespace forms {

class SystemDialog : public Window {
 protected:
  explicit SystemDialog(const std::string& caption);
  // The dialogs are laid out in pixels, as the system's are: a length in
  // pixels as the twips the controls take.
  static int Px(int pixels);
  // Call once every control exists and the window has its size.
  void FinishLayout();

  // Shows the dialog, its frame centred over `owner`'s (on the screen without
  // one) and kept on the screen, and waits until it closes. True when it closed through OK
  // (Accept), false otherwise (Cancel, Esc, the frame's close button).
  bool Run(Window* owner = nullptr);
  void Accept();
  void Reject();

 private:
  bool accepted_ = false;
};

}  // namespace forms
