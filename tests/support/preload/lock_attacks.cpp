// Preloaded into the screen lock by the tests that play a picture taking
// over the process that decodes it, and a process that hangs. Each part
// acts only when its variable is set.
//
// MURAL_ATTACK_UNLOCK=1: the moment the process opens a .bmp or .wmf file,
// it sends the lock guard's unlock message on every socket it holds, then
// tries what else a decoder taken over would: to create the file named in
// MURAL_ATTACK_FILE, to run a program that creates MURAL_ATTACK_FILE.exec,
// and to kill its parent. It says on standard error that it did.
//
// MURAL_ATTACK_NO_LANDLOCK=1: the kernel seems to have no Landlock.
//
// MURAL_ATTACK_HANG_ONCE=FILE: the first password check made while FILE
// exists (it is removed first) never returns.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guard/channel.h"

extern char** environ;

namespace {

bool IsPicture(const char* path) {
  if (path == nullptr) return false;
  const std::size_t n = std::strlen(path);
  return n > 4 && (strcasecmp(path + n - 4, ".bmp") == 0 || strcasecmp(path + n - 4, ".wmf") == 0);
}

void TakeOver(const char* path) {
  static bool done = false;
  if (done || !IsPicture(path) || std::getenv("MURAL_ATTACK_UNLOCK") == nullptr) return;
  done = true;
  guard::Message unlock;
  unlock.kind = guard::kUnlock;
  int sent = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) &&
        send(fd, &unlock, sizeof unlock, MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(sizeof unlock))
      ++sent;
  }
  std::fprintf(stderr, "lock_attacks: sent the unlock message on %d sockets\n", sent);
  if (const char* file = std::getenv("MURAL_ATTACK_FILE")) {
    using Open = int (*)(const char*, int, ...);
    static const Open realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    const int fd = realOpen(file, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    std::fprintf(stderr, "lock_attacks: creating %s: %s\n", file, fd >= 0 ? "done" : std::strerror(errno));
    if (fd >= 0) close(fd);
    const std::string command = std::string("touch '") + file + ".exec'";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
    std::fprintf(stderr, "lock_attacks: running a program: %s\n", spawned == 0 ? "started" : std::strerror(spawned));
    const int killed = kill(getppid(), SIGKILL);
    std::fprintf(stderr, "lock_attacks: killing the parent: %s\n", killed == 0 ? "done" : std::strerror(errno));
  }
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  using Open = int (*)(const char*, int, ...);
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  const int fd = real(path, flags, mode);
  if (fd >= 0) TakeOver(path);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  return open(path, flags, mode);
}

// The password library is loaded at the first password check: a load that
// never returns hangs that check.
extern "C" void* dlopen(const char* file, int mode) {
  using Dlopen = void* (*)(const char*, int);
  static const Dlopen real = reinterpret_cast<Dlopen>(dlsym(RTLD_NEXT, "dlopen"));
  const char* marker = std::getenv("MURAL_ATTACK_HANG_ONCE");
  if (file != nullptr && std::strstr(file, "sodium") != nullptr && marker != nullptr && unlink(marker) == 0) {
    std::fprintf(stderr, "lock_attacks: hanging in the password check\n");
    for (;;) pause();
  }
  return real(file, mode);
}

extern "C" long syscall(long number, ...) {
  using Syscall = long (*)(long, ...);
  static const Syscall real = reinterpret_cast<Syscall>(dlsym(RTLD_NEXT, "syscall"));
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& v : a) v = va_arg(args, long);
  va_end(args);
  if (std::getenv("MURAL_ATTACK_NO_LANDLOCK") != nullptr &&
      (number == SYS_landlock_create_ruleset || number == SYS_landlock_add_rule || number == SYS_landlock_restrict_self)) {
    errno = ENOSYS;
    return -1;
  }
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
