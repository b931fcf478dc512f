/*
 * Keeps a clock timer going while the timer is enabled, its interval is positive and its window is
 * loaded; each change of setting goes through Restart, which stops the old run first.
 */
#include "platform/forms/timer.h"

#include "platform/clock.h"
#include "platform/forms/window.h"

namespace forms {

Timer::Timer(Window& owner, int intervalMs, bool enabled)
    : owner_(owner), interval_(intervalMs), enabled_(enabled) {
  owner_.AddTimer(this);
}

Timer::~Timer() {
  Stop();
  owner_.RemoveTimer(this);
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

void Timer::SetInterval(long ms) {
  if (ms < 0 || ms > 65535) throw Error("Invalid property value");
  interval_ = static_cast<int>(ms);
  Restart();
}

void Timer::Restart() {
  Stop();
  // Window::ShowModal calls Restart once loaded_ is set, so a timer enabled earlier starts then.
  if (!enabled_ || interval_ <= 0 || !owner_.IsLoaded()) return;
  running_ = true;
  id_ = platform::GetClock().StartTimer(interval_, [this] {
    if (inTick_ || !Tick) return;
    inTick_ = true;
    Tick();
    inTick_ = false;
  });
}

void Timer::Stop() {
  if (!running_) return;
  running_ = false;
  platform::GetClock().StopTimer(id_);
}

}  // namespace forms
