#include "platform/forms/pick_list.h"

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>

namespace forms {

template <typename View>
PickListOf<View>::PickListOf(QWidget* parent) : View(parent) {
  this->setSelectionMode(QAbstractItemView::SingleSelection);
  this->setFocusPolicy(Qt::StrongFocus);
  this->setUniformItemSizes(true);
}

template <typename View>
int PickListOf<View>::RowCount() const {
  return this->model() ? this->model()->rowCount(this->rootIndex()) : 0;
}

template <typename View>
int PickListOf<View>::SelectedRow() const {
  const QModelIndexList selected = this->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

template <typename View>
void PickListOf<View>::SelectRow(int row) {
  if (row < 0) this->clearSelection();
  this->selectionModel()->setCurrentIndex(this->model()->index(row, 0, this->rootIndex()),
                                          QItemSelectionModel::ClearAndSelect);
}

template <typename View>
void PickListOf<View>::reset() {
  View::reset();
  FitWholeRows();
}

template <typename View>
void PickListOf<View>::focusInEvent(QFocusEvent* event) {
  // Past QAbstractItemView's own handler, which makes the first row current.
  QAbstractScrollArea::focusInEvent(event);
  this->viewport()->update();  // the focus frame
}

template <typename View>
void PickListOf<View>::focusOutEvent(QFocusEvent* event) {
  View::focusOutEvent(event);
  this->viewport()->update();
}

template <typename View>
void PickListOf<View>::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  if (!this->hasFocus() || this->currentIndex().isValid()) return;  // a current entry has its own
  // No entry is current: the focus rectangle goes round the first row.
  const int rowHeight = RowCount() > 0 ? this->sizeHintForRow(0) : this->fontMetrics().height() + 2;
  QPainter p(this->viewport());
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.rect = QRect(0, 0, this->viewport()->width(), rowHeight);
  option.backgroundColor = this->palette().color(QPalette::Base);
  this->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}

template <typename View>
void PickListOf<View>::resizeEvent(QResizeEvent* event) {
  // Called for the list's own resizes and its viewport's. A resize of a
  // hidden list reaches it only when it shows, after fitting is over: a
  // height that is the fitted one is no new height asked for.
  if (!fitting_ && this->height() != fitted_) asked_ = this->height();
  View::resizeEvent(event);
  FitWholeRows();
}

template <typename View>
void PickListOf<View>::rowsInserted(const QModelIndex& parent, int start, int end) {
  View::rowsInserted(parent, start, end);
  FitWholeRows();
}

template <typename View>
void PickListOf<View>::FitWholeRows() {
  if (fitting_ || asked_ < 0 || RowCount() == 0) return;
  const int rowHeight = this->sizeHintForRow(0);
  if (rowHeight <= 0) return;
  const int edges = 2 * this->frameWidth();
  const int rows = std::max(1, (asked_ - edges) / rowHeight);
  const int fitted = edges + rows * rowHeight;
  fitted_ = fitted;
  if (fitted == this->height()) return;
  fitting_ = true;
  this->resize(this->width(), fitted);
  fitting_ = false;
}

template <typename View>
bool PickListOf<View>::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex entry = this->indexAt(help->pos());
    const QRect shown = entry.isValid() ? this->visualRect(entry) : QRect();
    const QString text = entry.data(Qt::DisplayRole).toString();
    // Only a name cut short (at the list's edge, or by an ellipsis): one
    // shown whole needs no tip.
    const int room = std::min(shown.right(), this->viewport()->width() - 1) - shown.left() + 1;
    if (entry.isValid() && this->fontMetrics().horizontalAdvance(text) + 6 > room) {
      QToolTip::showText(help->globalPos(), text, this->viewport(), shown);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return View::viewportEvent(event);
}

template <typename View>
template <typename Base>
void PickListOf<View>::AsUserInput(Base base) {
  const int before = SelectedRow();
  base();
  const int after = SelectedRow();
  if (after >= 0 && after != before && Picked) Picked();
}

template <typename View>
void PickListOf<View>::keyPressEvent(QKeyEvent* event) {
  AsUserInput([&] { View::keyPressEvent(event); });
}

template <typename View>
void PickListOf<View>::mousePressEvent(QMouseEvent* event) {
  AsUserInput([&] { View::mousePressEvent(event); });
}

template <typename View>
void PickListOf<View>::mouseMoveEvent(QMouseEvent* event) {
  AsUserInput([&] { View::mouseMoveEvent(event); });
}

template class PickListOf<QListWidget>;
template class PickListOf<QListView>;

void NoSidewaysScrolling(QAbstractItemView* list) {
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setTextElideMode(Qt::ElideRight);
}

}  // namespace forms
