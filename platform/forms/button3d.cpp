#include "platform/forms/button3d.h"

#include "platform/forms/classic_look.h"
#include "platform/forms/qt_support.h"

#include <QCheckBox>

namespace forms {
namespace {

QCheckBox* Box(const Control& c) { return static_cast<QCheckBox*>(c.widget()); }

}  // namespace

SSCheck::SSCheck(Control& parent, const std::string& caption)
    : Control(new QCheckBox(ParentWidget(parent))) {
  QCheckBox* box = Box(*this);
  UseClassicStyle(box);
  box->setText(ToQString(caption));
  box->setFocusPolicy(Qt::StrongFocus);
  // `clicked` comes from the user only (mouse or Space), never from setChecked.
  QObject::connect(box, &QCheckBox::clicked, box, [this](bool checked) {
    if (Click) Click(checked);
  });
}

std::string SSCheck::Caption() const { return FromQString(Box(*this)->text()); }
void SSCheck::SetCaption(const std::string& caption) { Box(*this)->setText(ToQString(caption)); }

bool SSCheck::Value() const { return Box(*this)->isChecked(); }
void SSCheck::SetValue(bool ticked) { Box(*this)->setChecked(ticked); }

void SSCheck::Press() {
  QCheckBox* box = Box(*this);
  box->setChecked(!box->isChecked());
  if (Click) Click(box->isChecked());
}

}  // namespace forms
