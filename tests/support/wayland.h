// A private headless Wayland compositor for end-to-end tests: sway, run as a
// scratch user (sway refuses root), with no input devices but the ones wtype
// makes, no Xwayland, and one 1280x1024 output with a blue background (so a
// screenshot can tell the desktop from the lock's black). The one with a
// session lock is sway 1.10 in the tree scripts/install-wayland-compositor
// builds; the one without is this system's own sway 1.7.
#pragma once

#include "e2e.h"

#include <filesystem>
#include <memory>
#include <string>

namespace e2e {

inline constexpr Rgb kDesktopBlue{0x33, 0x66, 0x99};

class Compositor {
 public:
  enum class Kind { WithSessionLock, WithoutSessionLock };
  // Starts the compositor and waits until it answers; throws
  // std::runtime_error with the reason when it cannot (the tree is missing,
  // or the compositor does not start).
  explicit Compositor(Kind kind = Kind::WithSessionLock);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // The value of WAYLAND_DISPLAY for a client: the socket's absolute path.
  std::string socket() const;
  // What every output shows, side by side as the compositor lays them out.
  Image screenshot() const;
  // Types text, or presses one key by its keysym name ("Return"), through a
  // virtual keyboard. Each call waits a moment before typing: the
  // compositor hands a new keyboard's keymap to clients first.
  void type(const std::string& text) const;
  void key(const std::string& keysym) const;
  // Adds a second 1280x1024 output (to the right of the first).
  void addOutput() const;

 private:
  int run(const std::vector<std::string>& command) const;

  Kind kind_;
  std::filesystem::path root_;        // the tree; "/" for the system's own
  std::filesystem::path runtimeDir_;  // as the compositor sees it
  std::unique_ptr<Process> sway_;
};

}  // namespace e2e
