/*
 * Opens, checks and reads host files through one descriptor. Open vets type and size before a
 * RegularFile exists; the object then owns the descriptor and closes it. ReadRegularFile joins
 * opening and reading, with a buffer of the size seen at opening. Failed system calls come back as
 * nullopt.
 */
#include "platform/host_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

FileIdentity IdentityFrom(const struct stat& info) {
  // 2 s and 5 ns become 2'000'000'005.
  const auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return {uint64_t(info.st_dev), uint64_t(info.st_ino), uint64_t(info.st_size), ns(info.st_mtim), ns(info.st_ctim)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& hostPath) {
  struct stat info {};
  if (::stat(hostPath.c_str(), &info) != 0 || info.st_size < 0) return std::nullopt;
  return IdentityFrom(info);
}

std::optional<RegularFile> RegularFile::Open(const std::string& hostPath, uint64_t maxBytes) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  // The open descriptor is checked, not the path, so a path replaced meanwhile cannot bring in a
  // file that was never checked.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<uint64_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return std::nullopt;
  }
  return RegularFile(fd, IdentityFrom(info));
}

RegularFile::~RegularFile() {
  // A moved-from object holds -1 and closes nothing.
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> RegularFile::ReadAt(uint64_t offset, void* buffer, std::size_t bytes) const {
  std::size_t filled = 0;
  while (filled < bytes) {
    // One pread may return less than asked: if 60 of 100 bytes come first, the next call asks for
    // 40 at offset + 60.
    const ssize_t got = ::pread(fd_, static_cast<char*>(buffer) + filled, bytes - filled,
                                static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

std::optional<std::string> ReadRegularFile(const std::string& hostPath, uint64_t maxBytes) {
  const std::optional<RegularFile> file = RegularFile::Open(hostPath, maxBytes);
  if (!file) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(file->size()), '\0');
  const std::optional<std::size_t> got = file->ReadAt(0, bytes.data(), bytes.size());
  if (!got) return std::nullopt;
  bytes.resize(*got);  // a file that shrank meanwhile is read as it now is
  return bytes;
}

}  // namespace platform
