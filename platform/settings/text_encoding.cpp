/*
 * Converts text between UTF-8, Windows-1252 and UTF-16 of either byte order by way of single code
 * points. DecodeAt takes one code point from UTF-8 and tells how far to advance, and AppendUtf8
 * writes one. The converters that return an optional are strict: ill-formed input, or a character
 * the target has no form for, gives nullopt for the whole text and not a substitute. Byte-order
 * marks are neither looked for nor added here, and no state is kept between calls.
 */
#include "platform/settings/text_encoding.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

// 0x80 to 0x9F of Windows-1252; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// Does not check `c`: callers must pass a code point that is no surrogate and at most 0x10FFFF.
// 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point at `i` and its length in bytes; length 0 when the bytes
// there are no well-formed UTF-8.
struct Decoded {
  char32_t code = 0;
  std::size_t length = 0;
};

// `i` must lie inside `s`. The bytes are read as unsigned because a plain char may be negative
// from 0x80 up.
Decoded DecodeAt(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t b0 = byte(i);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = 0;
  char32_t code = 0, smallest = 0;
  // 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only begin an overlong form,
  // so none of them is accepted as a first byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, code = b0 & 0x1F, smallest = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, code = b0 & 0x0F, smallest = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, code = b0 & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  // Refuses a character cut off by the end of the text, before the loop reads past it.
  if (i + length > s.size()) return {};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // `smallest` catches overlong forms: E0 80 80 decodes to 0, below 0x800. F4 90 80 80 gives
  // 0x110000, beyond the last code point.
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

}  // namespace

// Empty text and plain ASCII count as UTF-8.
bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded d = DecodeAt(bytes, i);
    if (d.length == 0) return false;
    i += d.length;
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    // Cannot fail: the five bytes without a character of their own, such as 0x81, map to the
    // control code of the same number, and Utf8ToWindows1252 turns them back into the same byte.
    AppendUtf8(out, b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : char32_t{b});
  }
  return out;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = DecodeAt(utf8, i);
    if (d.length == 0) return std::nullopt;
    i += d.length;
    if (d.code < 0x80 || (d.code >= 0xA0 && d.code <= 0xFF)) {
      out += static_cast<char>(d.code);
      continue;
    }
    // The index in the table gives the byte: 0x20AC is found at 0 and becomes 0x80. U+0080 itself
    // is not in the table and gives nullopt.
    std::size_t k = 0;
    while (k < kHighControls.size() && kHighControls[k] != d.code) ++k;
    if (k == kHighControls.size()) return std::nullopt;
    out += static_cast<char>(0x80 + k);
  }
  return out;
}

// The result never exceeds the size of the text. For a one-byte, a two-byte and a three-byte
// character, a limit of 2 gives 3 bytes.
std::size_t Utf8PrefixBytes(std::string_view utf8, std::size_t characters) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < characters && i < utf8.size(); ++n) {
    const Decoded d = DecodeAt(utf8, i);
    i += d.length == 0 ? 1 : d.length;  // a stray byte counts as one
  }
  return i;
}

std::optional<std::string> Utf16ToUtf8(std::string_view bytes, Utf16Order order) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  const auto unit = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<std::uint8_t>(bytes[i]), b = static_cast<std::uint8_t>(bytes[i + 1]);
    return order == Utf16Order::LittleEndian ? char16_t(a | b << 8) : char16_t(b | a << 8);
  };
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    // A low surrogate here has no high one before it.
    if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
    if (u < 0xD800 || u > 0xDBFF) {
      AppendUtf8(out, u);
      continue;
    }
    if (i + 4 > bytes.size()) return std::nullopt;
    const char16_t low = unit(i + 2);
    if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
    // Skips the low half, on top of the loop's own step.
    i += 2;
  }
  return out;
}

std::optional<std::string> Utf8ToUtf16(std::string_view utf8, Utf16Order order) {
  std::string out;
  // Twice the size is enough: one byte becomes two, and a four-byte character becomes a pair of
  // four bytes.
  out.reserve(utf8.size() * 2);
  const auto put = [&](char16_t u) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += order == Utf16Order::LittleEndian ? lo : hi;
    out += order == Utf16Order::LittleEndian ? hi : lo;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = DecodeAt(utf8, i);
    if (d.length == 0) return std::nullopt;
    i += d.length;
    if (d.code < 0x10000) {
      // No lone surrogate can come out here, since DecodeAt refuses those code points.
      put(static_cast<char16_t>(d.code));
    } else {
      // The way back from Utf16ToUtf8: 0x1F600 - 0x10000 = 0xF600, whose upper bits 0x3D give D83D
      // and lower ten bits 0x200 give DE00.
      put(static_cast<char16_t>(0xD800 + ((d.code - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((d.code - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

}  // namespace platform
