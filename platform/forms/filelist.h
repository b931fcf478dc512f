// A file list: the names (without directory) of the files in one directory
// that match one pattern, sorted by name.
//
// A list costs little in a large directory: a hidden list (the saver's)
// reads the directory when the path is set, any other list, and any list
// after a change of pattern, only once a name or the count is asked for or
// the list shows (a dialog that sets the path and then the pattern reads it
// once, and a list given its directory by a directory list does not read it
// at all the first time); a row on screen is made only when it shows.
#pragma once

#include "platform/forms/control.h"
#include "platform/forms/dirlist.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace forms {

class NameRows;

class FileList : public Control {
 public:
  // Starts on the process's current directory with the pattern "*.*".
  explicit FileList(Control& parent);

  std::string Path() const { return path_; }
  // A directory that does not exist raises Error and leaves the list as it was.
  void SetPath(const std::string& winDir);
  // The directory list's current directory, with the files that list found
  // when it read it (read once for both lists); the list reads it itself
  // when those were given to another list already.
  void SetPath(DirList& dirs);
  std::string Pattern() const { return pattern_; }
  void SetPattern(const std::string& pattern);
  // Also list hidden files (names beginning with a dot).
  void SetShowHidden(bool showHidden);

  int ListCount() const;
  // The name at an index; Error when the index is out of range.
  std::string List(int index) const;
  // The selected (highlighted) entry, -1 for none; setting it is no click.
  int ListIndex() const;
  void SetListIndex(int index);
  std::string FileName() const;  // the selected name, or ""

  // The user picked a file: a mouse click, or a key that moved the selection.
  Handler Click;

 private:
  class ReadOnShow;
  // Opens a directory, with the files read from it already if given.
  void Open(const std::string& winDir, std::optional<std::vector<std::string>> files);
  // A change of what the list holds: the directory is read again on next use.
  void Changed();
  const std::vector<std::string>& Names() const;
  // Reads the names, and makes them the rows on screen.
  void ReadNames() const;

  std::string path_;
  std::string pattern_ = "*.*";
  bool showHidden_ = false;
  NameRows* rows_;  // the view's model, owned by the view
  // Files read from the directory and not shown yet: the next names are
  // chosen from them, any later ones from a new read.
  mutable std::optional<std::vector<std::string>> unread_;
  mutable std::shared_ptr<const std::vector<std::string>> names_ = std::make_shared<const std::vector<std::string>>();
  mutable bool namesStale_ = true;
};

}  // namespace forms
