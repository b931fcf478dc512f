#include "platform/forms/button.h"

#include "platform/forms/qt_support.h"

#include <QPushButton>

namespace forms {

CommandButton::CommandButton(Control& parent, const std::string& caption)
    : CommandButton(new QPushButton(ParentWidget(parent)), caption) {}

CommandButton::CommandButton(QWidget* widget, const std::string& caption) : Control(widget) {
  auto* button = static_cast<QPushButton*>(this->widget());
  button->setText(ToQString(caption));
  button->setAutoDefault(false);
  Connect();
}

void CommandButton::Connect() {
  auto* button = static_cast<QPushButton*>(widget());
  QObject::connect(button, &QPushButton::clicked, button, [this] {
    if (Clicked) Clicked();
  });
}

std::string CommandButton::Caption() const {
  return FromQString(static_cast<QPushButton*>(widget())->text());
}

void CommandButton::SetCaption(const std::string& caption) {
  static_cast<QPushButton*>(widget())->setText(ToQString(caption));
}

void CommandButton::Press() {
  if (Clicked) Clicked();
}

}  // namespace forms
