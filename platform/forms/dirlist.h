// A directory list: the tree of drive C from its root down to the current
// directory, then the current directory's subdirectories. The user opens a
// directory by double-clicking it or with Enter; a single click only
// selects it.
//
// Paths are Windows-style and in the letter case of the directories on disk:
// "C:\home\user\pics", and "C:\" for the drive's root.
#pragma once

#include "platform/forms/control.h"

#include <optional>
#include <string>
#include <vector>

namespace forms {

class DirList : public Control {
 public:
  // Starts on the process's current directory (the drive's root when that
  // is not on drive C).
  explicit DirList(Control& parent);

  std::string Path() const { return path_; }
  // Opens a directory. A path that names no existing directory raises Error
  // and leaves the list where it is. When the directory differs from the
  // current one the list is rebuilt and Change runs.
  void SetPath(const std::string& winDir);

  // The entries as shown, each as its full path: the root, the directories
  // down to the current one, then its subdirectories.
  const std::vector<std::string>& Entries() const { return entries_; }
  int ListCount() const { return static_cast<int>(entries_.size()); }
  // The highlighted entry (the current directory until the user moves on).
  int ListIndex() const;
  void SetListIndex(int index);
  // Opens an entry, as a double-click on it does.
  void Open(int index);

  // The regular files (every one, unsorted) found in the current directory
  // when the list last read it, for a file list to show without reading the
  // directory a second time; given once, nullopt after that.
  std::optional<std::vector<std::string>> TakeFiles();

  Handler Change;  // the current directory changed
  Handler Click;   // the user selected an entry (a single click, or the keys)

 private:
  friend class DirListWidget;
  void Rebuild();
  std::string path_;
  std::vector<std::string> entries_;
  int currentEntry_ = 0;
  std::optional<std::vector<std::string>> unclaimedFiles_;
};

}  // namespace forms
