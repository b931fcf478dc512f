// Lists and other scrolled controls draw their contents on an inner
// viewport widget, which takes the mouse events. This makes such a control
// report the mouse over its contents through its own MouseMove and
// MouseDown, in twips relative to the control.
#pragma once

namespace forms {

class Control;

// Does nothing for a control that does not scroll its contents.
void ReportViewportMouse(Control& control);

}  // namespace forms
