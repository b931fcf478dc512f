#include "platform/forms/listbox.h"

#include "platform/forms/classic_look.h"
#include "platform/forms/qt_support.h"

#include <QListWidget>

namespace forms {
namespace {
QListWidget* ListOf(const Control& c) { return static_cast<QListWidget*>(c.widget()); }
}  // namespace

ListBox::ListBox(Control& parent) : Control(new QListWidget(ParentWidget(parent))) {
  QListWidget* list = ListOf(*this);
  UseClassicStyle(list);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int) {
    if (Click) Click();
  });
}

void ListBox::AddItem(const std::string& text) { ListOf(*this)->addItem(ToQString(text)); }

void ListBox::Clear() {
  QListWidget* list = ListOf(*this);
  QSignalBlocker quiet(list);
  list->clear();
}

int ListBox::ListCount() const { return ListOf(*this)->count(); }

std::string ListBox::List(int index) const {
  if (index < 0 || index >= ListCount()) throw Error("Invalid property array index");
  return FromQString(ListOf(*this)->item(index)->text());
}

int ListBox::ListIndex() const { return ListOf(*this)->currentRow(); }

void ListBox::SetListIndex(int index) {
  if (index < -1 || index >= ListCount()) throw Error("Invalid property value");
  QListWidget* list = ListOf(*this);
  list->setCurrentRow(index);
  if (index == -1) list->clearSelection();
}

}  // namespace forms
