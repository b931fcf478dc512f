// The settings store: the fifteen keys to and from the file, and the
// password rule.
#include "platform/password_hash.h"
#include "platform/settings/safe_file.h"
#include "startup/globals.h"
#include "startup/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

using namespace std::string_literals;

namespace fs = std::filesystem;

namespace {

// Runs the store against a real file in a scratch folder. Settings and DrivePrefix are globals
// shared by the whole test program, so each test starts by resetting them.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test programs running at the same time apart. A
    // parameterised test's name contains a '/', so the root can be two folders deep, which
    // create_directories handles.
    root_ = fs::temp_directory_path() / ("mural-settings-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "config");
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("MURAL_DRIVE_C", root_.c_str(), 1);
    DrivePrefix = "C:";
    Settings = {};
  }
  void TearDown() override { fs::remove_all(root_); }

  // Where the store keeps its file under XDG_CONFIG_HOME. The mural folder is not made in SetUp,
  // so a test that calls neither WriteIni nor SaveSettings has no file at all.
  fs::path IniPath() const { return root_ / "config" / "mural" / "mural.ini"; }
  void WriteIni(const std::string& text) {
    fs::create_directories(IniPath().parent_path());
    std::ofstream(IniPath(), std::ios::binary) << text;
  }
  // A missing file reads as an empty string.
  std::string ReadIni() const {
    std::ifstream in(IniPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Left unsorted: the tests compare it with a single name, so order cannot matter, and any extra
  // entry makes the comparison fail.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(IniPath().parent_path())) names.push_back(entry.path().filename());
    return names;
  }

  fs::path root_;
};

void FillEveryMember() {
  Settings.GFileDir = "C:\\pics";
  Settings.GFile = "a.bmp";
  Settings.FileType = "Bitmap";
  Settings.SwapSpeed = "1000";
  Settings.ShowAll = "True";
  Settings.PwdEnabled = "-1";
  // Empty so that the saved text can be predicted. A plain password would be saved as a verifier,
  // which has a fresh salt each time.
  Settings.PwdCurrent = "";
  Settings.UseOverlay = "False";
  Settings.OverlayText = "Hello there";
  Settings.OverlayFont = "DejaVu Sans";
  Settings.OverlayColor = "16776960";
  Settings.OverlayTextSize = "24";
  Settings.UseSound = "True";
  Settings.SoundPath = "C:\\sounds";
  Settings.SoundName = "ding.wav";
}

TEST_F(SettingsFile, FirstRunWithoutAFileLoadsEveryMemberEmpty) {
  // Shows that a load clears what it does not find, and does not merely fill in what it does.
  Settings.GFile = "left over";
  LoadSettings();
  EXPECT_EQ(Settings.GFile, "");
  EXPECT_EQ(Settings.GFileDir, "");
  EXPECT_EQ(Settings.SoundName, "");
}

TEST_F(SettingsFile, ASaveWritesTheFifteenKeysInSaveOrderAndLoadsBackUnchanged) {
  FillEveryMember();
  ASSERT_TRUE(SaveSettings());
  // The order is the store's own, not that in which the members were set: ShowAll comes before
  // SwapSpeed here. The whole text is compared, so a renamed, missing or moved key fails.
  EXPECT_EQ(ReadIni(),
            "[MURAL]\n"
            "GFileDir=C:\\pics\n"
            "GFile=a.bmp\n"
            "FileType=Bitmap\n"
            "ShowAll=True\n"
            "SwapSpeed=1000\n"
            "PwdEnabled=-1\n"
            "PwdCurrent=\n"
            "UseOverlay=False\n"
            "OverlayText=Hello there\n"
            "OverlayFont=DejaVu Sans\n"
            "OverlayColor=16776960\n"
            "OverlayTextSize=24\n"
            "UseSound=True\n"
            "SoundPath=C:\\sounds\n"
            "SoundName=ding.wav\n");
  const SettingsRecord saved = Settings;
  // Emptied so that the values compared below can have come only from the file.
  Settings = {};
  LoadSettings();
  EXPECT_EQ(Settings.GFileDir, saved.GFileDir);
  EXPECT_EQ(Settings.SwapSpeed, saved.SwapSpeed);
  EXPECT_EQ(Settings.ShowAll, saved.ShowAll);
  EXPECT_EQ(Settings.OverlayText, saved.OverlayText);
  EXPECT_EQ(Settings.SoundName, saved.SoundName);
}

// No load comes first and no member is set, so a save that skipped empty or unchanged values would
// leave these keys out when the file is new.
TEST_F(SettingsFile, AnEmptyRecordStillWritesEveryKey) {
  ASSERT_TRUE(SaveSettings());
  const std::string ini = ReadIni();
  for (const char* key : {"GFileDir=\n", "SwapSpeed=\n", "PwdCurrent=\n", "SoundName=\n"})
    EXPECT_NE(ini.find(key), std::string::npos) << key;
}

TEST_F(SettingsFile, ALongValueStaysWholeInMemoryButLoadsAsItsFirst127Characters) {
  // Characters, not bytes: the accented ones take two bytes each.
  for (const std::string& character : {std::string("x"), std::string("\u00E9")}) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += character;
    Settings.OverlayText = text;
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(Settings.OverlayText, text);
    LoadSettings();
    // The cut in bytes depends on the character: 127 for x, but 254 for the accented letter. The
    // save before it must not have shortened the record in memory.
    EXPECT_EQ(Settings.OverlayText, text.substr(0, 127 * character.size())) << character;
  }
}

