// A window timer: ticks every Interval milliseconds while enabled and while
// its window is loaded. A tick that is due while the previous one is still
// running is dropped, as with the original toolkit's timers.
#pragma once

#include "platform/forms/control.h"

namespace forms {

class Timer {
 public:
  Timer(Window& owner, int intervalMs, bool enabled);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Interval() const { return interval_; }
  // 0 stops the ticks; a value outside 0 to 65535 raises Error.
  void SetInterval(long ms);

  Handler Tick;

 private:
  friend class Window;
  void Restart();
  void Stop();

  Window& owner_;
  int interval_;
  bool enabled_;
  bool running_ = false;
  bool inTick_ = false;
  int id_ = 0;
};

}  // namespace forms
