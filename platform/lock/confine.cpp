#include "platform/lock/confine.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace platform {
namespace {

#ifndef LANDLOCK_SCOPE_SIGNAL
#define LANDLOCK_SCOPE_SIGNAL (1ULL << 1)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif

// The ruleset's attribute as the newest kernels know it; older ones are
// given the part they know.
struct RulesetAttr {
  std::uint64_t handled_access_fs;
  std::uint64_t handled_access_net;
  std::uint64_t scoped;
};

constexpr std::uint64_t kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

// Every filesystem right this kernel's Landlock (of the given version) can
// take away.
std::uint64_t HandledRights(long abi) {
  std::uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // version 1's thirteen
  if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
  if (abi >= 5) rights |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
  return rights;
}

bool Allow(int ruleset, const char* path, std::uint64_t rights) {
  const int fd = open(path, O_PATH | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // nothing there to allow
  landlock_path_beneath_attr rule{};
  rule.allowed_access = rights;
  rule.parent_fd = fd;
  const bool added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
  close(fd);
  return added;
}

// False (errno set) when the kernel cannot do it.
bool RestrictWithLandlock() {
  const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return false;
  RulesetAttr attr{};
  attr.handled_access_fs = HandledRights(abi);
  std::size_t size = offsetof(RulesetAttr, handled_access_net);
  if (abi >= 6) {
    attr.scoped = LANDLOCK_SCOPE_SIGNAL;
    size = sizeof attr;
  }
  const int ruleset = int(syscall(SYS_landlock_create_ruleset, &attr, size, 0));
  if (ruleset < 0) return false;
  const std::uint64_t device = kRead | LANDLOCK_ACCESS_FS_WRITE_FILE | (abi >= 5 ? LANDLOCK_ACCESS_FS_IOCTL_DEV : 0);
  const bool ruled = Allow(ruleset, "/", kRead) && Allow(ruleset, "/dev/snd", device) &&
                     Allow(ruleset, "/dev/null", LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE);
  const bool restricted = ruled && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  const int error = errno;
  close(ruleset);
  errno = error;
  return restricted;
}

#if defined(__x86_64__)
// Where the kernel has no Landlock: a system-call filter that refuses what
// Landlock would have kept from the picture child, less finely (a sound
// device cannot be opened for writing either): running a program, every
// call that creates, removes, renames or changes a file, opening a file for
// writing, tracing, and a signal to any process but itself.
bool RestrictWithSeccomp() {
  constexpr std::uint32_t kRefuse = SECCOMP_RET_ERRNO | EPERM;
  constexpr std::uint32_t kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
  const std::uint32_t self = std::uint32_t(getpid());
  const int kRefused[] = {SYS_execve,    SYS_execveat, SYS_ptrace,    SYS_process_vm_writev, SYS_process_vm_readv,
                          SYS_pidfd_getfd, SYS_pidfd_send_signal, SYS_tkill, SYS_creat, SYS_mkdir, SYS_mkdirat,
                          SYS_rmdir,     SYS_unlink,   SYS_unlinkat,  SYS_rename,    SYS_renameat, SYS_renameat2,
                          SYS_link,      SYS_linkat,   SYS_symlink,   SYS_symlinkat, SYS_truncate, SYS_mknod,
                          SYS_mknodat,   SYS_chmod,    SYS_fchmodat,  SYS_chown,     SYS_lchown,   SYS_fchownat,
                          SYS_openat2};
  constexpr std::size_t kMax = 128;
  sock_filter program[kMax];
  std::size_t n = 0;
  auto add = [&](sock_filter f) { program[n++] = f; };
  auto arg = [](int i) { return std::uint32_t(offsetof(seccomp_data, args) + i * sizeof(std::uint64_t)); };
  // Another architecture's calls (or x32's numbers) are not what this
  // filter reads: refused whole.
  add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
  add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  add(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1));
  add(BPF_STMT(BPF_RET | BPF_K, kRefuse));
  for (int call : kRefused) {
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(call), 0, 1));
    add(BPF_STMT(BPF_RET | BPF_K, kRefuse));
  }
  // open(path, flags) and openat(dir, path, flags) for writing.
  add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 0, 4));
  add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(1)));
  add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kWriteFlags, 0, 1));
  add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES));
  add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4));
  add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(2)));
  add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kWriteFlags, 0, 1));
  add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES));
  add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  // kill(pid, ...), tgkill(pid, ...), rt_sigqueueinfo(pid, ...) and
  // rt_tgsigqueueinfo(pid, ...) only to itself.
  for (int call : {SYS_kill, SYS_tgkill, SYS_rt_sigqueueinfo, SYS_rt_tgsigqueueinfo}) {
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(call), 0, 4));
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(0)));
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, self, 1, 0));
    add(BPF_STMT(BPF_RET | BPF_K, kRefuse));
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog filter{static_cast<unsigned short>(n), program};
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}
#else
bool RestrictWithSeccomp() {
  errno = ENOSYS;
  return false;
}
#endif

}  // namespace

void HardenPromptChild() { prctl(PR_SET_DUMPABLE, 0); }

void ConfinePictureChild() {
  // Nothing it starts can gain privileges (and Landlock requires it).
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  if (RestrictWithLandlock()) return;
  const int landlock = errno;
  if (RestrictWithSeccomp()) return;
  std::fprintf(stderr, "mural: this kernel cannot confine the saver's pictures (Landlock: %s; seccomp: %s); they are read unconfined\n",
               std::strerror(landlock), std::strerror(errno));
}

}  // namespace platform
