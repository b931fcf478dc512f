#include "platform/forms/filelist.h"

#include "platform/forms/qt_support.h"
#include "platform/paths.h"

#include <QListWidget>

namespace forms {

FileList::FileList(Control& parent) : Control(new QListWidget(ParentWidget(parent))) {
  auto* list = static_cast<QListWidget*>(widget());
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  QObject::connect(list, &QListWidget::itemClicked, list, [this] {
    if (Click) Click();
  });
  // Moving the selection with the keyboard is a click, as in the original lists.
  QObject::connect(list, &QListWidget::currentRowChanged, list, [this, list](int) {
    if (list->hasFocus() && Click) Click();
  });
  const platform::CurrentDirectory cwd = platform::GetCurrentDirectory();
  if (cwd.status == platform::CurrentDirectory::Status::Ok) path_ = cwd.path;
  Refresh();
}

void FileList::SetPath(const std::string& winDir) {
  if (!platform::DirectoryExists(winDir)) throw Error("Path not found");
  path_ = winDir;
  Refresh();
}

void FileList::SetPattern(const std::string& pattern) {
  pattern_ = pattern;
  Refresh();
}

void FileList::SetShowHidden(bool showHidden) {
  showHidden_ = showHidden;
  Refresh();
}

std::string FileList::List(int index) const {
  if (index < 0 || index >= ListCount()) throw Error("Invalid property array index");
  return names_[static_cast<size_t>(index)];
}

int FileList::ListIndex() const { return static_cast<QListWidget*>(widget())->currentRow(); }

void FileList::SetListIndex(int index) {
  auto* list = static_cast<QListWidget*>(widget());
  if (index < -1 || index >= ListCount()) throw Error("Invalid property value");
  list->setCurrentRow(index);
}

std::string FileList::FileName() const {
  const int i = ListIndex();
  return i >= 0 && i < ListCount() ? names_[static_cast<size_t>(i)] : std::string();
}

void FileList::Refresh() {
  names_ = path_.empty() ? std::vector<std::string>{}
                         : platform::ListDirectory(path_, false, pattern_, showHidden_);
  auto* list = static_cast<QListWidget*>(widget());
  QSignalBlocker quiet(list);
  list->clear();
  for (const auto& name : names_) list->addItem(ToQString(name));
}

}  // namespace forms
