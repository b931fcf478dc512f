/*
 * Reads a file whole, follows a path's links to the file at their end, and replaces a file by way
 * of a temporary beside it and a rename. A write takes them in the order LinkTarget,
 * ReadRegularFile, ReplaceFile: the rename needs the link's target, not the link, and the old mode
 * is handed on to the new file. A failing system call leaves its errno, which Reason turns into
 * the text the caller gets. The hook behind StepHook is shared by the whole process and has no
 * lock.
 */
#include "platform/settings/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {
namespace {

std::function<int(ReplaceStep)>& StepHook() {
  static std::function<int(ReplaceStep)> hook;
  return hook;
}

// Runs one step of a replacement: false, with errno set, when it failed.
template <typename Call>
bool Step(ReplaceStep step, Call call) {
  // A failing hook stands in for the call, which then does not run at all; errno is set just as
  // the call would have left it.
  if (StepHook()) {
    if (const int error = StepHook()(step); error != 0) {
      errno = error;
      return false;
    }
  }
  return call();
}

// A descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  // Gives up the descriptor so that the destructor will not close it again. The Close step needs
  // this: it closes by hand to see the result, and a second close could hit a number already
  // reused.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string Reason(int error) { return std::strerror(error); }

// "/a/b.ini" gives "/a", "/b.ini" gives "/", and "b.ini" gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Without a slash, npos + 1 wraps to 0 and the whole path is the name.
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes, so the loop goes on with what is left.
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      // A write of 0 bytes sets no errno; one is supplied here so that the failure has a reason
      // and the loop ends.
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The temporary files "NAME.tmp-PID" that earlier replacements in the folder
// left behind when their process was killed: a PID whose process is gone, or
// this process's own (it replaces one file at a time). Only regular files of
// this user go.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string prefix = name + ".tmp-";
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (entryName.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = entryName.substr(prefix.size());
    // Nine digits at most (999999999) fit a 32-bit pid_t, so the conversion cannot overflow.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::atol(std::string(digits).c_str()));
    // Signal 0 only asks whether the process exists. EPERM means that it does, under another user,
    // so ESRCH alone counts as gone.
    if (pid != getpid() && !(kill(pid, 0) != 0 && errno == ESRCH)) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == geteuid())
      unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

// Why the existing file at `path` must not be replaced; nullopt when it may
// be (or when there is none).
std::optional<std::string> Refusal(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a symbolic link is refused as no regular file.
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return Reason(errno);
  }
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_uid != geteuid()) return "the file belongs to another user";
  // The rename asks for write permission on the folder, not on the file, and would go through over
  // a read-only file without this test.
  if ((st.st_mode & S_IWUSR) == 0) return "the file is read-only";
  return std::nullopt;
}

}  // namespace

FileContents ReadRegularFile(const std::string& path) {
  FileContents file;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      file.status = FileContents::Status::Refused;
      file.reason = Reason(errno);
    }
    return file;
  }
  auto refuse = [&](std::string reason) {
    file.status = FileContents::Status::Refused;
    file.reason = std::move(reason);
    file.bytes.clear();
    return file;
  };
  if (!S_ISREG(st.st_mode)) return refuse("it is not a regular file");
  Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    // A file that vanished since the stat counts as Missing, not as Refused.
    if (errno == ENOENT) return file;
    return refuse(Reason(errno));
  }
  // The descriptor stays with the file it opened, so this second look holds even if the path was
  // swapped after the first.
  if (fstat(fd.get(), &st) != 0) return refuse(Reason(errno));
  if (!S_ISREG(st.st_mode)) return refuse("it is not a regular file");
  file.mode = st.st_mode & 07777;
  char chunk[65536];
  while (true) {
    const ssize_t n = read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(Reason(errno));
    if (n == 0) break;
    file.bytes.append(chunk, static_cast<std::size_t>(n));
  }
  file.status = FileContents::Status::Read;
  return file;
}

std::optional<std::string> LinkTarget(const std::string& path, std::string* reason) {
  std::string current = path;
  // The hop limit ends a loop such as a -> b -> a, which is then reported as ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(current.c_str(), target.data(), target.size());
    // readlink cuts a long target without an error, so a completely filled buffer is taken as cut
    // off.
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
      if (reason) *reason = "the link " + current + " cannot be read: " + Reason(n < 0 ? errno : ENAMETOOLONG);
      return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(n));
    // "/u/a.ini" linking to "../b.ini" becomes "/u/../b.ini"; the system resolves the ".." when
    // the path is used.
    current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
  }
  if (reason) *reason = Reason(ELOOP);
  return std::nullopt;
}

std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode) {
  if (std::optional<std::string> refusal = Refusal(path)) return refusal;
  const std::string folder = FolderOf(path);
  // This must come before the Create step: a leftover with this process's own PID would make
  // O_EXCL fail.
  RemoveStaleTemporaries(folder, NameOf(path));
  const std::string temp = path + ".tmp-" + std::to_string(getpid());

  Fd fd;
  bool made = false;  // the temporary file exists and is ours to remove
  // The chain stops at the first failure, with errno from that step. Sync comes before Rename so
  // that the name does not pass to data that is not yet on the disk.
  const bool written =
      Step(ReplaceStep::Create,
           [&] {
             fd.reset(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
             // A failed open leaves `made` false, so a file that was already there under the
             // temporary name is not unlinked below.
             return (made = fd.get() >= 0);
           }) &&
      Step(ReplaceStep::Chmod, [&] { return fchmod(fd.get(), mode & 07777) == 0; }) &&
      Step(ReplaceStep::Write, [&] { return WriteAll(fd.get(), bytes); }) &&
      Step(ReplaceStep::Sync, [&] { return fsync(fd.get()) == 0; }) &&
      Step(ReplaceStep::Close, [&] { return close(fd.release()) == 0; }) &&
      Step(ReplaceStep::Rename, [&] { return rename(temp.c_str(), path.c_str()) == 0; });
  if (!written) {
    // Saved first, because unlink may overwrite errno.
    const int error = errno;
    if (made) unlink(temp.c_str());
    return Reason(error);
  }
  // The rename made durable. The new file is in place by now: a folder that
  // cannot be flushed loses nothing that was there before.
  Step(ReplaceStep::SyncFolder, [&] {
    Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.get() >= 0 && fsync(dir.get()) == 0;
  });
  return std::nullopt;
}

void SetReplaceStepHook(std::function<int(ReplaceStep)> hook) { StepHook() = std::move(hook); }

}  // namespace platform
