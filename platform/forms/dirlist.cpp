/*
 * Shows one directory of drive C with its ancestors above it and its subdirectories below, and
 * lets the user move through the tree. A new path is first brought to its form on disk, then
 * stored in path_, and Rebuild derives everything else from it: entries_, the rows of the widget,
 * and the files kept for a file list. Row i of the widget is entries_[i], so the two must be
 * filled together. Change runs last, when the new state is complete.
 */
#include "platform/forms/dirlist.h"

#include "platform/forms/classic_look.h"
#include "platform/forms/pick_list.h"
#include "platform/forms/qt_support.h"
#include "platform/settings/paths.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <utility>

namespace forms {
namespace {

constexpr const char* kRoot = "C:\\";
constexpr int kIndentPixels = 8;
constexpr int kLevelRole = Qt::UserRole + 1;

// The directory names of a path below the root: "C:\a\b" gives {"a", "b"}.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 3;  // after "C:\"
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    // Doubled or trailing separators give empty names, which are dropped.
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The path in the letter case on disk, without a trailing separator except
// at the root; nullopt when it names no existing directory.
std::optional<std::string> Canonical(const std::string& winDir) {
  if (!platform::DirectoryExists(winDir)) return std::nullopt;
  const std::optional<std::string> host = platform::HostPath(winDir);
  if (!host) return std::nullopt;
  return platform::WinPath(*host);
}

// Indents each entry by its depth in the tree.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem indented(option);
    indented.rect.adjust(index.data(kLevelRole).toInt() * kIndentPixels, 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
  }
  // Adds the width that paint shifts by, so that the end of a deep entry still counts in the row's
  // size.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += index.data(kLevelRole).toInt() * kIndentPixels;
    return size;
  }
};

}  // namespace

// Opens the highlighted entry on a double-click or Enter.
class DirListWidget : public PickList {
 public:
  DirListWidget(QWidget* parent, DirList& owner) : PickList(parent), owner_(owner) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // The key event stays accepted here, so Qt does not pass Enter on to the parent as well.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0) {
      owner_.Open(currentRow());
      return;
    }
    PickList::keyPressEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Null when the double-click falls on no entry. The row is worked out before Open runs, since
    // a rebuild deletes the item.
    QListWidgetItem* item = itemAt(e->position().toPoint());
    if (item) owner_.Open(row(item));
  }

 private:
  DirList& owner_;
};

static PickList* ListOf(const Control& c) { return static_cast<PickList*>(c.widget()); }

// The widget is made before this object is complete, so its constructor may only store the
// reference to it.
DirList::DirList(Control& parent) : Control(new DirListWidget(ParentWidget(parent), *this)) {
  PickList* list = ListOf(*this);
  UseClassicStyle(list);
  list->setItemDelegate(new IndentDelegate(list));
  NoSidewaysScrolling(list);
  list->Picked = [this] {
    if (Click) Click();
  };

  const platform::CurrentDirectory cwd = platform::GetCurrentDirectory();
  std::optional<std::string> start;
  if (cwd.status == platform::CurrentDirectory::Status::Ok) start = Canonical(cwd.path);
  path_ = start ? *start : kRoot;
  Rebuild();
}

void DirList::SetPath(const std::string& winDir) {
  // Open passes a reference into entries_, which Rebuild clears, so winDir must not be used after
  // this line.
  const std::optional<std::string> path = Canonical(winDir);
  if (!path) throw Error("Path not found");
  // Both paths are in their form on disk, so another letter case of the current directory counts
  // as no change.
  if (*path == path_) return;
  path_ = *path;
  Rebuild();
  // Runs after the rebuild so that a handler calling TakeFiles gets the files of the new
  // directory.
  if (Change) Change();
}

int DirList::ListIndex() const { return ListOf(*this)->SelectedRow(); }

void DirList::SetListIndex(int index) {
  if (index < 0 || index >= ListCount()) throw Error("Invalid property value");
  ListOf(*this)->SelectRow(index);
}

void DirList::Open(int index) {
  if (index < 0 || index >= ListCount()) return;
  try {
    SetPath(entries_[static_cast<size_t>(index)]);
  } catch (const Error&) {
    Rebuild();  // it went away meanwhile: show what is there now
  }
}

std::optional<std::vector<std::string>> DirList::TakeFiles() { return std::exchange(unclaimedFiles_, std::nullopt); }

void DirList::Rebuild() {
  entries_.clear();
  std::vector<int> levels;
  std::string dir = kRoot;
  entries_.push_back(dir);
  levels.push_back(0);
  for (const std::string& name : Components(path_)) {
    dir = platform::JoinPath(dir, name);
    entries_.push_back(dir);
    // The size is taken before the entry is added: for "C:\a\b" the root has level 0, "a" 1 and
    // "b" 2. currentEntry_ is then 2, and the subdirectories get level 3, an indent of 24 pixels.
    levels.push_back(static_cast<int>(levels.size()));
  }
  currentEntry_ = static_cast<int>(entries_.size()) - 1;
  const int childLevel = currentEntry_ + 1;
  platform::DirectoryEntries read = platform::ReadDirectory(path_);
  // Replaced on every rebuild, so files nobody took are not handed out later for another
  // directory.
  unclaimedFiles_ = std::move(read.files);
  for (const std::string& name : platform::SelectNames(std::move(read.directories), "*", false)) {
    entries_.push_back(platform::JoinPath(path_, name));
    levels.push_back(childLevel);
  }

  PickList* list = ListOf(*this);
  list->clear();
  const QIcon open = list->style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = list->style()->standardIcon(QStyle::SP_DirClosedIcon);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const bool onTheWay = static_cast<int>(i) <= currentEntry_;
    // The root ends in the separator, so cutting after the last one would leave it without a
    // label.
    const std::string label = i == 0 ? entries_[0] : entries_[i].substr(entries_[i].rfind('\\') + 1);
    auto* item = new QListWidgetItem(onTheWay ? open : closed, ToQString(label));
    item->setData(kLevelRole, levels[i]);
    list->addItem(item);
  }
  list->SelectRow(currentEntry_);
  list->scrollToItem(list->item(currentEntry_));
}

}  // namespace forms
