// Windows-style paths ("C:\pics\a.bmp") and the host paths they stand for.
//
// Inside the program every path is Windows-style. This file is the one place
// that maps between that form and the host's file system:
//   - drive C: is the host directory named by MURAL_DRIVE_C, or "/" when unset;
//   - "C:\windows" (any letter case) is the per-user $XDG_CONFIG_HOME/mural
//     (default ~/.config/mural);
//   - any other drive, or a path without a drive, names nothing reachable.
// Names match as on the original system: an exact match first, else the
// first match ignoring letter case. Drive letters ignore case too; "\" and
// "/" both separate; "." and ".." resolve by the text alone, and a ".." at the
// drive's root stays there, so nothing above drive C is reachable through one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The host path that a Windows-style path names ("C:" and "C:\" are the
// drive's root). Every existing component is resolved case-insensitively; a
// component that does not exist yet is kept as written (so a file can be
// created). nullopt: no reachable place (another drive, no drive at all).
std::optional<std::string> HostPath(std::string_view winPath);

// The Windows-style form of an absolute host path on drive C ("C:\" for the
// drive's root); nullopt when the host path lies outside drive C or holds a
// character a Windows-style path cannot carry. A host path inside the
// Windows directory comes back as "C:\windows\...".
std::optional<std::string> WinPath(const std::string& hostPath);

// The host directory that "C:\windows" stands for, created (mode 0700, with
// any missing parents) when `create`; nullopt when it could not be created.
std::optional<std::string> WindowsDirectory(bool create);

// The entry `name` of the Windows-style directory `dir`: dir + "\" + name,
// without a second backslash after a directory that ends in one (a drive's
// root). Both forms would name the same file.
std::string JoinPath(std::string_view dir, std::string_view name);

// True when the Windows-style path is "C:\windows" or lies inside it.
bool IsInWindowsDirectory(std::string_view winPath);

// The current directory of the process in Windows-style form. When the
// directory no longer exists (getcwd: ENOENT or ESTALE) the drive counts as
// unavailable; any other failure, or a directory outside drive C, is Failed.
struct CurrentDirectory {
  enum class Status { Ok, DriveUnavailable, Failed };
  Status status = Status::Failed;
  std::string path;  // empty unless status is Ok
};
CurrentDirectory GetCurrentDirectory();

// One read of a directory (Windows-style path): the names of its
// subdirectories and of its regular files, as the directory gives them
// (unsorted), dot-names included, links by what they name. Names a
// Windows-style path cannot carry (a backslash, a control character) are
// left out, and so is the Windows directory at the drive's root. A directory
// that cannot be read gives none.
struct DirectoryEntries {
  std::vector<std::string> directories;
  std::vector<std::string> files;
};
DirectoryEntries ReadDirectory(std::string_view winDir);

// Starts reading a directory on a worker thread, before it is needed (the
// setup dialog's picture directory, read while the toolkit starts): the
// next ReadDirectory of that directory takes the result, waiting for it if
// need be, unless the directory has changed since the read began. Taken
// once; ReadDirectory and this are for the program's own thread alone.
void ReadDirectoryAhead(std::string_view winDir);

// Of the names of one read, those that match `pattern`, a wildcard like
// "*.bmp" matched ignoring case ("*.*" and "*" match every name; several may
// be joined with ";"), dot-names only when `hiddenToo`; sorted ignoring case,
// names that differ in case alone in byte order.
std::vector<std::string> SelectNames(std::vector<std::string> names, std::string_view pattern, bool hiddenToo);

// SelectNames of a fresh read: its subdirectories when `directories`, else
// its regular files.
std::vector<std::string> ListDirectory(std::string_view winDir, bool directories,
                                       std::string_view pattern, bool hiddenToo);

// True when the Windows-style path names an existing directory.
bool DirectoryExists(std::string_view winPath);

}  // namespace platform
