// The settings record, its file, and the password rule.
//
// All user choices live in fifteen program-wide strings, one per key of the
// settings file and named like it. The dialogs write them, the saver reads
// them, and only SaveSettings carries them to the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct SettingsRecord {
  std::string GFileDir;         // directory of the pictures
  std::string GFile;            // the picture shown when not cycling
  std::string FileType;         // "Bitmap" or "Metafile"
  std::string SwapSpeed;        // delay between pictures, ms, as decimal text
  std::string ShowAll;          // "True": every file of the type in turn
  std::string PwdEnabled;       // "-1" on, "0" off
  std::string PwdCurrent;       // verifier, empty for none, or an older plain value
  std::string UseOverlay;       // "True": lay the text over the picture
  std::string OverlayText;
  std::string OverlayFont;
  std::string OverlayColor;     // red + 256 * green + 65536 * blue, as decimal text
  std::string OverlayTextSize;  // points, as decimal text
  std::string UseSound;         // "True": play the sound with each picture
  std::string SoundPath;
  std::string SoundName;
};

extern SettingsRecord Settings;

// The values the keys hold. A switch is "True" or "False", PwdEnabled "-1"
// or "0", FileType "Bitmap" or "Metafile". Any other text (a key the file
// lacks, a hand edit) is neither on nor off, and each reader decides what
// it means: IsFalse is not !IsTrue, so test for the value that was meant.
inline constexpr std::string_view kTrue = "True";
inline constexpr std::string_view kFalse = "False";
inline constexpr std::string_view kPwdOn = "-1";
inline constexpr std::string_view kPwdOff = "0";
inline constexpr std::string_view kBitmap = "Bitmap";
inline constexpr std::string_view kMetafile = "Metafile";

inline bool IsTrue(std::string_view value) { return value == kTrue; }
inline bool IsFalse(std::string_view value) { return value == kFalse; }
inline std::string_view SwitchText(bool on) { return on ? kTrue : kFalse; }

// Protection as the settings hold it: on only for exactly "-1", off only
// for exactly "0".
inline bool PasswordOn() { return Settings.PwdEnabled == kPwdOn; }
inline bool PasswordOff() { return Settings.PwdEnabled == kPwdOff; }

// "C:\windows\mural.ini", wherever the program was started.
std::string SettingsPath();

// Fills all fifteen members from the settings file; a missing file, section
// or key gives the empty string, a long value its first 127 characters (a
// NUL ends a value). A FIFO, a device or a folder is no settings file.
void LoadSettings();

// How a save went: `reason` says why it failed, one line.
struct SettingsSaved {
  bool ok = false;
  std::string reason;
  explicit operator bool() const { return ok; }
};

// Carries the record to the settings file in one transaction: all of it or
// none (the file is then as it was). Only what changed is written: a member
// the user changed since the load is written, and a key the file lacks
// (a first save writes all fifteen, in the save order); every other key
// keeps the value the file holds at the save, whole, so that what another
// writer changed meanwhile survives. A plain PwdCurrent goes as its
// verifier, and so does an untouched plain password of the file.
SettingsSaved SaveSettings();

// The fifteen members as they stand, as text for another process of the
// program to take over exactly (the setup dialog's test, run under the lock
// guard). A plain PwdCurrent goes as its verifier, so that the text never
// holds the password; nullopt when the verifier cannot be made.
std::optional<std::string> SettingsSnapshot();

// Fills the members from a SettingsSnapshot text; a key it lacks is left
// empty, as a missing key of the file is.
void LoadSettingsSnapshot(std::string_view text);

// True when the typed entry is the password that PwdCurrent stands for.
bool MatchPassword(std::string_view entry);

// A verifier of a non-empty password, with a fresh salt.
std::string MakeVerifier(std::string_view password);

// True when the value is a verifier rather than an older plain password.
bool IsVerifier(std::string_view value);
