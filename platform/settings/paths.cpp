#include "platform/settings/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {
namespace {

using Components = std::vector<std::string>;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Sorts names ignoring letter case, with ties in byte order so that the order
// is fixed. In a directory of 100,000 files the sort was the largest cost of
// listing it: each name is lowered once, into one buffer, and the sort moves
// small records whose first eight lowered bytes, as one number, settle most
// comparisons without touching the names.
void SortIgnoringCase(std::vector<std::string>& names) {
  struct Entry {
    std::uint64_t head;  // the first eight lowered bytes, most significant first, zeros after the end
    std::uint32_t offset, size, index;  // the lowered name in `lowered`; the name in `names`
  };
  std::size_t total = 0;
  for (const std::string& name : names) total += name.size();
  std::string lowered;
  lowered.reserve(total);
  std::vector<Entry> entries;
  entries.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    Entry e{0, static_cast<std::uint32_t>(lowered.size()), static_cast<std::uint32_t>(names[i].size()),
            static_cast<std::uint32_t>(i)};
    for (const char c : names[i]) lowered.push_back(AsciiLower(c));
    for (std::size_t k = 0; k < 8; ++k) {
      const unsigned char byte = k < e.size ? static_cast<unsigned char>(lowered[e.offset + k]) : 0;
      e.head = e.head << 8 | byte;
    }
    entries.push_back(e);
  }
  // Byte order, as unsigned characters: the lowered name, then the name.
  // Names hold no zero byte, so the zeros after a short name's end put it
  // before every longer name it begins.
  std::ranges::sort(entries, [&](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    const auto key = [&](const Entry& e) { return std::string_view(lowered).substr(e.offset, e.size); };
    if (const auto order = key(a) <=> key(b); order != 0) return order < 0;
    return names[a.index] < names[b.index];
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const Entry& e : entries) sorted.push_back(std::move(names[e.index]));
  names = std::move(sorted);
}

// A name a Windows-style path can carry: no backslash, no control character.
bool CarriableName(std::string_view name) {
  return std::ranges::none_of(name, [](char c) {
    auto u = static_cast<unsigned char>(c);
    return c == '\\' || u < 0x20 || u == 0x7F;
  });
}

// Host path components, "." and ".." resolved without looking at the disk; a
// ".." at the top stays at the top.
Components SplitResolved(std::string_view path, std::string_view separators) {
  Components parts;
  while (!path.empty()) {
    std::size_t cut = path.find_first_of(separators);
    std::string_view part = path.substr(0, cut);
    path = cut == std::string_view::npos ? std::string_view{} : path.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
  return parts;
}

std::string Join(const std::string& base, const Components& parts, std::size_t from, char sep) {
  std::string out = base;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (out.empty() || out.back() != sep) out += sep;
    out += parts[i];
  }
  return out;
}

// The host directory of drive C: MURAL_DRIVE_C with symbolic links resolved
// (so that it compares with what getcwd reports), or "/".
std::string DriveRoot() {
  const char* env = std::getenv("MURAL_DRIVE_C");
  if (env == nullptr || *env == '\0') return "/";
  std::unique_ptr<char, decltype(&std::free)> real(realpath(env, nullptr), &std::free);
  std::string root = real ? real.get() : env;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// The host directory that "C:\windows" stands for, whether or not it exists.
std::string ConfigMuralDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/mural";
  const char* home = std::getenv("HOME");
  std::string homeDir = (home != nullptr && home[0] == '/') ? home : "";
  if (homeDir.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
      homeDir = pw->pw_dir;
  }
  if (homeDir.empty()) homeDir = "/";
  return Join(homeDir, {".config", "mural"}, 0, '/');
}

bool IsWindowsComponent(std::string_view name) { return SameIgnoringCase(name, "windows"); }

// The entry of `dir` named `name`: the exact name when it exists, else the
// first name that matches ignoring letter case, else `name` as written.
std::string ResolveEntry(const std::string& dir, const std::string& name) {
  std::string exact = Join(dir, {name}, 0, '/');
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) return name;
  std::string best;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d)) {
      std::string candidate = entry->d_name;
      if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
    }
    closedir(d);
  }
  return best.empty() ? name : best;
}

