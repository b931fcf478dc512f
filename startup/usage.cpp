/*
 * Compares the first argument with four fixed spellings and, on a match, writes one fixed text
 * through a shared helper whose result becomes the exit status. Later arguments are not looked at,
 * so "mural /S --help" gives nullopt.
 */
#include "startup/usage.h"

#include <cstdio>
#include <string_view>

namespace {

// The command line test matches the first line exactly and searches for several option and
// variable names, so rewording can break it.
constexpr const char kUsage[] =
    "usage: mural [/C | /S]\n"
    "       mural -root | -window-id ID\n"
    "       mural --help | --version\n"
    "\n"
    "A picture screen saver and screen lock, and its own setup program.\n"
    "\n"
    "  /C             open the setup dialog (/c works too)\n"
    "  /S             run the screen saver; any other argument, or none, does the same\n"
    "  -root          draw the pictures into the host saver's window (XSCREENSAVER_WINDOW),\n"
    "                 else onto the root window: as a hack of XScreenSaver,\n"
    "                 xfce4-screensaver or mate-screensaver\n"
    "  -window-id ID  draw the pictures into the window ID (decimal, or hexadecimal after 0x)\n"
    "  -h, --help     print this text and end\n"
    "  -V, --version  print the version and end\n"
    "The options -root and -window-id may also be spelt with two dashes.\n"
    "\n"
    "Environment:\n"
    "  DISPLAY              the X display to run on\n"
    "  MURAL_DRIVE_C        the host directory that drive C: of the settings stands for (/)\n"
    "  XDG_CONFIG_HOME      the folder of mural/mural.ini (~/.config)\n"
    "  XSCREENSAVER_WINDOW  the host saver's window, for -root or no argument\n"
    "  XSS_SLEEP_LOCK_FD    xss-lock's sleep lock, let go once the screen is locked\n"
    "\n"
    "The settings are made with mural /C and kept in ~/.config/mural/mural.ini.\n"
    "See mural(1).\n";

// fputs may only fill the buffer; the flush makes a failed write, such as a full disk, show here.
bool Print(const char* text) { return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0; }

}  // namespace

std::optional<int> AnswerInformationRequest(int argc, char** argv) {
  // Must come before argv[1] is read: with no arguments that pointer is null.
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return Print(kUsage) ? 0 : 1;
  // Literals join at compile time, so MURAL_VERSION must be a string literal.
  if (first == "--version" || first == "-V") return Print("mural " MURAL_VERSION "\n") ? 0 : 1;
  return std::nullopt;
}
