// A failed step that does not stop the steps after it, in the windows'
// handlers and in the start-up alike (which runs before the toolkit is
// loaded, so nothing here needs it).
#pragma once

#include <functional>
#include <initializer_list>
#include <stdexcept>

namespace forms {

// A property that cannot take the value it is given raises this; handlers
// that carry on past a failed step catch it (see ResumeNext).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs each step in turn; a step that raises `Failure` (Error, unless the
// caller carries on past more) is skipped and the next one runs.
template <class Failure = Error>
void ResumeNext(std::initializer_list<std::function<void()>> steps) {
  for (const auto& step : steps) {
    try {
      step();
    } catch (const Failure&) {
      // The step has no effect; the next one runs.
    }
  }
}

}  // namespace forms