TEST_F(SettingsFile, AShortValueAfterALongOneDoesNotInheritItsTail) {
  // The long value is read just before the short one, so a buffer shared between reads and not
  // properly ended would show up as extra text after a.bmp.
  WriteIni("[MURAL]\nGFileDir=" + std::string(120, 'd') + "\nGFile=a.bmp\n");
  LoadSettings();
  EXPECT_EQ(Settings.GFileDir.size(), 120u);
  EXPECT_EQ(Settings.GFile, "a.bmp");
}

TEST_F(SettingsFile, APlainPasswordIsSavedAsAVerifierThatStillMatches) {
  // The password stands in the file as plain text, as from a hand edit. It must work in that form
  // at once; the save is what converts it.
  WriteIni("[MURAL]\nPwdCurrent=secret\n");
  LoadSettings();
  ASSERT_EQ(Settings.PwdCurrent, "secret");
  EXPECT_TRUE(MatchPassword("secret"));
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(ReadIni().find("secret"), std::string::npos);
  LoadSettings();
  EXPECT_TRUE(IsVerifier(Settings.PwdCurrent));
  // A read returns at most 127 characters, so a longer verifier would come back cut and match
  // nothing.
  EXPECT_LE(Settings.PwdCurrent.size(), 127u);
  EXPECT_TRUE(MatchPassword("secret"));
  EXPECT_FALSE(MatchPassword("Secret"));
}

TEST_F(SettingsFile, ASaveThatCannotReachTheFileIsReportedAndTheRecordIsKept) {
  // No folder can be made below a regular file, so this fails for root too, which a permission bit
  // would not ensure.
  std::ofstream(root_ / "blocker") << "a file where a directory should be";
  setenv("XDG_CONFIG_HOME", (root_ / "blocker" / "config").c_str(), 1);
  FillEveryMember();
  const SettingsSaved saved = SaveSettings();
  EXPECT_FALSE(saved.ok);
  EXPECT_FALSE(saved.reason.empty());
  EXPECT_EQ(Settings.GFile, "a.bmp");
  LoadSettings();
  EXPECT_EQ(Settings.GFile, "");  // nothing reachable to read from either
}

// The program's drive is always C: a working directory that was deleted, or
// that lies outside MURAL_DRIVE_C, moves the settings nowhere.
TEST_F(SettingsFile, AreFoundWhereverTheWorkingDirectoryIs) {
  WriteIni("[MURAL]\r\nGFile=here.bmp\r\n");
  for (const char* prefix : {"invalid.", "", "C:"}) {
    DrivePrefix = prefix;
    Settings = {};
    LoadSettings();
    EXPECT_EQ(Settings.GFile, "here.bmp") << "drive prefix \"" << prefix << "\"";
  }
}

