// The common dialogs: the colour picker and the font picker, opened by
// setting Action, with their results read back afterwards.
#pragma once

#include "platform/forms/control.h"

#include <functional>
#include <string>

namespace forms {

class Window;

// Action values.
inline constexpr int kActionColor = 3;
inline constexpr int kActionFont = 4;
// Font dialog flags.
inline constexpr long kFontScreenFonts = 0x1;
inline constexpr long kFontPrinterFonts = 0x2;
inline constexpr long kFontScalableOnly = 0x20000;

class CommonDialog {
 public:
  // The dialogs open over `owner`. The component itself is never seen.
  explicit CommonDialog(Window& owner);
  CommonDialog(const CommonDialog&) = delete;
  CommonDialog& operator=(const CommonDialog&) = delete;

  // With CancelError on, a cancelled dialog raises Error. Either way a
  // cancelled dialog leaves every result as it was.
  bool CancelError() const { return cancelError_; }
  void SetCancelError(bool raise) { cancelError_ = raise; }
  long Flags() const { return flags_; }
  void SetFlags(long flags) { flags_ = flags; }

  // Opens a dialog and returns when it is closed: kActionColor or
  // kActionFont. Any other action raises Error, and so does a font dialog
  // whose flags ask for neither screen nor printer fonts ("no fonts").
  void SetAction(int action);

  // Results, and the starting values of the next dialog.
  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  std::string FontName() const { return fontName_; }
  void SetFontName(const std::string& name) { fontName_ = name; }
  double FontSize() const { return fontSize_; }
  void SetFontSize(double points) { fontSize_ = points; }
  bool FontBold() const { return bold_; }
  void SetFontBold(bool on) { bold_ = on; }
  bool FontItalic() const { return italic_; }
  void SetFontItalic(bool on) { italic_ = on; }

 private:
  bool RunColorDialog();
  bool RunFontDialog();

  Window& owner_;
  bool cancelError_ = false;
  long flags_ = 0;
  Color color_ = 0;
  std::string fontName_;
  double fontSize_ = 8;
  bool bold_ = false, italic_ = false;
};

// Tests answer the dialogs in place of the user: the hook gets the component
// and the action, may set results through the setters, and returns true for
// OK, false for Cancel. nullptr restores the real dialogs.
using CommonDialogHook = std::function<bool(CommonDialog& dialog, int action)>;
void SetCommonDialogHook(CommonDialogHook hook);

}  // namespace forms
