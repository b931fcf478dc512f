// Reading files from the host, for files anyone may have dropped into a
// picture or sound directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// What tells one state of a file from another: which file a path names, its
// size and its last change. Equal identities: nothing was written or replaced
// in between.
struct FileIdentity {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a host path names now; nullopt when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& hostPath);

// A regular file of at most a given size, open for reading. It is opened
// without blocking and checked first, so a directory, a FIFO or a device is
// refused instead of read or waited on.
class RegularFile {
 public:
  // nullopt when the file is missing, unreadable, larger than `maxBytes`, or
  // not a regular file.
  static std::optional<RegularFile> Open(const std::string& hostPath, uint64_t maxBytes);
  RegularFile(RegularFile&& other) noexcept : fd_(other.fd_), identity_(other.identity_) { other.fd_ = -1; }
  RegularFile& operator=(RegularFile&&) = delete;
  ~RegularFile();

  // The size seen when the file was opened.
  uint64_t size() const { return identity_.size; }
  // The file as it was when opened.
  const FileIdentity& identity() const { return identity_; }
  // Reads up to `bytes` from `offset` into `buffer`: fewer only where the file
  // ends (it may have shrunk since it was opened). nullopt on a read error.
  std::optional<std::size_t> ReadAt(uint64_t offset, void* buffer, std::size_t bytes) const;

 private:
  RegularFile(int fd, const FileIdentity& identity) : fd_(fd), identity_(identity) {}
  int fd_;
  FileIdentity identity_;
};

// The bytes of a regular file of at most `maxBytes` (see RegularFile::Open);
// only the size seen when opened is read.
std::optional<std::string> ReadRegularFile(const std::string& hostPath, uint64_t maxBytes);

}  // namespace platform
