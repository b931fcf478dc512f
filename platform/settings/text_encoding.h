// The encodings a settings file can be in: UTF-8; the Windows ANSI code page
// of a Western Windows (Windows-1252), in which the original system wrote its
// files; and UTF-16 in either byte order, as Windows' own editors save a
// "Unicode" file. The program itself holds text as UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True when the bytes are well-formed UTF-8 (shortest forms, no surrogates,
// nothing above U+10FFFF); ASCII is both.
bool IsUtf8(std::string_view bytes);

// Windows-1252 bytes as UTF-8. Every byte has a character: the five the code
// page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the
// control characters of their value, as on Windows, so that a file passes
// through unchanged. (iconv refuses those five.)
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text in Windows-1252; nullopt when it holds a character the code
// page has no byte for. The inverse of Windows1252ToUtf8.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);

// The number of bytes the first `characters` characters of UTF-8 text take
// (all of it when it is shorter), so that a cut never splits a character.
std::size_t Utf8PrefixBytes(std::string_view utf8, std::size_t characters);

enum class Utf16Order { LittleEndian, BigEndian };

// UTF-16 bytes (no byte-order mark) as UTF-8; nullopt when they are no
// well-formed UTF-16 (an odd count of bytes, a surrogate without its pair).
std::optional<std::string> Utf16ToUtf8(std::string_view bytes, Utf16Order order);

// Well-formed UTF-8 as UTF-16 bytes; nullopt for anything else. The
// inverse of Utf16ToUtf8.
std::optional<std::string> Utf8ToUtf16(std::string_view utf8, Utf16Order order);

}  // namespace platform
