#include "platform/lock/guard_role.h"

#include "guard/channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The channel counts only when it is what the guard hands over: a packet
// socket whose other end is held by our parent.
bool ChannelFromParent() {
  const char* value = std::getenv(guard::kChannelVariable);
  if (!value || std::string(value) != std::to_string(guard::kChildChannelFd)) return false;
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(guard::kChildChannelFd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
      type != SOCK_SEQPACKET)
    return false;
  ucred peer{};
  length = sizeof peer;
  return getsockopt(guard::kChildChannelFd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         peer.pid == getppid();
}

}  // namespace

LockRole LockGuardRole() {
  static const LockRole role = [] {
    if (!ChannelFromParent()) return LockRole::None;
    const char* value = std::getenv(guard::kRoleVariable);
    if (value && std::strcmp(value, guard::kPromptRole) == 0) return LockRole::Prompt;
    return LockRole::Pictures;  // whatever else it says, it gets no more than the pictures
  }();
  return role;
}

bool UnderLockGuard() { return LockGuardRole() != LockRole::None; }

std::optional<std::string> SettingsFromLockGuard() {
  if (!UnderLockGuard()) return std::nullopt;
  // A sealed memory file, as the guard passes it on: no one has written to
  // it since the lock began.
  const int fd = guard::kChildSettingsFd;
  const int seals = fcntl(fd, F_GET_SEALS);
  struct stat st {};
  if (seals < 0 || !(seals & F_SEAL_WRITE) || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string text(std::size_t(st.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pread(fd, text.data() + done, text.size() - done, off_t(done));
    if (n <= 0) return std::nullopt;
    done += std::size_t(n);
  }
  return text;
}

}  // namespace platform
