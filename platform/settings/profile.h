// The profile functions of the original system: an INI file read one key at
// a time and written one key or many keys at a time. Section and key match
// ignoring letter case; on read the blanks around a value and one pair of
// enclosing quotes are removed; on write every other line of the file stays
// byte for byte, and the file is replaced in one step (platform/settings/
// safe_file.h: links kept, other users' and read-only files refused) so that
// an interrupted write loses nothing.
//
// Values pass in and out as UTF-8. A file with a UTF-16 byte-order mark is
// read and written in UTF-16 of its byte order. A file that is not UTF-8 is
// one from the original system, in the Windows-1252 code page: it is read as
// that and written in it (a new file is UTF-8). A FIFO, a device or a folder
// is no profile file: a read gives the default, a write fails.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A character takes up to this many bytes in UTF-8.
inline constexpr int kBytesPerCharacter = 4;

// Copies the value of `key` in `section` of `file` (a Windows-style path)
// into `buffer`, cut to size - 1 characters (never inside one) and
// null-terminated; `def` when the file, section or key is missing. `size`
// counts characters: the buffer holds kBytesPerCharacter * size bytes.
// Returns the number of bytes placed in the buffer, the null not counted.
int16_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                                char* buffer, int16_t size, const char* file);

// Sets `key` in `section` of `file` to `value`; a key that holds the value
// already is left as it is. Returns nonzero on success, 0 when the file
// could not be written.
int16_t WritePrivateProfileString(const char* section, const char* key, const char* value,
                                  const char* file);

// One key of a write of many: given the key's value in the file as it
// stands when the write reads it (nullopt: the file lacks the key), the
// value to set, or nullopt to leave the key's line as it is.
struct ProfileKeyUpdate {
  std::string key;
  std::function<std::optional<std::string>(const std::optional<std::string>& current)> update;
};

// How a write went: `reason` says why it failed, one line.
struct ProfileWrite {
  bool ok = true;
  std::string reason;
};

// Reads `file` once, applies every update of `keys` in `section` in their
// order, and replaces the file once: all of them are written, or none. A
// write that changes nothing leaves the file untouched.
ProfileWrite WritePrivateProfileKeys(const char* section, const std::vector<ProfileKeyUpdate>& keys,
                                     const char* file);

}  // namespace platform
