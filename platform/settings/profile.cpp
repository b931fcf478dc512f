#include "platform/settings/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "platform/settings/text_encoding.h"

namespace platform {
namespace {

// A descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  bool Close() {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// What the profile file holds now.
struct Existing {
  bool ok = false;    // false: it exists but could not be read
  bool found = false;
  std::string text;
  mode_t mode = 0600;
};

Existing ReadFile(const std::string& hostPath) {
  Existing file;
  Fd fd(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    file.ok = (errno == ENOENT);
    return file;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return file;
  file.found = true;
  file.mode = st.st_mode & 07777;
  char chunk[65536];
  while (true) {
    ssize_t n = read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return file;
    if (n == 0) break;
    file.text.append(chunk, static_cast<std::size_t>(n));
  }
  file.ok = true;
  return file;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The file that a write really replaces: the target of a symbolic link, so
// that a settings file linked from elsewhere stays linked.
std::string ReplacedFile(const std::string& hostPath) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(hostPath.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : hostPath;
}

// Replaces the file with `text` in one step: a temporary file in the same
// directory, written, flushed to the disk, then renamed over the old one.
bool ReplaceAtomically(const std::string& path, std::string_view text, mode_t mode) {
  std::size_t slash = path.find_last_of('/');
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  std::string temp = path + ".XXXXXX";
  Fd fd(mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return false;
  bool ok = fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), text) && fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; a failure here loses nothing already written.
  Fd dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) fsync(dirFd.get());
  return true;
}

}  // namespace

int16_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                                char* buffer, int16_t size, const char* file) {
  if (buffer == nullptr || size <= 0) return 0;
  std::string value;
  std::optional<std::string> found;
  if (section != nullptr && key != nullptr && file != nullptr) {
    if (std::optional<std::string> host = HostPath(file)) {
      Existing existing = ReadFile(*host);
      if (existing.found) found = ini::FindValue(existing.text, section, key);
      // A file that is no UTF-8 comes from the original system, in its code page.
      if (found && !IsUtf8(existing.text)) found = Windows1252ToUtf8(*found);
    }
  }
  if (found) {
    value = *found;
  } else {
    // The default loses its trailing blanks, as on the original system.
    value = def != nullptr ? def : "";
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  }
  // The buffer carries a C string: a NUL in the file ends the value there.
  value.resize(std::strlen(value.c_str()));
  // At most size - 1 characters, and never a part of one.
  const std::size_t length = Utf8PrefixBytes(value, static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return static_cast<int16_t>(length);
}

int16_t WritePrivateProfileString(const char* section, const char* key, const char* value,
                                  const char* file) {
  // Deleting a key or a section (a null value or key) is not supported.
  if (section == nullptr || key == nullptr || value == nullptr || file == nullptr) return 0;
  if (IsInWindowsDirectory(file) && !WindowsDirectory(true)) return 0;
  std::optional<std::string> host = HostPath(file);
  if (!host) return 0;
  std::string target = ReplacedFile(*host);
  Existing existing = ReadFile(target);
  if (!existing.ok) return 0;  // never overwrite what could not be read
  std::string text = existing.text;
  std::string bytes = value;
  // A file from the original system gets the value in its code page, so that
  // a value written back unchanged keeps its bytes. A character the code page
  // has no byte for turns the whole file into UTF-8 rather than losing it.
  if (!IsUtf8(text)) {
    if (std::optional<std::string> ansi = Utf8ToWindows1252(value)) {
      bytes = std::move(*ansi);
    } else {
      text = Windows1252ToUtf8(text);
    }
  }
  // A value that is there already leaves the file alone: its line keeps its
  // spelling, blanks and quotes.
  if (existing.found && text == existing.text && ini::FindValue(text, section, key) == bytes) return 1;
  text = ini::SetValue(text, section, key, bytes);
  return ReplaceAtomically(target, text, existing.mode) ? 1 : 0;
}

}  // namespace platform
