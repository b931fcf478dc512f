// The INI text behind the profile functions, as bytes in and bytes out, with
// no file system: find the value of a key, or set it.
//
// The text is read the way the original system read its profile files:
//   - a line ends at "\n"; a "\r" before it belongs to the line end;
//   - a UTF-8 byte order mark at the very start is skipped;
//   - a section header is a line whose first non-blank byte is "[", and its
//     name runs to the next "]", blanks around it dropped;
//   - a key line is any other line with "=" whose first non-blank byte is not
//     ";"; its key is the text before the first "=", blanks around it dropped;
//   - section and key names match ignoring ASCII letter case, and the first
//     matching section, and in it the first matching key, wins;
//   - lines before the first section header belong to no section.
// Anything else (comments, blank lines, binary garbage) is carried along
// untouched. No input is malformed: every byte string has an answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::ini {

// The value of `key` in `section`, with the blanks around it and one pair of
// enclosing double or single quotes removed; nullopt when the section or the
// key is missing.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// `text` with `key` in `section` set to `value`:
//   - an existing key's line becomes "key=value", keeping its line end;
//   - a new key goes on a new line after the last key line of its section
//     (right after the header when the section has no keys);
//   - a new section goes at the end of the text, header and key line.
// Every other byte stays as it was; new lines end like the text's first line
// ("\r\n" or "\n"). A line break in `value` would split the line, so the
// value is cut at its first "\r" or "\n".
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value);

}  // namespace platform::ini
