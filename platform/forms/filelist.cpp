#include "platform/forms/filelist.h"

#include "platform/forms/name_rows.h"
#include "platform/forms/pick_list.h"
#include "platform/settings/paths.h"

#include <QEvent>

#include <utility>

namespace forms {
namespace {
PickView* ViewOf(const Control& c) { return static_cast<PickView*>(c.widget()); }
}  // namespace

// Reads a list that was changed while hidden when it shows.
class FileList::ReadOnShow : public QObject {
 public:
  ReadOnShow(const FileList& list, QObject* parent) : QObject(parent), list_(list) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) list_.Names();
    return false;
  }

 private:
  const FileList& list_;
};

FileList::FileList(Control& parent) : Control(new PickView(ParentWidget(parent))) {
  PickView* view = ViewOf(*this);
  rows_ = new NameRows(view);
  view->setModel(rows_);
  NoSidewaysScrolling(view);
  view->Picked = [this] {
    if (Click) Click();
  };
  const platform::CurrentDirectory cwd = platform::GetCurrentDirectory();
  if (cwd.status == platform::CurrentDirectory::Status::Ok) path_ = cwd.path;
  view->installEventFilter(new ReadOnShow(*this, view));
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

int FileList::ListCount() const { return static_cast<int>(Names().size()); }

std::string FileList::List(int index) const {
  if (index < 0 || index >= ListCount()) throw Error("Invalid property array index");
  return (*names_)[static_cast<size_t>(index)];
}

int FileList::ListIndex() const {
  Names();
  return ViewOf(*this)->SelectedRow();
}

void FileList::SetListIndex(int index) {
  if (index < -1 || index >= ListCount()) throw Error("Invalid property value");
  ViewOf(*this)->SelectRow(index);
}

std::string FileList::FileName() const {
  const int i = ListIndex();
  return i >= 0 && i < ListCount() ? (*names_)[static_cast<size_t>(i)] : std::string();
}

void FileList::Changed() {
  namesStale_ = true;
  if (widget()->isVisible()) Names();
}

const std::vector<std::string>& FileList::Names() const {
  if (namesStale_) ReadNames();
  return *names_;
}

void FileList::ReadNames() const {
  std::vector<std::string> files = unread_ ? std::move(*unread_)
                                  : path_.empty() ? std::vector<std::string>{}
                                                  : platform::ReadDirectory(path_).files;
  unread_.reset();
  names_ = std::make_shared<const std::vector<std::string>>(
      platform::SelectNames(std::move(files), pattern_, showHidden_));
  namesStale_ = false;
  // The rows on screen are these names from now on, made as they show.
  rows_->Show(names_);
}

}  // namespace forms
