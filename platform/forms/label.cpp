#include "platform/forms/label.h"

#include "platform/forms/qt_support.h"

#include <QLabel>

namespace forms {

Label::Label(Control& parent, const std::string& caption)
    : Control(new QLabel(ParentWidget(parent))) {
  auto* label = static_cast<QLabel*>(widget());
  label->setText(ToQString(caption));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

std::string Label::Caption() const { return FromQString(static_cast<QLabel*>(widget())->text()); }

void Label::SetCaption(const std::string& caption) {
  static_cast<QLabel*>(widget())->setText(ToQString(caption));
  Fit();
}

void Label::SetAlignment(Alignment alignment) {
  auto* label = static_cast<QLabel*>(widget());
  Qt::Alignment h = alignment == Alignment::Center  ? Qt::AlignHCenter
                    : alignment == Alignment::Right ? Qt::AlignRight
                                                    : Qt::AlignLeft;
  label->setAlignment(h | Qt::AlignTop);
}

void Label::SetTransparent(bool transparent) {
  widget()->setAutoFillBackground(!transparent);
}

void Label::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  Fit();
}

void Label::SetWordWrap(bool wordWrap) {
  wordWrap_ = wordWrap;
  static_cast<QLabel*>(widget())->setWordWrap(wordWrap);
  Fit();
}

void Label::SetIgnoresMouse(bool ignores) {
  widget()->setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
}

void Label::SetAccessKeyTarget(Control& field) {
  static_cast<QLabel*>(widget())->setBuddy(field.widget());
}

void Label::Fit() {
  fitPending_ = autoSize_;
  if (widget()->isVisible()) Settle();
}

void Label::Settle() const {
  if (!fitPending_) return;
  fitPending_ = false;
  auto* label = static_cast<QLabel*>(widget());
  if (wordWrap_) {
    label->resize(label->width(), label->heightForWidth(label->width()));
  } else {
    label->adjustSize();
  }
}

}  // namespace forms
