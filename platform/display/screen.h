// The screen and the pointer, in the program's units: twips (1440 to the
// inch) for the screen, pixels for the pointer.
#pragma once

namespace platform {

// Twips per logical pixel of the primary screen: 1440 / its logical DPI
// (15 at 96 DPI).
double TwipsPerPixel();
double ScreenDpi();

// The primary screen's size in twips: its size in logical pixels times
// TwipsPerPixel. Inside a host saver's window, that window's size.
int ScreenWidthTwips();
int ScreenHeightTwips();

// Moves the pointer to a pixel position of the primary screen, clamped to the
// screen. A move to where the pointer already is does nothing at all, so
// parking a parked pointer reports no movement.
void SetCursorPos(int x, int y);

}  // namespace platform