TEST_F(SettingsFile, ASaveKeepsTheOtherLinesOfTheFile) {
  WriteIni("; my notes\r\n[Other]\r\nKey=1\r\n[MURAL]\r\nGFile=old.bmp\r\nExtra=keep\r\n");
  LoadSettings();
  Settings.GFile = "new.bmp";
  ASSERT_TRUE(SaveSettings());
  const std::string ini = ReadIni();
  // Checked in two pieces because the save also adds the keys the file lacks, and the test does
  // not fix where they go relative to Extra. The lines up to GFile must stay together, CRLF
  // included.
  EXPECT_NE(ini.find("; my notes\r\n[Other]\r\nKey=1\r\n[MURAL]\r\nGFile=new.bmp\r\n"), std::string::npos);
  EXPECT_NE(ini.find("Extra=keep\r\n"), std::string::npos);
}

// A file with every key, and the same file after five changes in a dialog.
const std::string kBefore =
    "[MURAL]\nGFileDir=C:\\pics\nGFile=a.bmp\nFileType=Bitmap\nShowAll=False\nSwapSpeed=1000\n"
    "PwdEnabled=0\nPwdCurrent=\nUseOverlay=False\nOverlayText=old\nOverlayFont=Arial\n"
    "OverlayColor=0\nOverlayTextSize=12\nUseSound=False\nSoundPath=C:\\\nSoundName=a.wav\n";
// Has to agree with MakeTheFiveChanges: the two differ from kBefore in the same five keys.
const std::string kAfter =
    "[MURAL]\nGFileDir=C:\\pics\nGFile=b.bmp\nFileType=Bitmap\nShowAll=True\nSwapSpeed=1000\n"
    "PwdEnabled=0\nPwdCurrent=\nUseOverlay=False\nOverlayText=new\nOverlayFont=Arial\n"
    "OverlayColor=0\nOverlayTextSize=12\nUseSound=True\nSoundPath=C:\\\nSoundName=b.wav\n";

void MakeTheFiveChanges() {
  Settings.GFile = "b.bmp";
  Settings.ShowAll = "True";
  Settings.OverlayText = "new";
  Settings.UseSound = "True";
  Settings.SoundName = "b.wav";
}

// A save that dies or fails at each of its system calls: the file is the
// old one or the new one, never a mix, and no temporary file outlives the
// next save.
struct StepCase {
  const char* name;
  friend void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }
  // The step at which the save is killed in the first half of the test and made to fail in the
  // second.
  platform::ReplaceStep step;
  bool newFileInPlace;  // the step comes after the rename
};

class SaveInterrupted : public SettingsFile, public ::testing::WithParamInterface<StepCase> {};

// The killed save runs in a child, so the parent still has the loaded record with its five unsaved
// changes for the later saves. The order matters: the child may leave a temporary file, and the
// failing save that follows must clear it away as well as its own.
TEST_P(SaveInterrupted, LeavesTheOldFileOrTheNewOneWhole) {
  const StepCase& c = GetParam();
  WriteIni(kBefore);
  LoadSettings();
  MakeTheFiveChanges();

  // Killed at the step: the child ends there at once, as on SIGKILL.
  const pid_t pid = fork();
  if (pid == 0) {
    // The hook is called at each step; 0 lets the step go ahead and an error number makes it fail.
    // Exit status 0 means the step was reached, while 1 below means the save ran to its end
    // without it.
    platform::SetReplaceStepHook([&](platform::ReplaceStep step) {
      if (step == c.step) _exit(0);
      return 0;
    });
    SaveSettings();
    _exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the step was never reached";
  EXPECT_EQ(ReadIni(), c.newFileInPlace ? kAfter : kBefore);

  // Failed at the step (a full disk, an I/O error): said so, and the file is
  // as it was; a failing flush of the folder comes after the new file is in place.
  platform::SetReplaceStepHook([&](platform::ReplaceStep step) { return step == c.step ? EIO : 0; });
  // For the folder flush the killed save had already put the new file in place, so both halves
  // need the old contents back.
  WriteIni(kBefore);
  const SettingsSaved saved = SaveSettings();
  // Taken out before the last save, which has to succeed; the hook would otherwise also stay set
  // for the tests that follow.
  platform::SetReplaceStepHook({});
  // Once the rename is done the new file counts as saved, so a failed flush of the folder still
  // gives ok and an empty reason.
  EXPECT_EQ(saved.ok, c.newFileInPlace);
  EXPECT_EQ(saved.reason, c.newFileInPlace ? "" : std::strerror(EIO));
  EXPECT_EQ(ReadIni(), c.newFileInPlace ? kAfter : kBefore);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"mural.ini"}) << "a temporary file is left";

  // The changes are still there to save.
  ASSERT_TRUE(SaveSettings());
  // A failed save must not mark the changes as written, or this one would find nothing to do and
  // leave the old values.
  EXPECT_EQ(ReadIni(), kAfter);
}