// Windows-style path -> drive-C components, or nullopt when it is on no
// reachable drive or holds a byte no host name can.
std::optional<Components> ParseWinPath(std::string_view winPath) {
  if (winPath.size() < 2 || winPath[1] != ':' || AsciiLower(winPath[0]) != 'c') return std::nullopt;
  if (winPath.find('\0') != std::string_view::npos) return std::nullopt;
  return SplitResolved(winPath.substr(2), "\\/");
}

// Whether `path` is `dir` or lies below it; the rest of it in `rest`.
bool Below(const Components& path, const Components& dir, Components& rest) {
  if (path.size() < dir.size() || !std::equal(dir.begin(), dir.end(), path.begin())) return false;
  rest.assign(path.begin() + static_cast<std::ptrdiff_t>(dir.size()), path.end());
  return true;
}

std::string ToWin(const Components& parts) {
  std::string out = "C:\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  return out;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Greedy match with backtracking to the last "*".
  std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A pattern may list several wildcards separated by ";" ("*.bmp;*.dib").
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return true;
  while (true) {
    std::size_t cut = pattern.find(';');
    if (MatchesWildcard(name, pattern.substr(0, cut))) return true;
    if (cut == std::string_view::npos) return false;
    pattern.remove_prefix(cut + 1);
  }
}

bool MakeDirectories(const std::string& path, mode_t mode) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash), mode))
    return false;
  if (mkdir(path.c_str(), mode) == 0) return true;
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> HostPath(std::string_view winPath) {
  std::optional<Components> parts = ParseWinPath(winPath);
  if (!parts) return std::nullopt;
  std::string host = DriveRoot();
  std::size_t from = 0;
  if (!parts->empty() && IsWindowsComponent(parts->front())) {
    host = ConfigMuralDirectory();
    from = 1;
  }
  for (std::size_t i = from; i < parts->size(); ++i)
    host = Join(host, {ResolveEntry(host, (*parts)[i])}, 0, '/');
  return host;
}

std::optional<std::string> WinPath(const std::string& hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
  Components path = SplitResolved(hostPath, "/");
  if (!std::ranges::all_of(path, CarriableName)) return std::nullopt;
  Components rest;
  if (Below(path, SplitResolved(ConfigMuralDirectory(), "/"), rest)) {
    rest.insert(rest.begin(), "windows");
    return ToWin(rest);
  }
  if (!Below(path, SplitResolved(DriveRoot(), "/"), rest)) return std::nullopt;
  // A host directory called "windows" at the top of the drive is hidden by
  // the Windows directory: no Windows-style path leads to it.
  if (!rest.empty() && IsWindowsComponent(rest.front())) return std::nullopt;
  return ToWin(rest);
}

std::optional<std::string> WindowsDirectory(bool create) {
  std::string dir = ConfigMuralDirectory();
  if (create && !MakeDirectories(dir, 0700)) return std::nullopt;
  return dir;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  return Join(std::string(dir), {std::string(name)}, 0, '\\');
}

bool IsInWindowsDirectory(std::string_view winPath) {
  std::optional<Components> parts = ParseWinPath(winPath);
  return parts && !parts->empty() && IsWindowsComponent(parts->front());
}

CurrentDirectory GetCurrentDirectory() {
  CurrentDirectory result;
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (errno == ENOENT || errno == ESTALE) result.status = CurrentDirectory::Status::DriveUnavailable;
    return result;
  }
  buffer.resize(buffer.find('\0'));
  std::optional<std::string> win = WinPath(buffer);
  if (!win) return result;
  result.status = CurrentDirectory::Status::Ok;
  result.path = *win;
  return result;
}

