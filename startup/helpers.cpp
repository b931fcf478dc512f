#include "startup/helpers.h"

#include "platform/clock.h"
#include "platform/display/screen.h"
#include "platform/forms/window.h"

#include <cmath>

float LastX = 0;
float LastY = 0;
bool InDelay = false;

long RoundHalfEven(double value) { return std::lrint(value); }  // the default mode rounds to even

void CenterForm(forms::Window& window) {
  if (window.State() != forms::WindowState::Normal) return;
  // The frame is what the user sees: title bar and border count.
  const long top = RoundHalfEven((platform::ScreenHeightTwips() - window.FrameHeight()) / 2.0);
  const long left = RoundHalfEven((platform::ScreenWidthTwips() - window.FrameWidth()) / 2.0);
  window.SetTop(top < 0 ? 0 : static_cast<int>(top));
  window.SetLeft(left < 0 ? 0 : static_cast<int>(left));
}

void ParkCursor() {
  // The screen's size in twips is far beyond its last pixel; the pointer
  // is clamped to the bottom-right pixel.
  const int x = platform::ScreenWidthTwips();
  const int y = platform::ScreenHeightTwips();
  platform::SetCursorPos(x, y);
  LastX = static_cast<float>(x);
  LastY = static_cast<float>(y);
}

void Delay(int seconds) {
  if (seconds <= 0) return;
  if (InDelay) return;  // a wait further up the call chain is running
  InDelay = true;
  constexpr float SecondsPerDay = 24 * 60 * 60;
  platform::Clock& clock = platform::GetClock();
  float start = static_cast<float>(clock.SecondsSinceMidnight());
  float elapsed = 0;
  do {
    clock.DoEvents();
    const float now = static_cast<float>(clock.SecondsSinceMidnight());
    if (now < start) start -= SecondsPerDay;  // midnight has passed
    elapsed = now - start;
  } while (elapsed < static_cast<float>(seconds));
  InDelay = false;
}