// A step added to ReplaceStep goes untested until it has a case here, with the flag telling
// whether it comes after the rename.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, SaveInterrupted,
    ::testing::Values(StepCase{"Create", platform::ReplaceStep::Create, false},
                      StepCase{"Chmod", platform::ReplaceStep::Chmod, false},
                      StepCase{"Write", platform::ReplaceStep::Write, false},
                      StepCase{"Sync", platform::ReplaceStep::Sync, false},
                      StepCase{"Close", platform::ReplaceStep::Close, false},
                      StepCase{"Rename", platform::ReplaceStep::Rename, false},
                      StepCase{"SyncFolder", platform::ReplaceStep::SyncFolder, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A real full disk: a file size limit fails the write as ENOSPC would.
TEST_F(SettingsFile, AFullDiskWritesNoneOfTheChanges) {
  WriteIni(kBefore);
  LoadSettings();
  MakeTheFiveChanges();
  // Longer than the 512-byte limit below by itself, so the new file cannot be completed whatever
  // the other keys hold.
  Settings.OverlayText = std::string(2000, 'n');
  const pid_t pid = fork();
  if (pid == 0) {
    // Ignoring the signal turns reaching the limit into the error EFBIG, whose text the save must
    // report; by default the child would be killed. The limit lasts for the life of the process,
    // so it is set only in the child.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{512, 512};
    setrlimit(RLIMIT_FSIZE, &limit);
    const SettingsSaved saved = SaveSettings();
    _exit(!saved.ok && saved.reason == std::strerror(EFBIG) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail with the reason";
  EXPECT_EQ(ReadIni(), kBefore);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"mural.ini"});
}

// Another dialog's OK or a hand edit between this run's load and its save
// survives; only what this run changed is written.
TEST_F(SettingsFile, WhatAnotherWriterChangedSinceTheLoadSurvives) {
  WriteIni(kBefore);
  LoadSettings();
  Settings.UseSound = "True";
  // Pieces kBefore together again with a comment line and two values changed: ShowAll, then
  // everything from SwapSpeed up to OverlayText, then the new text, then the rest from OverlayFont
  // on. This run changed only UseSound, so its save must leave those edits alone, even though its
  // record still holds the older values.
  WriteIni("; edited by hand\n" + kBefore.substr(0, kBefore.find("ShowAll")) + "ShowAll=True\n" +
           kBefore.substr(kBefore.find("SwapSpeed"), kBefore.find("OverlayText") - kBefore.find("SwapSpeed")) +
           "OverlayText=by hand\n" + kBefore.substr(kBefore.find("OverlayFont")));
  ASSERT_TRUE(SaveSettings());
  const std::string ini = ReadIni();
  for (const char* line : {"; edited by hand\n", "\nShowAll=True\n", "\nOverlayText=by hand\n", "\nUseSound=True\n"})
    EXPECT_NE(ini.find(line), std::string::npos) << line;

  // A second save of the same run writes only what changed since the first.
  WriteIni(kBefore);
  Settings.SoundName = "c.wav";
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(ReadIni(), kBefore.substr(0, kBefore.find("SoundName")) + "SoundName=c.wav\n");
}

// The 127-character cut and the NUL are what a read hands over; the file's
// value itself is never cut by a save that leaves it untouched.
TEST_F(SettingsFile, AValueTheUserDidNotTouchKeepsEveryByte) {
  // The s suffix applies to the joined literal and keeps the text after the NUL. The three
  // untouched values are one too long for a read, one with a NUL in it and one with bytes that are
  // not valid UTF-8.
  const std::string file = "[MURAL]\r\nOverlayText=" + std::string(320, 'x') + "\r\nSoundName=Hel\0lo world\r\n"
                           "OverlayFont=\x01\xFF\xFE odd\r\nGFile=a.bmp\r\n"s;
  WriteIni(file);
  LoadSettings();
  ASSERT_EQ(Settings.OverlayText, std::string(127, 'x'));
  ASSERT_EQ(Settings.SoundName, "Hel");
  Settings.GFile = "b.bmp";
  ASSERT_TRUE(SaveSettings());
  const std::string ini = ReadIni();
  // Compares the raw bytes before the changed key. Writing the loaded values back would shorten
  // the first to 127 characters and the second to "Hel".
  EXPECT_EQ(ini.substr(0, file.find("GFile=")), file.substr(0, file.find("GFile=")));
  EXPECT_NE(ini.find("GFile=b.bmp\r\n"), std::string::npos);
}

// The exception to leaving unchanged keys alone: a plain password does not stay in the file. The
// verifier is made from what the file holds at the time of the save, not from the "old" that was
// loaded.
TEST_F(SettingsFile, AnUntouchedPlainPasswordInTheFileBecomesItsVerifier) {
  WriteIni("[MURAL]\nPwdCurrent=old\n");
  LoadSettings();
  WriteIni("[MURAL]\nPwdCurrent=changed by hand\n");
  ASSERT_TRUE(SaveSettings());
  LoadSettings();
  EXPECT_TRUE(IsVerifier(Settings.PwdCurrent));
  EXPECT_TRUE(MatchPassword("changed by hand"));
}

TEST_F(SettingsFile, ARefusedSaveSaysWhyAndLeavesTheFile) {
  WriteIni(kBefore);
  LoadSettings();
  MakeTheFiveChanges();
  // Taking away the write permission of the file does not hinder TearDown, since removing a file
  // needs rights on its folder.
  chmod(IniPath().c_str(), 0444);
  const SettingsSaved saved = SaveSettings();
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.reason, "the file is read-only");
  EXPECT_EQ(ReadIni(), kBefore);
}

// The snapshot that the setup dialog's test hands to the saver it starts.
TEST(SettingsSnapshotText, CarriesEveryValueExactlyAndNeverThePlainPassword) {
  FillEveryMember();
  // Brings together what a text of key=value lines could damage: a percent sign, an equals sign,
  // line ends, a tab, a non-ASCII letter, and more than the 127 characters a file read would
  // return.
  Settings.OverlayText = "50% off=\r\nnext line\t" + std::string(200, 'x') + " caf\xC3\xA9";
  Settings.PwdCurrent = "secret";
  const SettingsRecord before = Settings;
  const std::optional<std::string> text = SettingsSnapshot();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("secret"), std::string::npos);
  EXPECT_EQ(Settings.PwdCurrent, "secret") << "the record itself is left as it was";

  Settings = {};
  Settings.GFile = "left over";
  LoadSettingsSnapshot(*text);
  EXPECT_TRUE(IsVerifier(Settings.PwdCurrent));
  EXPECT_TRUE(MatchPassword("secret"));
  // Every member but PwdCurrent, which comes back as a verifier and so cannot equal the plain text
  // it was made from.
  for (auto member : {&SettingsRecord::GFileDir, &SettingsRecord::GFile, &SettingsRecord::FileType,
                      &SettingsRecord::SwapSpeed, &SettingsRecord::ShowAll, &SettingsRecord::PwdEnabled,
                      &SettingsRecord::UseOverlay, &SettingsRecord::OverlayText,
                      &SettingsRecord::OverlayFont, &SettingsRecord::OverlayColor,
                      &SettingsRecord::OverlayTextSize, &SettingsRecord::UseSound, &SettingsRecord::SoundPath,
                      &SettingsRecord::SoundName})
    EXPECT_EQ(Settings.*member, before.*member);

  // A text without a key leaves that member empty.
  LoadSettingsSnapshot("GFile=b.bmp\nnot a line\n");
  // A line without an equals sign is passed over and does not spoil the key before it.
  EXPECT_EQ(Settings.GFile, "b.bmp");
  EXPECT_EQ(Settings.GFileDir, "");
}

