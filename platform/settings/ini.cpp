#include "platform/settings/ini.h"

#include <cstddef>

namespace platform::ini {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// One line of the text: [begin, contentEnd) is what it says, [contentEnd,
// end) its line end ("\n", "\r\n", or nothing on a last line without one).
struct Line {
  std::size_t begin = 0;
  std::size_t contentEnd = 0;
  std::size_t end = 0;
  bool HasLineEnd() const { return end > contentEnd; }
};

enum class Kind { Other, Header, Key };

// What a line is, and its section or key name (blanks dropped).
struct Parsed {
  Kind kind = Kind::Other;
  std::string_view name;
};

Parsed Parse(std::string_view content) {
  std::string_view rest = content;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  if (rest.empty() || rest.front() == ';') return {};
  if (rest.front() == '[') {
    std::size_t close = rest.find(']');
    if (close != std::string_view::npos) return {Kind::Header, Trim(rest.substr(1, close - 1))};
  }
  std::size_t equals = rest.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view key = Trim(rest.substr(0, equals));
  if (key.empty()) return {};
  return {Kind::Key, key};
}

// Walks the text line by line, the byte order mark skipped.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {
    if (text_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
  }

  bool Next(Line& line) {
    if (pos_ >= text_.size()) return false;
    line.begin = pos_;
    std::size_t newline = text_.find('\n', pos_);
    if (newline == std::string_view::npos) {
      line.contentEnd = line.end = text_.size();
    } else {
      line.end = newline + 1;
      line.contentEnd = (newline > pos_ && text_[newline - 1] == '\r') ? newline - 1 : newline;
    }
    pos_ = line.end;
    return true;
  }

  std::string_view Content(const Line& line) const {
    return text_.substr(line.begin, line.contentEnd - line.begin);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Where `section` and `key` stand in the text: the section's header line and
// last key line, and the key's line when present.
struct Location {
  bool sectionFound = false;
  Line header;
  Line lastKeyLine;  // the header when the section has no key lines
  bool keyFound = false;
  Line keyLine;
};

Location Locate(std::string_view text, std::string_view section, std::string_view key) {
  Location where;
  LineReader reader(text);
  Line line;
  while (reader.Next(line)) {
    std::string_view content = reader.Content(line);
    Parsed parsed = Parse(content);
    if (parsed.kind == Kind::Header) {
      if (where.sectionFound) break;  // only the first matching section counts
      if (SameIgnoringCase(parsed.name, section)) {
        where.sectionFound = true;
        where.header = where.lastKeyLine = line;
      }
    } else if (parsed.kind == Kind::Key && where.sectionFound) {
      where.lastKeyLine = line;
      if (SameIgnoringCase(parsed.name, key)) {
        where.keyFound = true;
        where.keyLine = line;
        break;
      }
    }
  }
  return where;
}

std::string_view ValueOf(std::string_view content) {
  std::string_view value = Trim(content.substr(content.find('=') + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// The line end of the text's first line, so that a file brought over from
// Windows keeps its "\r\n" on the lines added to it.
std::string_view LineEndOf(std::string_view text) {
  std::size_t newline = text.find('\n');
  if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r')
    return "\r\n";
  return "\n";
}

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
  Location where = Locate(text, section, key);
  if (!where.keyFound) return std::nullopt;
  const Line& line = where.keyLine;
  return std::string(ValueOf(text.substr(line.begin, line.contentEnd - line.begin)));
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value) {
  value = value.substr(0, value.find_first_of("\r\n"));
  const std::string_view eol = LineEndOf(text);
  std::string keyLine = std::string(key) + "=" + std::string(value);

  Location where = Locate(text, section, key);
  std::string result(text);
  if (where.keyFound) {
    const Line& line = where.keyLine;
    result.replace(line.begin, line.contentEnd - line.begin, keyLine);
  } else if (where.sectionFound) {
    const Line& after = where.lastKeyLine;
    std::string inserted = after.HasLineEnd() ? keyLine + std::string(eol)
                                              : std::string(eol) + keyLine;
    result.insert(after.end, inserted);
  } else {
    std::string_view body = text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size())
                                                             : text;
    if (!body.empty() && !body.ends_with('\n')) result += eol;
    result += "[" + std::string(section) + "]" + std::string(eol);
    result += keyLine + std::string(eol);
  }
  return result;
}

}  // namespace platform::ini
