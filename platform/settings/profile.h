// The profile functions of the original system: an INI file read and written
// one key at a time. Section and key match ignoring letter case; on read the
// blanks around a value and one pair of enclosing quotes are removed; on
// write every other line of the file stays byte for byte, and the file is
// replaced atomically so that an interrupted write loses nothing.
//
// Values pass in and out as UTF-8. A file that is not UTF-8 is one from the
// original system, in the Windows-1252 code page: it is read as that and
// written in it (a new file is UTF-8).
#pragma once

#include <cstdint>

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

}  // namespace platform