struct MatchCase {
  const char* name;
  // The verifier has to be made while the test runs, as its salt differs each time; the '@' marks
  // that wish and is not part of the password.
  std::string stored;  // "@" + password: store its verifier
  std::string entry;
  bool matches;
};

class PasswordRule : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PasswordRule, MatchesOnlyTheIdenticalEntry) {
  const MatchCase& c = GetParam();
  // rfind with position 0 looks only at the start, so this asks whether the text begins with '@'.
  Settings.PwdCurrent = c.stored.rfind('@', 0) == 0 ? MakeVerifier(c.stored.substr(1)) : c.stored;
  EXPECT_EQ(MatchPassword(c.entry), c.matches);
}

// An empty stored password accepts the empty entry and nothing else, while a stored one refuses
// it. Plain and verified passwords follow the same rule: case, blanks at either end and a mere
// prefix all count as differences.
INSTANTIATE_TEST_SUITE_P(
    Entries, PasswordRule,
    ::testing::Values(MatchCase{"NoPasswordEmptyEntry", "", "", true},
                      MatchCase{"NoPasswordAnyText", "", "x", false},
                      MatchCase{"VerifierRight", "@Tiger 1", "Tiger 1", true},
                      MatchCase{"VerifierOtherCase", "@Tiger 1", "tiger 1", false},
                      MatchCase{"VerifierTrailingSpace", "@Tiger 1", "Tiger 1 ", false},
                      MatchCase{"VerifierLeadingSpace", "@Tiger 1", " Tiger 1", false},
                      MatchCase{"VerifierEmptyEntry", "@Tiger 1", "", false},
                      MatchCase{"PlainRight", "Tiger 1", "Tiger 1", true},
                      MatchCase{"PlainOtherCase", "Tiger 1", "TIGER 1", false},
                      MatchCase{"PlainPrefix", "Tiger 1", "Tiger", false},
                      MatchCase{"PlainTrailingSpace", "Tiger 1", "Tiger 1 ", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Verifier, IsSaltedMarkedAndFitsAReadBuffer) {
  const std::string a = MakeVerifier("pw");
  const std::string b = MakeVerifier("pw");
  EXPECT_NE(a, b);  // a fresh salt each time
  EXPECT_TRUE(IsVerifier(a));
  EXPECT_LE(a.size(), 127u);
  // The length does not grow with the password, so even a very long one gives a verifier that a
  // read returns whole.
  EXPECT_EQ(MakeVerifier(std::string(10000, 'p')).size(), a.size());
}

// Covers verifiers that are too short, lack one character, are only the marker, or are too long.
// The third check matters most: a text with the marker must not fall back to being compared as a
// plain password, or entering the damaged text itself would match.
TEST(Verifier, ACutOrDamagedVerifierMatchesNothing) {
  const std::string good = MakeVerifier("pw");
  for (const std::string& bad : {good.substr(0, 20), good.substr(0, good.size() - 1),
                                 std::string(platform::kVerifierMarker), good + "x",
                                 std::string(platform::kVerifierMarker) + std::string(500, 'A')}) {
    Settings.PwdCurrent = bad;
    EXPECT_FALSE(MatchPassword("pw")) << bad;
    EXPECT_FALSE(MatchPassword("")) << bad;
    EXPECT_FALSE(MatchPassword(bad)) << bad;
  }
  std::string flipped = good;
  // Chooses a letter other than the one there, so the text always changes while its length stays
  // right. Only the comparison of the contents can refuse it.
  flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
  Settings.PwdCurrent = flipped;
  EXPECT_FALSE(MatchPassword("pw"));
}

}  // namespace
