#include "platform/settings/profile.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "platform/settings/safe_file.h"
#include "platform/settings/text_encoding.h"

namespace platform {
namespace {

constexpr std::string_view kBomLittle = "\xFF\xFE", kBomBig = "\xFE\xFF";

// A profile file's text in the form the INI functions work on, and the way
// back to the file's own encoding.
struct ProfileText {
  enum class Encoding { Utf8, Windows1252, Utf16 };
  Encoding encoding = Encoding::Utf8;
  Utf16Order order = Utf16Order::LittleEndian;
  bool valid = true;  // false: UTF-16 that is no well-formed UTF-16 (read as far as it goes)
  std::string text;   // UTF-16: as UTF-8, without the byte-order mark; else the file's bytes
};

ProfileText Decode(const std::string& bytes) {
  ProfileText file;
  const std::string_view start = std::string_view(bytes).substr(0, 2);
  if (start == kBomLittle || start == kBomBig) {
    file.encoding = ProfileText::Encoding::Utf16;
    file.order = start == kBomLittle ? Utf16Order::LittleEndian : Utf16Order::BigEndian;
    std::string_view units = std::string_view(bytes).substr(2);
    std::optional<std::string> text = Utf16ToUtf8(units, file.order);
    // Damaged UTF-16 still reads up to its first flaw.
    while (!text && !units.empty()) {
      file.valid = false;
      units.remove_suffix(units.size() % 2 == 0 ? 2 : 1);
      text = Utf16ToUtf8(units, file.order);
    }
    file.text = text.value_or("");
  } else {
    file.encoding = IsUtf8(bytes) ? ProfileText::Encoding::Utf8 : ProfileText::Encoding::Windows1252;
    file.text = bytes;
  }
  return file;
}

std::optional<std::string> Encode(const ProfileText& file) {
  if (file.encoding != ProfileText::Encoding::Utf16) return file.text;
  std::optional<std::string> units = Utf8ToUtf16(file.text, file.order);
  if (!units) return std::nullopt;
  return std::string(file.order == Utf16Order::LittleEndian ? kBomLittle : kBomBig) + *units;
}

// The value of a key as UTF-8.
std::optional<std::string> Find(const ProfileText& file, std::string_view section, std::string_view key) {
  std::optional<std::string> found = ini::FindValue(file.text, section, key);
  // A file in the code page of the original system.
  if (found && file.encoding == ProfileText::Encoding::Windows1252) found = Windows1252ToUtf8(*found);
  return found;
}

// Sets a key to a UTF-8 value. A file from the original system gets the
// value in its code page, so that a value written back unchanged keeps its
// bytes. A character the code page has no byte for turns the whole file
// into UTF-8 rather than losing it.
void Set(ProfileText& file, std::string_view section, std::string_view key, const std::string& value) {
  std::string bytes = value;
  if (file.encoding == ProfileText::Encoding::Windows1252) {
    if (std::optional<std::string> ansi = Utf8ToWindows1252(value)) {
      bytes = std::move(*ansi);
    } else {
      file.text = Windows1252ToUtf8(file.text);
      file.encoding = ProfileText::Encoding::Utf8;
    }
  }
  file.text = ini::SetValue(file.text, section, key, bytes);
}

ProfileWrite Failed(std::string reason) { return {false, std::move(reason)}; }

}  // namespace

int16_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                                char* buffer, int16_t size, const char* file) {
  if (buffer == nullptr || size <= 0) return 0;
  std::string value;
  std::optional<std::string> found;
  if (section != nullptr && key != nullptr && file != nullptr) {
    if (std::optional<std::string> host = HostPath(file)) {
      const FileContents contents = ReadRegularFile(*host);
      if (contents.status == FileContents::Status::Read) found = Find(Decode(contents.bytes), section, key);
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
  if (key == nullptr || value == nullptr) return 0;
  const std::string text = value;
  const ProfileWrite write = WritePrivateProfileKeys(
      section, {{key, [&](const std::optional<std::string>&) { return std::optional<std::string>(text); }}}, file);
  return write.ok ? 1 : 0;
}

ProfileWrite WritePrivateProfileKeys(const char* section, const std::vector<ProfileKeyUpdate>& keys,
                                     const char* file) {
  if (section == nullptr || file == nullptr) return Failed("no file named");
  if (IsInWindowsDirectory(file) && !WindowsDirectory(true))
    return Failed(std::string("its folder cannot be made: ") + std::strerror(errno));
  const std::optional<std::string> host = HostPath(file);
  if (!host) return Failed("the path names no place that can be reached");
  std::string why;
  const std::optional<std::string> target = LinkTarget(*host, &why);
  if (!target) return Failed(why);
  const FileContents old = ReadRegularFile(*target);
  if (old.status == FileContents::Status::Refused) return Failed(old.reason);  // never overwrite what could not be read

  ProfileText edited = Decode(old.bytes);
  for (const ProfileKeyUpdate& key : keys) {
    const std::optional<std::string> current = Find(edited, section, key.key);
    const std::optional<std::string> value = key.update(current);
    // A value that is there already leaves its line alone: it keeps its
    // spelling, blanks and quotes.
    if (value && value != current) Set(edited, section, key.key, *value);
  }
  const std::optional<std::string> bytes = Encode(edited);
  if (old.status == FileContents::Status::Read && bytes == old.bytes) return {};
  if (!bytes || !edited.valid) return Failed("the file is no well-formed UTF-16");
  if (std::optional<std::string> failure = ReplaceFile(*target, *bytes, old.mode)) return Failed(*failure);
  return {};
}

}  // namespace platform
