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

PickList::PickList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFocusPolicy(Qt::StrongFocus);
  setUniformItemSizes(true);
}

int PickList::SelectedRow() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

void PickList::SelectRow(int row) {
  if (row < 0) {
    clearSelection();
    setCurrentRow(-1);
    return;
  }
  setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void PickList::focusInEvent(QFocusEvent* event) {
  // Past QAbstractItemView's own handler, which makes the first row current.
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();  // the focus frame
}

void PickList::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  viewport()->update();
}

void PickList::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  if (!hasFocus() || currentItem()) return;  // a current entry has its own
  // No entry is current: the focus rectangle goes round the first row.
  const int rowHeight = count() > 0 ? sizeHintForRow(0) : fontMetrics().height() + 2;
  QPainter p(viewport());
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.rect = QRect(0, 0, viewport()->width(), rowHeight);
  option.backgroundColor = palette().color(QPalette::Base);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}

void PickList::resizeEvent(QResizeEvent* event) {
  // Called for the list's own resizes and its viewport's. A resize of a
  // hidden list reaches it only when it shows, after fitting is over: a
  // height that is the fitted one is no new height asked for.
  if (!fitting_ && height() != fitted_) asked_ = height();
  QListWidget::resizeEvent(event);
  FitWholeRows();
}

void PickList::rowsInserted(const QModelIndex& parent, int start, int end) {
  QListWidget::rowsInserted(parent, start, end);
  FitWholeRows();
}

void PickList::FitWholeRows() {
  if (fitting_ || asked_ < 0 || count() == 0) return;
  const int rowHeight = sizeHintForRow(0);
  if (rowHeight <= 0) return;
  const int edges = 2 * frameWidth();
  const int rows = std::max(1, (asked_ - edges) / rowHeight);
  const int fitted = edges + rows * rowHeight;
  fitted_ = fitted;
  if (fitted == height()) return;
  fitting_ = true;
  resize(width(), fitted);
  fitting_ = false;
}

bool PickList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QListWidgetItem* entry = itemAt(help->pos());
    const QRect shown = entry ? visualItemRect(entry) : QRect();
    // Only a name cut short (at the list's edge, or by an ellipsis): one
    // shown whole needs no tip.
    const int room = std::min(shown.right(), viewport()->width() - 1) - shown.left() + 1;
    if (entry && fontMetrics().horizontalAdvance(entry->text()) + 6 > room) {
      QToolTip::showText(help->globalPos(), entry->text(), viewport(), shown);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QListWidget::viewportEvent(event);
}

template <typename Base>
void PickList::AsUserInput(Base base) {
  const int before = SelectedRow();
  base();
  const int after = SelectedRow();
  if (after >= 0 && after != before && Picked) Picked();
}

void PickList::keyPressEvent(QKeyEvent* event) {
  AsUserInput([&] { QListWidget::keyPressEvent(event); });
}

void PickList::mousePressEvent(QMouseEvent* event) {
  AsUserInput([&] { QListWidget::mousePressEvent(event); });
}

void PickList::mouseMoveEvent(QMouseEvent* event) {
  AsUserInput([&] { QListWidget::mouseMoveEvent(event); });
}

void NoSidewaysScrolling(QListWidget* list) {
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setTextElideMode(Qt::ElideRight);
}

}  // namespace forms
