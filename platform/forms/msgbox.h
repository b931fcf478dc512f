// The message box.
#pragma once

#include <string>

namespace forms {

// Style: an icon plus the buttons, as the original toolkit numbers them.
enum MsgBoxStyle {
  kOkOnly = 0,
  kOkCancel = 1,
  kYesNo = 4,
  kCritical = 16,  // stop icon
  kQuestion = 32,
  kExclamation = 48,
  kInformation = 64,
};
enum MsgBoxResult { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

// Shows a modal message box; an empty title shows the program's title.
int MsgBox(const std::string& text, int style = kOkOnly, const std::string& title = "");

// The program's title, shown when a message box is given none.
inline constexpr const char* kAppTitle = "MURAL";

// Tests replace the message box: the hook receives what would be shown and
// returns the button pressed.
using MsgBoxHook = int (*)(const std::string& text, int style, const std::string& title);
void SetMsgBoxHook(MsgBoxHook hook);

}  // namespace forms
