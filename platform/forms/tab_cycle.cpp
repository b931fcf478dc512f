#include "platform/forms/tab_cycle.h"

#include "platform/forms/window.h"

#include <QWidget>

namespace forms {

void SetTabCycle(Window& window, const std::vector<Control*>& order) {
  window.SetTabOrder(order);
  if (!order.empty()) window.widget()->setFocusPolicy(Qt::NoFocus);
}

}  // namespace forms
