// Whether MURAL runs as a hack of the desktop's own screen saver
// (host_window.h), and in which window, as the command line and the
// environment say; read before the toolkit is loaded.
#pragma once

#include <string>

namespace platform {

// True when the command line or the environment names a host window:
//   -window-id ID   that window (ID decimal, or hexadecimal after "0x"),
//                   -root given too or not
//   -root           the window in XSCREENSAVER_WINDOW, else the root window
//   no argument     the window in XSCREENSAVER_WINDOW, when that is set
// The options may have two dashes. Any other command line ("/S" above all)
// ignores XSCREENSAVER_WINDOW: a variable left over in the environment must
// not turn the locking saver into a mere picture.
bool AsksForHostWindow(const std::string& commandLine);

// What the command line and the environment name.
struct HostWindowRequest {
  bool asked = false;
  bool root = false;               // -root without XSCREENSAVER_WINDOW
  std::string id;                  // the window's number as given
  std::string from = "-window-id";  // where the number came from, for messages
};

HostWindowRequest ReadHostWindowRequest(const std::string& commandLine);

}  // namespace platform
