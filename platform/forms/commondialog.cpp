#include "platform/forms/commondialog.h"

#include "platform/forms/color_dialog.h"
#include "platform/forms/font_dialog.h"

namespace forms {
namespace {
CommonDialogHook& Hook() {
  static CommonDialogHook hook;
  return hook;
}
}  // namespace

void SetCommonDialogHook(CommonDialogHook hook) { Hook() = std::move(hook); }

CommonDialog::CommonDialog(Window& owner) : owner_(owner) {}

void CommonDialog::SetAction(int action) {
  if (action != kActionColor && action != kActionFont) throw Error("Unsupported common dialog action");
  if (action == kActionFont && (flags_ & (kFontScreenFonts | kFontPrinterFonts)) == 0)
    throw Error("There are no fonts installed");

  // The dialog works on a copy, so that a cancel changes nothing.
  CommonDialog* self = this;
  const Color color = color_;
  const std::string fontName = fontName_;
  const double fontSize = fontSize_;
  const bool bold = bold_, italic = italic_;
  bool ok = false;
  if (Hook()) {
    ok = Hook()(*self, action);
  } else {
    ok = action == kActionColor ? RunColorDialog() : RunFontDialog();
  }
  if (ok) return;
  color_ = color;
  fontName_ = fontName;
  fontSize_ = fontSize;
  bold_ = bold, italic_ = italic;
  if (cancelError_) throw Error("Cancel was selected");
}

bool CommonDialog::RunColorDialog() { return ChooseColor(owner_, color_); }

bool CommonDialog::RunFontDialog() {
  FontChoice font{fontName_, fontSize_, bold_, italic_};
  if (!ChooseFont(owner_, font, (flags_ & kFontScalableOnly) != 0)) return false;
  fontName_ = font.name;
  fontSize_ = font.size;
  bold_ = font.bold;
  italic_ = font.italic;
  return true;
}

}  // namespace forms
