// A horizontal scroll bar: a whole-number value between Min and Max, moved
// by SmallChange with the arrow buttons and keys (Left and Up back, Right
// and Down forward), by LargeChange with a click in the trough or Page Up
// (back) and Page Down (forward); Home and End go to Min and Max.
#pragma once

#include "platform/forms/control.h"

namespace forms {

class HScrollBar : public Control {
 public:
  // Starts with Min 0, Max 32767, SmallChange 1, LargeChange 1, Value 0.
  explicit HScrollBar(Control& parent);

  int Min() const;
  int Max() const;
  void SetMin(int value);  // the value is pulled into the new range
  void SetMax(int value);
  int SmallChange() const;
  int LargeChange() const;
  void SetSmallChange(int step);
  void SetLargeChange(int step);

  int Value() const;
  // A value outside Min to Max raises Error and changes nothing.
  void SetValue(int value);

  // Runs on every change of the value, by the user or the program.
  Handler Change;
};

}  // namespace forms
