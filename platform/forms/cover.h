// Black windows over the screens, above every other window (none under the
// lock guard, whose cover is over every screen already). The saver puts
// one over each screen but the primary one (which its own window covers);
// the password prompt keeps one over every screen, so that the desktop never
// shows while the password is asked.
#pragma once

#include "platform/forms/control.h"

#include <memory>

namespace forms {

class ScreenCover {
 public:
  enum class Screens { AllButPrimary, All };
  explicit ScreenCover(Screens which);
  ~ScreenCover();
  ScreenCover(const ScreenCover&) = delete;
  ScreenCover& operator=(const ScreenCover&) = delete;

  // Input over the cover: positions in twips relative to the primary
  // screen's top-left corner.
  MouseHandler MouseMove;
  MouseHandler MouseDown;
  KeyHandler KeyDown;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace forms
