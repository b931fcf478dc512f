// A top-level window: shown modally, loaded afresh for each showing, closed
// by Unload. Each window of the program derives from it and overrides the
// handlers it answers.
#pragma once

#include "platform/forms/control.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace forms {

class Timer;
class CommandButton;

enum class BorderStyle { None, FixedSingle, FixedDialog, Sizable };
enum class WindowState { Normal, Minimized, Maximized };

class Window : public Control {
 public:
  Window();
  ~Window() override;

  // Runs Form_Load, shows the window (unless the load unloaded it) and handles
  // events until the window is unloaded. The window object must outlive the
  // call; it is safe to destroy once this returns.
  void ShowModal();

  // Closes the window: Form_Unload runs, its timers stop, it disappears at
  // once, and the ShowModal loop ends as soon as every handler on the stack
  // has returned.
  void Unload();
  bool IsLoaded() const { return loaded_; }

  // Left and Top place the frame's outer corner. Until the window is on
  // screen the window keeps the place itself: the toolkit's idea of a
  // position with or without the frame changes as it learns the frame.
  int Left() const override;
  int Top() const override;
  void SetLeft(int twips) override;
  void SetTop(int twips) override;
  void Move(int left, int top, int width, int height) override;

  // An empty caption is an empty title (not the program's name).
  void SetCaption(const std::string& caption);
  // Every style but Sizable keeps the window at the size it has when shown.
  // No window can be minimised or maximised from its frame: a window
  // manager that does it anyway sees the window put back at once.
  void SetBorderStyle(BorderStyle style);
  void SetControlBox(bool hasSystemMenu);  // false: cannot be closed from its frame
  // When no window manager frames the window (none runs, or the window is
  // one no manager sees, as under the lock guard), it draws its caption bar
  // itself, above its controls: the window grows by the bar's height.
  void SetOwnCaptionWhenUnframed() { ownCaption_ = true; }
  // The size with the window manager's frame (a title bar and a border, say),
  // in twips; the same as Width and Height when there is none. Left and Top
  // place the frame's outer corner.
  int FrameWidth();
  int FrameHeight();
  WindowState State() const { return state_; }
  void SetWindowState(WindowState state);

  // Enter presses the default button (or the focused button), Esc the cancel
  // button. The button Enter presses shows the dark outline.
  void SetDefaultButton(CommandButton* button);
  void SetCancelButton(CommandButton* button) { cancel_ = button; }
  // The order in which Tab and Shift+Tab move the focus round the controls
  // (those disabled or hidden at the moment are passed over); controls left
  // out are no Tab stops.
  void SetTabOrder(const std::vector<Control*>& order);
  // The control that gets the focus when the window appears; when it is
  // disabled then, the first enabled control of the tab order gets it.
  void SetInitialFocus(Control* control) { initialFocus_ = control; }

  // The saver's surface: the whole primary screen, no frame, above every
  // other window, shown without a window manager's help, pointer hidden.
  // Inside a host saver's window (platform/display/host_window.h), every window is
  // shown in that window instead, and the surface covers it.
  void SetScreenSurface();
  bool IsScreenSurface() const { return screenSurface_; }
  // Keeps the window above others (the password windows).
  void SetStaysOnTop();

  // Takes the keyboard and the pointer for this window, and the input focus.
  // Returns true when the keyboard grab is held; call again (on a timer) while
  // it is not: another client may hold a grab for a moment.
  bool GrabInput();
  bool HoldsKeyboard() const { return keyboardGrabbed_; }
  void ReleaseInput();

  // The program ends the moment this window unloads, after its unload
  // handler: the end of the display connection takes the window and the
  // grabs with it, sooner than hiding it and giving the grabs back would.
  void SetEndsProgram() { endsProgram_ = true; }

  // A number that identifies the window to the system (its X window id).
  unsigned long Handle() const;

  // The window a control belongs to (null for a control of no window).
  static Window* Of(const Control& control);

  // Handlers.
  virtual void Form_Load() {}
  virtual void Form_Unload() {}

 protected:
  // Called when the window has appeared on screen (after Form_Load).
  virtual void Form_Shown() {}
  // Called after the surface changed size with the host saver's window.
  virtual void Form_Resize() {}

 private:
  friend class Timer;
  friend class WindowBridge;
  void AddTimer(Timer* timer);
  void RemoveTimer(Timer* timer);
  bool HandleKey(int qtKey);
  // Gives the native window the size, frame and title hints before it is
  // mapped (the frame's size depends on them); `place` also tells the window
  // manager where the frame goes (at the show).
  void PrepareFrame(bool place);
  void KeepNormalState();
  void Show();

  bool loaded_ = false;
  bool unloaded_ = false;
  bool closable_ = true;
  bool screenSurface_ = false;
  BorderStyle border_ = BorderStyle::Sizable;
  std::optional<std::pair<int, int>> frameExtra_;  // pixels the frame adds across and down
  std::pair<int, int> frameAt_{0, 0};  // where the frame goes at the show, in pixels
  Window* owner_ = nullptr;  // the window this one was shown over, while it is shown
  bool ownCaption_ = false;
  class CaptionBar* captionBar_ = nullptr;  // the caption drawn by the window itself
  void AddCaptionBar();
  bool grabWanted_ = false;  // GrabInput was called: the input is to be this window's
  bool keyboardGrabbed_ = false;
  bool endsProgram_ = false;
  bool pointerGrabbed_ = false;
  WindowState state_ = WindowState::Normal;
  CommandButton* default_ = nullptr;
  CommandButton* cancel_ = nullptr;
  Control* initialFocus_ = nullptr;
  std::vector<Control*> tabOrder_;
  std::vector<Timer*> timers_;
};

}  // namespace forms
