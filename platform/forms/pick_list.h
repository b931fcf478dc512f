// The Qt list behind the toolkit's list box, file list and directory list,
// for the toolkit's own code.
//
// An entry is picked when the user selects it: a mouse press or drag onto
// it, or a key that moves the selection (the arrows, Page Up and Down, Home,
// End, typing the start of a name). The focus arriving picks nothing: Qt's
// own lists make their first entry current then, which would read as a pick.
// The selected entry is the one shown highlighted.
//
// As the classic list boxes, it shows whole rows only: its height is cut
// down to a whole number of rows (at least one) once it has rows to measure.
// With the focus it shows a focus rectangle, on the first row when no
// entry is current. An entry too long for the list shows in full in a tooltip.
#pragma once

#include <QListView>
#include <QListWidget>

#include <functional>

namespace forms {

// `View` is QListWidget for a list that holds its rows, QListView for one
// whose model makes them as they are shown.
template <typename View>
class PickListOf : public View {
 public:
  explicit PickListOf(QWidget* parent);

  // The selected entry's row, or -1.
  int SelectedRow() const;
  // Selects a row (-1: none) and makes it current; not a pick.
  void SelectRow(int row);

  // Runs after each pick by the user, with the new selection in place.
  std::function<void()> Picked;

  // The model's rows were replaced (a reset): refits the height.
  void reset() override;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  int RowCount() const;
  // Runs one input event, and reports a pick when it changed the selection.
  template <typename Base>
  void AsUserInput(Base base);
  void FitWholeRows();

  int asked_ = -1;  // the height the list was given, before whole rows
  int fitted_ = -1;  // the height with whole rows
  bool fitting_ = false;
};

extern template class PickListOf<QListWidget>;
extern template class PickListOf<QListView>;
// The list box's and the directory list's, which hold their rows.
using PickList = PickListOf<QListWidget>;
// The file list's, whose rows its model makes as they are shown.
using PickView = PickListOf<QListView>;

// A name too long for the list ends in an ellipsis instead of bringing up a
// horizontal scroll bar, which would hide the bottom row.
void NoSidewaysScrolling(QAbstractItemView* list);

}  // namespace forms
