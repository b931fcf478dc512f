#include "platform/forms/commondialog.h"

#include "platform/forms/qt_support.h"
#include "platform/forms/window.h"

#include <QColorDialog>
#include <QFontDialog>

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
  const bool bold = bold_, italic = italic_, underline = underline_, strikethru = strikethru_;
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
  bold_ = bold, italic_ = italic, underline_ = underline, strikethru_ = strikethru;
  if (cancelError_) throw Error("Cancel was selected");
}

bool CommonDialog::RunColorDialog() {
  const QColor chosen = QColorDialog::getColor(ToQColor(color_), owner_.widget(), "Color");
  if (!chosen.isValid()) return false;
  color_ = FromQColor(chosen);
  return true;
}

bool CommonDialog::RunFontDialog() {
  QFont initial;
  if (!fontName_.empty()) initial.setFamily(ToQString(fontName_));
  if (fontSize_ > 0) initial.setPointSizeF(fontSize_);
  initial.setBold(bold_);
  initial.setItalic(italic_);
  initial.setUnderline(underline_);
  initial.setStrikeOut(strikethru_);

  QFontDialog::FontDialogOptions options;
  if (flags_ & kFontScalableOnly) options |= QFontDialog::ScalableFonts;
  if (flags_ & kFontFixedPitchOnly) options |= QFontDialog::MonospacedFonts;
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, initial, owner_.widget(), "Font", options);
  if (!ok) return false;
  fontName_ = FromQString(chosen.family());
  fontSize_ = chosen.pointSizeF();
  bold_ = chosen.bold();
  italic_ = chosen.italic();
  underline_ = chosen.underline();
  strikethru_ = chosen.strikeOut();
  return true;
}

}  // namespace forms
