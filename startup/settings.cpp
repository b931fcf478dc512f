#include "startup/settings.h"

#include "platform/password_hash.h"
#include "platform/settings/profile.h"
#include "platform/settings/text_encoding.h"
#include "startup/globals.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

SettingsRecord Settings;

namespace {

constexpr const char* kSection = "MURAL";

struct Key {
  const char* name;
  std::string SettingsRecord::*member;
};

// The order in which the keys are read...
const std::array<Key, 15> kLoadOrder = {{
    {"GFileDir", &SettingsRecord::GFileDir},
    {"GFile", &SettingsRecord::GFile},
    {"FileType", &SettingsRecord::FileType},
    {"SwapSpeed", &SettingsRecord::SwapSpeed},
    {"ShowAll", &SettingsRecord::ShowAll},
    {"PwdEnabled", &SettingsRecord::PwdEnabled},
    {"PwdCurrent", &SettingsRecord::PwdCurrent},
    {"UseOverlay", &SettingsRecord::UseOverlay},
    {"OverlayText", &SettingsRecord::OverlayText},
    {"OverlayFont", &SettingsRecord::OverlayFont},
    {"OverlayColor", &SettingsRecord::OverlayColor},
    {"OverlayTextSize", &SettingsRecord::OverlayTextSize},
    {"UseSound", &SettingsRecord::UseSound},
    {"SoundPath", &SettingsRecord::SoundPath},
    {"SoundName", &SettingsRecord::SoundName},
}};

// ...and written: the same, but ShowAll before SwapSpeed, so a file the
// program creates holds its keys in this order.
const std::array<Key, 15> kSaveOrder = {{
    kLoadOrder[0], kLoadOrder[1], kLoadOrder[2], kLoadOrder[4], kLoadOrder[3],
    kLoadOrder[5], kLoadOrder[6], kLoadOrder[7], kLoadOrder[8], kLoadOrder[9],
    kLoadOrder[10], kLoadOrder[11], kLoadOrder[12], kLoadOrder[13], kLoadOrder[14],
}};

}  // namespace

// Always on drive C (the host's one drive): where the program was started
// from has no say, or a lock started in a deleted directory would find no
// password.
std::string SettingsPath() { return "C:\\windows\\mural.ini"; }

namespace {

// The members as the file gave them at the load: a member that differs from
// it at a save is one the user changed in this run.
SettingsRecord loaded;

// A stored value as a read hands it to the program: up to a NUL, at most
// 127 characters.
std::string AsRead(std::string value) {
  value.resize(std::strlen(value.c_str()));
  value.resize(platform::Utf8PrefixBytes(value, 127));
  return value;
}

}  // namespace

void LoadSettings() {
  // One buffer of 128 characters serves every read; each value is cut to
  // the count the read returns, so nothing of an earlier value leaks.
  constexpr int16_t kCharacters = 128;
  std::string buffer(kCharacters * platform::kBytesPerCharacter, ' ');
  const std::string path = SettingsPath();
  for (const Key& key : kLoadOrder) {
    const int16_t n = platform::GetPrivateProfileString(kSection, key.name, "", buffer.data(), kCharacters,
                                                        path.c_str());
    Settings.*key.member = buffer.substr(0, n < 0 ? 0 : static_cast<size_t>(n));
  }
  loaded = Settings;
}

SettingsSaved SaveSettings() {
  // A plain password the user gave goes to the file as its verifier. Should
  // the verifier fail to come (out of memory), nothing is written rather
  // than losing the password or writing it in the clear.
  const auto verifierOf = [](const std::string& plain) { return plain.empty() || IsVerifier(plain) ? plain : MakeVerifier(plain); };
  std::string newPassword = verifierOf(Settings.PwdCurrent);
  if (newPassword.empty() != Settings.PwdCurrent.empty()) return {false, "the password's verifier cannot be made"};

  std::vector<platform::ProfileKeyUpdate> updates;
  for (const Key& key : kSaveOrder) {
    const bool password = key.member == &SettingsRecord::PwdCurrent;
    const bool changed = Settings.*key.member != loaded.*key.member;
    std::string value = password ? newPassword : Settings.*key.member;
    updates.push_back({key.name, [=](const std::optional<std::string>& current)
                                     -> std::optional<std::string> {
                         // The user's change wins, and a key the file lacks is written.
                         if (changed || !current) return value;
                         // An older plain password in the file, untouched here, becomes
                         // the verifier of what the prompt would take for it (or stays
                         // as it is, should the verifier not come).
                         if (password && !current->empty() && !IsVerifier(*current)) {
                           std::string verifier = MakeVerifier(AsRead(*current));
                           if (!verifier.empty()) return verifier;
                         }
                         // Anything else keeps the value the file holds now, whole:
                         // another writer's change since the load survives.
                         return std::nullopt;
                       }});
  }
  const std::string path = SettingsPath();
  const platform::ProfileWrite write = platform::WritePrivateProfileKeys(kSection, updates, path.c_str());
  if (!write.ok) return {false, write.reason};
  if (newPassword != Settings.PwdCurrent) {
    platform::WipeSecret(Settings.PwdCurrent);
    Settings.PwdCurrent = newPassword;
  }
  // What is in the file now is the new point from which changes count.
  loaded = Settings;
  return {true, {}};
}

namespace {

// One key a line: "name=value", with '%', line ends and the other control
// characters of the value written as %XX.
std::string Escaped(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : value) {
    if (c < 0x20 || c == '%') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string Unescaped(std::string_view text) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      out += char(digit(text[i + 1]) * 16 + digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> SettingsSnapshot() {
  std::string text;
  for (const Key& key : kLoadOrder) {
    std::string value = Settings.*key.member;
    if (key.member == &SettingsRecord::PwdCurrent && !value.empty() && !IsVerifier(value)) {
      platform::WipeSecret(value);
      value = MakeVerifier(Settings.PwdCurrent);
      if (value.empty()) return std::nullopt;
    }
    text += std::string(key.name) + "=" + Escaped(value) + "\n";
  }
  return text;
}

void LoadSettingsSnapshot(std::string_view text) {
  for (const Key& key : kLoadOrder) Settings.*key.member = {};
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    for (const Key& key : kLoadOrder)
      if (line.substr(0, eq) == key.name) Settings.*key.member = Unescaped(line.substr(eq + 1));
  }
  loaded = Settings;
}

bool IsVerifier(std::string_view value) {
  return value.substr(0, platform::kVerifierMarker.size()) == platform::kVerifierMarker;
}

bool MatchPassword(std::string_view entry) {
  const std::string& stored = Settings.PwdCurrent;
  if (stored.empty()) return entry.empty();
  if (IsVerifier(stored)) return platform::CheckPasswordVerifier(stored, entry);
  return platform::ConstantTimeEquals(stored, entry);
}

std::string MakeVerifier(std::string_view password) { return platform::MakePasswordVerifier(password); }
