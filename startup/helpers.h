// Small helpers every window uses: centring, parking the pointer, waiting.
#pragma once

namespace forms {
class Window;
}

// Last known pointer position in twips: set by ParkCursor and by the saver
// window's activity test. 0 until first set.
extern float LastX;
extern float LastY;

// True while a Delay wait runs; nested waits then return at once.
extern bool InDelay;

// Places a window in the middle of the screen (top before left, never off
// the top or left edge). A minimised or maximised window is not moved.
void CenterForm(forms::Window& window);

// Sends the pointer to the bottom-right corner and records where it was
// sent: the screen's size in twips, one pixel beyond the clamped position.
void ParkCursor();

// Waits `seconds` by the time-of-day clock while every event keeps being
// handled. Returns at once for seconds <= 0 and when a wait already runs.
void Delay(int seconds);

// Rounds to the nearest whole number, an exact half to the even neighbour.
long RoundHalfEven(double value);
