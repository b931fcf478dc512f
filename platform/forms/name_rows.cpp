#include "platform/forms/name_rows.h"

#include "platform/forms/qt_support.h"

#include <utility>

namespace forms {

void NameRows::Show(Names names) {
  beginResetModel();
  names_ = std::move(names);
  endResetModel();
}

int NameRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_->size());
}

QVariant NameRows::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  return ToQString((*names_)[static_cast<size_t>(index.row())]);
}

}  // namespace forms
