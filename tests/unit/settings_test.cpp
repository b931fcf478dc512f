// The settings store: the fifteen keys to and from the file, and the
// password rule.
#include "platform/password_hash.h"
#include "startup/globals.h"
#include "startup/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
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

  fs::path IniPath() const { return root_ / "config" / "mural" / "mural.ini"; }
  void WriteIni(const std::string& text) {
    fs::create_directories(IniPath().parent_path());
    std::ofstream(IniPath(), std::ios::binary) << text;
  }
  std::string ReadIni() const {
    std::ifstream in(IniPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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
  Settings.GFile = "left over";
  LoadSettings();
  EXPECT_EQ(Settings.GFile, "");
  EXPECT_EQ(Settings.GFileDir, "");
  EXPECT_EQ(Settings.SoundName, "");
}

TEST_F(SettingsFile, ASaveWritesTheFifteenKeysInSaveOrderAndLoadsBackUnchanged) {
  FillEveryMember();
  ASSERT_TRUE(SaveSettings());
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
  Settings = {};
  LoadSettings();
  EXPECT_EQ(Settings.GFileDir, saved.GFileDir);
  EXPECT_EQ(Settings.SwapSpeed, saved.SwapSpeed);
  EXPECT_EQ(Settings.ShowAll, saved.ShowAll);
  EXPECT_EQ(Settings.OverlayText, saved.OverlayText);
  EXPECT_EQ(Settings.SoundName, saved.SoundName);
}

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
    EXPECT_EQ(Settings.OverlayText, text.substr(0, 127 * character.size())) << character;
  }
}

TEST_F(SettingsFile, AShortValueAfterALongOneDoesNotInheritItsTail) {
  WriteIni("[MURAL]\nGFileDir=" + std::string(120, 'd') + "\nGFile=a.bmp\n");
  LoadSettings();
  EXPECT_EQ(Settings.GFileDir.size(), 120u);
  EXPECT_EQ(Settings.GFile, "a.bmp");
}

TEST_F(SettingsFile, APlainPasswordIsSavedAsAVerifierThatStillMatches) {
  WriteIni("[MURAL]\nPwdCurrent=secret\n");
  LoadSettings();
  ASSERT_EQ(Settings.PwdCurrent, "secret");
  EXPECT_TRUE(MatchPassword("secret"));
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(ReadIni().find("secret"), std::string::npos);
  LoadSettings();
  EXPECT_TRUE(IsVerifier(Settings.PwdCurrent));
  EXPECT_LE(Settings.PwdCurrent.size(), 127u);
  EXPECT_TRUE(MatchPassword("secret"));
  EXPECT_FALSE(MatchPassword("Secret"));
}

TEST_F(SettingsFile, ASaveThatCannotReachTheFileIsReportedAndTheRecordIsKept) {
  std::ofstream(root_ / "blocker") << "a file where a directory should be";
  setenv("XDG_CONFIG_HOME", (root_ / "blocker" / "config").c_str(), 1);
  FillEveryMember();
  EXPECT_FALSE(SaveSettings());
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
  EXPECT_NE(ini.find("; my notes\r\n[Other]\r\nKey=1\r\n[MURAL]\r\nGFile=new.bmp\r\n"), std::string::npos);
  EXPECT_NE(ini.find("Extra=keep\r\n"), std::string::npos);
}

// The snapshot that the setup dialog's test hands to the saver it starts.
TEST(SettingsSnapshotText, CarriesEveryValueExactlyAndNeverThePlainPassword) {
  FillEveryMember();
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
  for (auto member : {&SettingsRecord::GFileDir, &SettingsRecord::GFile, &SettingsRecord::FileType,
                      &SettingsRecord::SwapSpeed, &SettingsRecord::ShowAll, &SettingsRecord::PwdEnabled,
                      &SettingsRecord::UseOverlay, &SettingsRecord::OverlayText,
                      &SettingsRecord::OverlayFont, &SettingsRecord::OverlayColor,
                      &SettingsRecord::OverlayTextSize, &SettingsRecord::UseSound, &SettingsRecord::SoundPath,
                      &SettingsRecord::SoundName})
    EXPECT_EQ(Settings.*member, before.*member);

  // A text without a key leaves that member empty.
  LoadSettingsSnapshot("GFile=b.bmp\nnot a line\n");
  EXPECT_EQ(Settings.GFile, "b.bmp");
  EXPECT_EQ(Settings.GFileDir, "");
}

struct MatchCase {
  const char* name;
  std::string stored;  // "@" + password: store its verifier
  std::string entry;
  bool matches;
};

class PasswordRule : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PasswordRule, MatchesOnlyTheIdenticalEntry) {
  const MatchCase& c = GetParam();
  Settings.PwdCurrent = c.stored.rfind('@', 0) == 0 ? MakeVerifier(c.stored.substr(1)) : c.stored;
  EXPECT_EQ(MatchPassword(c.entry), c.matches);
}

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
  EXPECT_EQ(MakeVerifier(std::string(10000, 'p')).size(), a.size());
}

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
  flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
  Settings.PwdCurrent = flipped;
  EXPECT_FALSE(MatchPassword("pw"));
}

}  // namespace
