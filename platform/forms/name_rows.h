// The rows of a list of names, made as the view asks for them: a directory
// of 100,000 files costs one row for each name on the screen, not one
// item and one converted string for every name when the list fills.
#pragma once

#include <QAbstractListModel>

#include <memory>
#include <string>
#include <vector>

namespace forms {

class NameRows : public QAbstractListModel {
 public:
  using Names = std::shared_ptr<const std::vector<std::string>>;
  using QAbstractListModel::QAbstractListModel;

  // The rows become these names (shared, not copied), all at once: views
  // see one reset, which clears their selection.
  void Show(Names names);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The name (UTF-8) as text, for showing, the keyboard search and tooltips.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  Names names_ = std::make_shared<const std::vector<std::string>>();
};

}  // namespace forms
