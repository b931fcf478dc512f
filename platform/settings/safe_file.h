// The settings file on disk, trusted for nothing: read without ever
// blocking, and replaced in one step or not at all.
//
// A file the program did not make is respected: a symbolic link keeps its
// link (the write goes to its target), and a file that is no regular file,
// belongs to another user or is read-only is never replaced. A replacement
// is a new file beside the old one ("NAME.tmp-PID"), written, flushed to the
// disk and renamed over the old one, and then the folder is flushed too; a
// process killed on the way leaves the old file whole, and the temporary
// file it leaves is removed by the next replacement in that folder.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct FileContents {
  enum class Status { Read, Missing, Refused };
  Status status = Status::Missing;
  std::string bytes;      // Read: the whole file
  mode_t mode = 0600;     // Read: its permission bits
  std::string reason;     // Refused: why, one line ("it is not a regular file")
};

// Reads the regular file `path` whole. A FIFO, a device or a folder is not
// opened at all (and one swapped in between the look and the open is opened
// without blocking and refused), so that the read never waits.
FileContents ReadRegularFile(const std::string& path);

// The file that a write of `path` really changes: the end of its chain of
// symbolic links, each relative link taken from its own folder; `path`
// itself when it is no link. A dangling link gives the name it points to,
// so that the file is made there. nullopt, with the reason, for a loop or a
// link that cannot be read.
std::optional<std::string> LinkTarget(const std::string& path, std::string* reason);

// Replaces the file `path` (no symbolic link: see LinkTarget) with `bytes`,
// or makes it with them, mode `mode`. nullopt on success; else why not, one
// line (the strerror text of the step that failed, or the refusal), and
// `path` is as it was.
std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode);

// The system calls of a replacement, in their order.
enum class ReplaceStep { Create, Chmod, Write, Sync, Close, Rename, SyncFolder };

// A test's hook, called before each step: 0 lets the step run, an errno
// value makes it fail with that error. (A hook that ends the process plays a
// crash at that step.) An empty function removes the hook.
void SetReplaceStepHook(std::function<int(ReplaceStep)> hook);

}  // namespace platform
