// The profile functions of the original system: an INI file read and written
// one key at a time. Section and key match ignoring letter case; on read the
// blanks around a value and one pair of enclosing quotes are removed; on
// write every other line of the file stays byte for byte, and the file is
// replaced atomically so that an interrupted write loses nothing.
#pragma once

#include <cstdint>

namespace platform {

// Copies the value of `key` in `section` of `file` (a Windows-style path)
// into `buffer`, cut to size - 1 characters and null-terminated; `def` when
// the file, section or key is missing. Returns the number of characters
// placed in the buffer.
int16_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                                char* buffer, int16_t size, const char* file);

// Sets `key` in `section` of `file` to `value`. Returns nonzero on success,
// 0 when the file could not be written.
int16_t WritePrivateProfileString(const char* section, const char* key, const char* value,
                                  const char* file);

}  // namespace platform
