// The forms toolkit the windows are built from: every control is a thin
// handle over a Qt widget, with its geometry in twips and its events as
// plain callbacks. Windows and controls never show Qt to the program.
#pragma once

#include "platform/forms/resume_next.h"

#include <functional>
#include <string>

class QWidget;

namespace forms {

// Colours are numbers of the form red + 256 * green + 65536 * blue.
using Color = long;
constexpr Color RGB(int r, int g, int b) { return r + 256L * g + 65536L * b; }

// Mouse buttons and shift state as the events report them.
enum MouseButton { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
enum ShiftState { kShift = 1, kCtrl = 2, kAlt = 4 };

using MouseHandler = std::function<void(int button, int shift, float x, float y)>;
using KeyHandler = std::function<void(int keyCode, int shift)>;
using Handler = std::function<void()>;

class Window;

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  // Position and size in twips, relative to the parent's client area (a
  // window's position is that of its frame's outer corner).
  virtual int Left() const;
  virtual int Top() const;
  int Width() const;
  int Height() const;
  virtual void SetLeft(int twips);
  virtual void SetTop(int twips);
  void SetWidth(int twips);
  void SetHeight(int twips);
  virtual void Move(int left, int top, int width, int height);

  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  void SetFocus();
  bool HasFocus() const;

  Color BackColor() const;
  void SetBackColor(Color color);
  Color ForeColor() const;
  void SetForeColor(Color color);

  // Font name of an installed family (Error otherwise), size in points (Error
  // when not a usable size).
  std::string FontName() const;
  void SetFontName(const std::string& name);
  double FontSize() const;
  void SetFontSize(double points);
  void SetFontBold(bool bold);
  // A design font: taken as it is, with the system's nearest match.
  void SetDesignFont(const std::string& name, double points, bool bold = false);

  // Events. Mouse positions are in twips relative to this control.
  MouseHandler MouseMove;
  MouseHandler MouseDown;
  KeyHandler KeyDown;
  // Focus moves between the controls of a window, reported after the event
  // that moved the focus (a mouse press on the new control comes first).
  // Switching to another window is not a focus move.
  Handler GotFocus;
  Handler LostFocus;

  // The widget behind the control, for the toolkit's own code.
  QWidget* widget() const { return widget_; }

 protected:
  explicit Control(QWidget* widget);
  static QWidget* ParentWidget(Control& parent);
  // Called after the font changed, for controls that size themselves to it.
  virtual void FontChanged() {}
  // Called before the geometry is read or the control is shown, for controls
  // that put off sizing themselves until then.
  virtual void Settle() const {}

 private:
  friend class EventBridge;
  QWidget* widget_;  // null once Qt has deleted the widget with its parent
};

}  // namespace forms
