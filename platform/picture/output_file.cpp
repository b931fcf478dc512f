#include "platform/picture/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// Large writes rather than one for every chunk of the file.
constexpr std::size_t kBufferBytes = 256 * 1024;

std::string Reason(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once its symlinks are followed, whether it exists
// or not: a dangling link names the file it is to make. nullopt (with errno)
// for a loop of links or a link that cannot be read.
std::optional<std::string> FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    target.resize(std::size_t(length));
    path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
  }
  errno = ELOOP;
  return std::nullopt;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool WriteAll(int fd, const char* data, std::size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = ::write(fd, data, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    bytes -= std::size_t(n);
  }
  return true;
}

}  // namespace

std::optional<OutputFile> OutputFile::Open(const std::string& hostPath, const std::optional<FileIdentity>& input,
                                           std::string& error) {
  const auto fail = [&](const std::string& why) {
    error = hostPath + ": " + why;
    return std::nullopt;
  };
  if (hostPath == "-") return OutputFile(STDOUT_FILENO, {}, {}, false);
  const std::optional<std::string> target = FollowLinks(hostPath);
  if (!target) return fail(Reason(errno));
  struct stat st;
  const bool exists = ::stat(target->c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(Reason(errno));
  if (exists) {
    if (input && uint64_t(st.st_dev) == input->device && uint64_t(st.st_ino) == input->inode) {
      return fail("is the input file");
    }
    if (S_ISDIR(st.st_mode)) return fail(Reason(EISDIR));
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      const int fd = ::open(target->c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return fail(Reason(errno));
      return OutputFile(fd, {}, {}, false);
    }
    if (!S_ISREG(st.st_mode)) return fail("not a regular file, a character device or a pipe");
    // A file its user may not write is not replaced behind their back.
    if (::access(target->c_str(), W_OK) != 0) return fail(Reason(errno));
  }

  // The new file is made beside the old one, so that the rename that puts
  // it in place stays on one file system. Without a name while written,
  // where the file system allows (and /proc lets it be named at the end).
  const std::string folder = FolderOf(*target);
  int fd = -1;
  bool anonymous = false;
  std::string temp;
  if (::access("/proc/self/fd", X_OK) == 0) {
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    anonymous = fd >= 0;
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(Reason(errno));
  }
  if (fd < 0) {
    temp = folder + "/." + NameOf(*target) + ".mural-render-XXXXXX";
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(Reason(errno));
    ::fchmod(fd, 0666 & ~CurrentUmask());
  }
  if (exists) {
    // The new file is the old one's: its mode, and its owner where this
    // user may say so.
    ::fchmod(fd, st.st_mode & 07777);
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only root may give a file away; anyone else's output is their own.
    }
  }
  return OutputFile(fd, *target, temp, anonymous);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), target_(std::move(other.target_)), temp_(std::exchange(other.temp_, {})),
      anonymous_(other.anonymous_), committed_(other.committed_),
      error_(other.error_), buffer_(std::move(other.buffer_)) {}

OutputFile::~OutputFile() {
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  if (fd_ > STDERR_FILENO) ::close(fd_);
}

bool OutputFile::write(const void* data, std::size_t bytes) {
  if (error_) return false;
  if (buffer_.capacity() == 0) buffer_.reserve(kBufferBytes);
  if (buffer_.size() + bytes > kBufferBytes && !flush()) return false;
  if (bytes >= kBufferBytes) {
    if (WriteAll(fd_, static_cast<const char*>(data), bytes)) return true;
    error_ = errno;
    return false;
  }
  const char* begin = static_cast<const char*>(data);
  buffer_.insert(buffer_.end(), begin, begin + bytes);
  return true;
}

bool OutputFile::flush() {
  if (error_) return false;
  if (!WriteAll(fd_, buffer_.data(), buffer_.size())) {
    error_ = errno;
    return false;
  }
  buffer_.clear();
  return true;
}

std::string OutputFile::reason() const { return Reason(error_ ? error_ : EIO); }

std::optional<std::string> OutputFile::commit() {
  if (!flush()) return reason();
  if (straightThrough()) {
    committed_ = true;
    return std::nullopt;
  }
  // No fdatasync before the rename: a run killed at any point leaves the
  // old file or the whole new one without it, and it would cost as long as
  // converting a small picture (8 ms here); ext4 and btrfs write a file's
  // data out before a rename over another commits.
  if (anonymous_) {
    // Named beside the output for a moment, then renamed over it: a link
    // cannot replace a file.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    const std::string base = FolderOf(target_) + "/." + NameOf(target_) + ".mural-render-" +
                             std::to_string(::getpid());
    for (int attempt = 0; temp_.empty(); ++attempt) {
      const std::string name = attempt == 0 ? base : base + "-" + std::to_string(attempt);
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp_ = name;
      } else if (errno != EEXIST || attempt == 100) {
        return Reason(errno);
      }
    }
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Reason(errno);
  committed_ = true;
  return std::nullopt;
}

}  // namespace platform
