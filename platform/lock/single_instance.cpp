#include "platform/lock/single_instance.h"

#include "platform/lock/guard_child.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

constexpr const char* kLockName = "mural.lock";

// The descriptor that holds the lock. It stays open until the process ends,
// and the kernel drops the lock with it, however the process ends.
int heldLock = -1;

bool IsUsableRuntimeDir(const char* dir) {
  struct stat st;
  return dir != nullptr && dir[0] == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

// The fallback directory, private to the user. Anyone may create names in
// /tmp, so a directory found there is trusted only when it is ours and shut.
std::optional<std::string> PrivateTempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string dir = base + (base == "/" ? "" : "/") + "mural-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
    return std::nullopt;
  return dir;
}

}  // namespace

std::optional<std::string> SingleInstanceLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsUsableRuntimeDir(runtime)) return std::string(runtime) + "/" + kLockName;
  std::optional<std::string> dir = PrivateTempDir();
  if (!dir) return std::nullopt;
  return *dir + "/" + kLockName;
}

bool TakeSingleInstanceLock() {
  if (heldLock >= 0 || UnderLockGuard()) return true;
  std::optional<std::string> path = SingleInstanceLockPath();
  if (!path) return true;
  int fd = open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    bool heldByAnother = (errno == EWOULDBLOCK);
    close(fd);
    return !heldByAnother;
  }
  heldLock = fd;
  return true;
}

int HeldSingleInstanceLock() { return heldLock; }

}  // namespace platform
