#include "platform/forms/filelist.h"

#include "platform/forms/pick_list.h"
#include "platform/forms/qt_support.h"
#include "platform/settings/paths.h"

#include <QEvent>
#include <QStringList>

namespace forms {

// Makes the rows of a list that was changed while hidden when it shows.
class FileList::RowsOnShow : public QObject {
 public:
  RowsOnShow(const FileList& list, QObject* parent) : QObject(parent), list_(list) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) list_.FillRows();
    return false;
  }

 private:
  const FileList& list_;
};

FileList::FileList(Control& parent) : Control(new PickList(ParentWidget(parent))) {
  NoSidewaysScrolling(static_cast<PickList*>(widget()));
  static_cast<PickList*>(widget())->Picked = [this] {
    if (Click) Click();
  };
  const platform::CurrentDirectory cwd = platform::GetCurrentDirectory();
  if (cwd.status == platform::CurrentDirectory::Status::Ok) path_ = cwd.path;
  widget()->installEventFilter(new RowsOnShow(*this, widget()));
}

void FileList::SetPath(const std::string& winDir) {
  if (!platform::DirectoryExists(winDir)) throw Error("Path not found");
  Open(winDir, std::nullopt);
}

void FileList::SetPath(DirList& dirs) {
  std::optional<std::vector<std::string>> files = dirs.TakeFiles();
  if (!files) {
    SetPath(dirs.Path());
    return;
  }
  Open(dirs.Path(), std::move(files));
}

void FileList::Open(const std::string& winDir, std::optional<std::vector<std::string>> files) {
  path_ = winDir;
  unread_ = std::move(files);
  // A hidden list (the saver's) holds the directory as it is now; one that
  // is to be seen is read when it shows, or when asked, whichever is first,
  // so that a dialog which sets the path and then the pattern reads it once.
  if (widget()->isHidden()) ReadNames();
  else Changed();
}

void FileList::SetPattern(const std::string& pattern) {
  pattern_ = pattern;
  Changed();
}

void FileList::SetShowHidden(bool showHidden) {
  showHidden_ = showHidden;
  Changed();
}

std::string FileList::List(int index) const {
  if (index < 0 || index >= ListCount()) throw Error("Invalid property array index");
  return names_[static_cast<size_t>(index)];
}

int FileList::ListIndex() const {
  FillRows();
  return static_cast<PickList*>(widget())->SelectedRow();
}

void FileList::SetListIndex(int index) {
  if (index < -1 || index >= ListCount()) throw Error("Invalid property value");
  FillRows();
  static_cast<PickList*>(widget())->SelectRow(index);
}

std::string FileList::FileName() const {
  const int i = ListIndex();
  return i >= 0 && i < ListCount() ? names_[static_cast<size_t>(i)] : std::string();
}

void FileList::Changed() {
  namesStale_ = true;
  if (widget()->isVisible()) FillRows();
}

const std::vector<std::string>& FileList::Names() const {
  if (namesStale_) ReadNames();
  return names_;
}

void FileList::ReadNames() const {
  std::vector<std::string> files = unread_ ? std::move(*unread_)
                                  : path_.empty() ? std::vector<std::string>{}
                                                  : platform::ReadDirectory(path_).files;
  unread_.reset();
  names_ = platform::SelectNames(std::move(files), pattern_, showHidden_);
  namesStale_ = false;
  rowsStale_ = true;
}

void FileList::FillRows() const {
  Names();
  if (!rowsStale_) return;
  auto* list = static_cast<PickList*>(widget());
  list->clear();
  // All rows in one insertion, of one height: a directory of 100,000 files
  // is laid out at once instead of row after row.
  QStringList rows;
  rows.reserve(static_cast<qsizetype>(names_.size()));
  for (const auto& name : names_) rows.append(ToQString(name));
  list->setUniformItemSizes(true);
  list->addItems(rows);
  rowsStale_ = false;
}

}  // namespace forms