namespace {

// What tells a directory changed: its identity, and the times of the last
// change to its entries and to itself.
struct DirectoryStamp {
  dev_t device;
  ino_t inode;
  timespec modified, changed;
  bool operator==(const DirectoryStamp& o) const {
    return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

std::optional<DirectoryStamp> StampOf(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return DirectoryStamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

// Touches nothing but the host directory, so that a worker thread may run it.
DirectoryEntries ReadHostDirectory(const std::string& host, bool atDriveRoot) {
  DirectoryEntries read;
  DIR* d = opendir(host.c_str());
  if (d == nullptr) return read;
  while (const dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !CarriableName(name)) continue;
    if (atDriveRoot && IsWindowsComponent(name)) continue;  // hidden by the Windows directory
    // The entry's kind comes with it on most file systems; a link, or an
    // entry of unknown kind, is looked up.
    bool isDirectory = entry->d_type == DT_DIR, isFile = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;
      if (stat(Join(host, {name}, 0, '/').c_str(), &st) != 0) continue;
      isDirectory = S_ISDIR(st.st_mode), isFile = S_ISREG(st.st_mode);
    }
    if (isDirectory) read.directories.push_back(std::move(name));
    else if (isFile) read.files.push_back(std::move(name));
  }
  closedir(d);
  return read;
}

// A read started by ReadDirectoryAhead, shared with its worker.
struct AheadRead {
  std::string host;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::optional<DirectoryStamp> stamp;  // taken before the read
  DirectoryEntries entries;
};

// The read ahead not yet taken; the program's thread alone touches it.
std::shared_ptr<AheadRead>& Ahead() {
  static std::shared_ptr<AheadRead> ahead;
  return ahead;
}

// The read ahead of a host directory, once it is done, when the directory
// has not changed since it began; nullopt for any other directory, or when
// it has changed: the caller reads it afresh.
std::optional<DirectoryEntries> TakeAhead(const std::string& host) {
  if (!Ahead() || Ahead()->host != host) return std::nullopt;
  const std::shared_ptr<AheadRead> read = std::exchange(Ahead(), nullptr);
  std::unique_lock lock(read->mutex);
  read->finished.wait(lock, [&] { return read->done; });
  if (!read->stamp || StampOf(host) != read->stamp) return std::nullopt;
  return std::move(read->entries);
}

bool AtDriveRoot(std::string_view winDir) {
  const std::optional<Components> parts = ParseWinPath(winDir);
  return parts && parts->empty();
}

}  // namespace

void ReadDirectoryAhead(std::string_view winDir) {
  const std::optional<std::string> host = HostPath(winDir);
  if (!host) return;
  auto read = std::make_shared<AheadRead>();
  read->host = *host;
  try {
    std::thread([read, atDriveRoot = AtDriveRoot(winDir)] {
      std::optional<DirectoryStamp> stamp = StampOf(read->host);
      DirectoryEntries entries = ReadHostDirectory(read->host, atDriveRoot);
      const std::lock_guard lock(read->mutex);
      read->stamp = stamp;
      read->entries = std::move(entries);
      read->done = true;
      read->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return;  // no thread to be had: the directory is read when it is needed
  }
  Ahead() = std::move(read);
}

DirectoryEntries ReadDirectory(std::string_view winDir) {
  const std::optional<std::string> host = HostPath(winDir);
  if (!host) return {};
  if (std::optional<DirectoryEntries> early = TakeAhead(*host)) return std::move(*early);
  return ReadHostDirectory(*host, AtDriveRoot(winDir));
}

std::vector<std::string> SelectNames(std::vector<std::string> names, std::string_view pattern, bool hiddenToo) {
  std::erase_if(names, [&](const std::string& name) {
    return (!hiddenToo && name.front() == '.') || !MatchesPattern(name, pattern);
  });
  SortIgnoringCase(names);
  return names;
}

std::vector<std::string> ListDirectory(std::string_view winDir, bool directories,
                                       std::string_view pattern, bool hiddenToo) {
  DirectoryEntries read = ReadDirectory(winDir);
  return SelectNames(std::move(directories ? read.directories : read.files), pattern, hiddenToo);
}

bool DirectoryExists(std::string_view winPath) {
  std::optional<std::string> host = HostPath(winPath);
  struct stat st;
  return host && stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
