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

bool SystemDialog::Run(Window* owner) {
  accepted_ = false;
  // Left and Top place the frame, so the frames are what is centred: the
  // title bar would put the dialog half its height too low otherwise.
  const int screenWidth = platform::ScreenWidthTwips(), screenHeight = platform::ScreenHeightTwips();
  const int width = FrameWidth(), height = FrameHeight();
  const bool over = owner && owner->IsLoaded();
  const int left = over ? owner->Left() + (owner->FrameWidth() - width) / 2 : (screenWidth - width) / 2;
  const int top = over ? owner->Top() + (owner->FrameHeight() - height) / 2 : (screenHeight - height) / 2;
  SetLeft(std::clamp(left, 0, std::max(0, screenWidth - width)));
  SetTop(std::clamp(top, 0, std::max(0, screenHeight - height)));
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
