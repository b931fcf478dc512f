// The window of the desktop's own screen saver (XScreenSaver,
// xfce4-screensaver, mate-screensaver) when MURAL runs as one of its hacks.
// MURAL then only draws into that window: the host saver decides when to
// blank, holds the keyboard and the pointer, asks for the password, and ends
// MURAL with SIGTERM.
#pragma once

#include "platform/display/host_request.h"

#include <functional>
#include <string>

class QWidget;

namespace platform {

// Opens the named window for drawing into and follows its size from then
// on; the program ends when that window is destroyed, and at once on
// SIGTERM. False, with the reason on standard error, when the command line
// names no usable window.
bool AttachToHostWindow(const std::string& commandLine);

// True once attached: the host window is then the program's screen.
bool InHostWindow();
int HostWidthPixels();
int HostHeightPixels();

// Shows a top-level widget as a child window of the host window, without
// raising or activating it. With `fill` the widget covers the host window
// and follows its size, and `resized` runs after each change.
void ShowInHostWindow(QWidget* widget, bool fill, std::function<void()> resized);

}  // namespace platform
