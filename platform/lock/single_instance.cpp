#include "platform/lock/single_instance.h"

#include "platform/lock/guard_role.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The descriptors that hold the locks, by kind. Each stays open until the
// process ends or lets go, and the kernel drops the lock with it, however
// the process ends.
int heldLock[2] = {-1, -1};

int& Held(CopyKind kind) { return heldLock[kind == CopyKind::Saver ? 0 : 1]; }

const char* LockName(CopyKind kind) { return kind == CopyKind::Saver ? "mural.lock" : "mural-setup.lock"; }

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// $XDG_RUNTIME_DIR, when it is a folder of the user's.
std::optional<std::string> RuntimeDir() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (dir == nullptr || dir[0] != '/' || stat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    return std::nullopt;
  return std::string(dir);
}

// The fallback folder, private to the user. Anyone may make names in /tmp,
// so a folder found there is trusted only when it is a real folder of the
// user's that nobody else can write into; one that others may only read is
// closed first (nothing can have been planted in it).
std::optional<std::string> PrivateTempDir(std::string* reason) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string dir = base + (base == "/" ? "" : "/") + "mural-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *reason = Reason(dir, errno);
    return std::nullopt;
  }
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) {
    *reason = Reason(dir, errno);
    return std::nullopt;
  }
  if (!S_ISDIR(st.st_mode)) {
    *reason = dir + " is not a folder";
    return std::nullopt;
  }
  if (st.st_uid != geteuid()) {
    *reason = dir + " belongs to another user";
    return std::nullopt;
  }
  if ((st.st_mode & 022) != 0) {
    *reason = dir + " is open to other users";
    return std::nullopt;
  }
  if ((st.st_mode & 077) != 0) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat again;
    const bool closed = fd >= 0 && fstat(fd, &again) == 0 && again.st_ino == st.st_ino &&
                        again.st_uid == geteuid() && fchmod(fd, 0700) == 0;
    if (fd >= 0) close(fd);
    if (!closed) {
      *reason = dir + " cannot be closed to other users";
      return std::nullopt;
    }
  }
  return dir;
}

// Opens the lock file `name` in `dir`: a regular file of the user's, never
// through a link. A read-only folder may still hold one made earlier, which
// a read-only descriptor can lock. -1 when it cannot be had.
int OpenLockFile(const std::string& path, std::string* reason) {
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) {
    *reason = Reason(path, errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    *reason = path + " is not a lock file of this user's";
    close(fd);
    return -1;
  }
  return fd;
}

// The lock file of `kind`, opened in the first place that can hold it.
int OpenLock(CopyKind kind, std::string* path, std::string* reason) {
  std::string why;
  if (const std::optional<std::string> runtime = RuntimeDir()) {
    *path = *runtime + "/" + LockName(kind);
    if (const int fd = OpenLockFile(*path, &why); fd >= 0) return fd;
  }
  const std::optional<std::string> dir = PrivateTempDir(&why);
  if (!dir) {
    *reason = why;
    return -1;
  }
  *path = *dir + "/" + LockName(kind);
  const int fd = OpenLockFile(*path, &why);
  if (fd < 0) *reason = why;
  return fd;
}

}  // namespace

std::optional<std::string> SingleInstanceLockPath(CopyKind kind, std::string* reason) {
  std::string path, why;
  const int fd = OpenLock(kind, &path, &why);
  if (fd < 0) {
    if (reason) *reason = why;
    return std::nullopt;
  }
  close(fd);
  return path;
}

CopyLock TakeSingleInstanceLock(CopyKind kind, std::string* reason) {
  if (Held(kind) >= 0 || (kind == CopyKind::Saver && UnderLockGuard())) return CopyLock::Taken;
  std::string path, why;
  const int fd = OpenLock(kind, &path, &why);
  if (fd < 0) {
    if (reason) *reason = "no private folder for the lock: " + why;
    return CopyLock::NoSafePlace;
  }
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return CopyLock::HeldByAnother;
    if (reason) *reason = Reason(path, error);
    return CopyLock::NoSafePlace;
  }
  Held(kind) = fd;
  return CopyLock::Taken;
}

void ReleaseSingleInstanceLock(CopyKind kind) {
  if (Held(kind) >= 0) close(Held(kind));
  Held(kind) = -1;
}

int HeldSingleInstanceLock() { return Held(CopyKind::Saver); }

}  // namespace platform
