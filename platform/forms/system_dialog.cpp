#include "platform/forms/system_dialog.h"

#include "platform/display/screen.h"
#include "platform/forms/classic_look.h"
#include "platform/forms/qt_support.h"

#include <algorithm>

namespace forms {

SystemDialog::SystemDialog(const std::string& caption) {
  SetCaption(caption);
  SetBorderStyle(BorderStyle::FixedDialog);
  SetDesignFont("MS Sans Serif", 8, true);
}

int SystemDialog::Px(int pixels) { return PixelsToTwips(pixels); }

void SystemDialog::FinishLayout() { ApplyClassicLook(*this); }

bool SystemDialog::Run(const Window* owner) {
  accepted_ = false;
  const int screenWidth = platform::ScreenWidthTwips(), screenHeight = platform::ScreenHeightTwips();
  const bool over = owner && owner->IsLoaded();
  const int left = over ? owner->Left() + (owner->Width() - Width()) / 2 : (screenWidth - Width()) / 2;
  const int top = over ? owner->Top() + (owner->Height() - Height()) / 2 : (screenHeight - Height()) / 2;
  SetLeft(std::clamp(left, 0, std::max(0, screenWidth - Width())));
  SetTop(std::clamp(top, 0, std::max(0, screenHeight - Height())));
  ShowModal();
  return accepted_;
}

void SystemDialog::Accept() {
  accepted_ = true;
  Unload();
}

void SystemDialog::Reject() {
  accepted_ = false;
  Unload();
}

}  // namespace forms
