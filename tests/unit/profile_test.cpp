#include "platform/settings/profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::GetPrivateProfileString;
using platform::WritePrivateProfileString;
using namespace std::string_literals;

namespace {

class ProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mural-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern).string();
    drive_ = root_ + "/drive";
    windows_ = root_ + "/config/mural";
    fs::create_directories(drive_);
    setenv("MURAL_DRIVE_C", drive_.c_str(), 1);
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  }

  void TearDown() override {
    fs::permissions(root_, fs::perms::owner_all);
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      if (entry.is_directory() && !entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all);
    fs::remove_all(root_);
  }

  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static unsigned Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~0u;
  }
  static std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs `write` in a child process (which may lower its limits or drop its
  // rights first) and returns what the write returned.
  static int InChild(const std::function<int()>& write) {
    pid_t pid = fork();
    if (pid == 0) _exit(write());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Read(const char* key, const char* file = "C:\\windows\\mural.ini", int size = 128,
                   const char* def = "") {
    // As much room as the call may fill, and a guard beyond it.
    std::vector<char> buffer(static_cast<std::size_t>(platform::kBytesPerCharacter * size) + 16, '#');
    int16_t n = GetPrivateProfileString("MURAL", key, def, buffer.data(), static_cast<int16_t>(size), file);
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(std::strlen(buffer.data()), static_cast<std::size_t>(n));
    EXPECT_EQ(buffer[static_cast<std::size_t>(platform::kBytesPerCharacter * size)], '#') << "past the buffer";
    return std::string(buffer.data(), n);
  }

  std::string root_, drive_, windows_;
};

TEST_F(ProfileTest, ReadsValuesCutToTheBuffer) {
  fs::create_directories(windows_);
  Put(windows_ + "/mural.ini", "[mural]\r\nGFile = \"a.bmp\" \r\nText=" + std::string(200, 'x') +
                                   "\r\nNul=ab\0cd\r\nEmpty=\r\n"s);
  EXPECT_EQ(Read("gfile"), "a.bmp");
  EXPECT_EQ(Read("Text"), std::string(127, 'x'));
  EXPECT_EQ(Read("Text", "C:\\windows\\mural.ini", 5), "xxxx");
  EXPECT_EQ(Read("Text", "C:\\windows\\mural.ini", 1), "");
  EXPECT_EQ(Read("Nul"), "ab");
  EXPECT_EQ(Read("Empty", "C:\\windows\\mural.ini", 128, "dflt"), "");
  EXPECT_EQ(Read("Missing", "C:\\windows\\mural.ini", 128, "dflt  "), "dflt");
  EXPECT_EQ(Read("GFile", "C:\\WINDOWS\\MURAL.INI"), "a.bmp");
}

TEST_F(ProfileTest, MissingOrUnreachableFileGivesTheDefault) {
  fs::create_directories(windows_);
  Put(windows_ + "/mural.ini", "[MURAL]\nGFile=a.bmp\n");
  fs::create_directories(drive_ + "/dir.ini");
  for (const char* file : {"C:\\nothing.ini", "C:\\dir.ini", "invalid.\\windows\\mural.ini",
                           "D:\\windows\\mural.ini", "windows\\mural.ini", ""})
    EXPECT_EQ(Read("GFile", file, 128, "dflt"), "dflt") << file;
  char buffer[4] = "abc";
  EXPECT_EQ(GetPrivateProfileString("MURAL", "GFile", "x", buffer, 0, "C:\\windows\\mural.ini"), 0);
  EXPECT_STREQ(buffer, "abc");
}

TEST_F(ProfileTest, FirstWriteMakesAPrivateWindowsDirectoryAndFile) {
  ASSERT_NE(WritePrivateProfileString("MURAL", "GFileDir", "C:\\pics", "C:\\windows\\mural.ini"), 0);
  ASSERT_NE(WritePrivateProfileString("MURAL", "GFile", "", "C:\\windows\\mural.ini"), 0);
  EXPECT_EQ(Slurp(windows_ + "/mural.ini"), "[MURAL]\nGFileDir=C:\\pics\nGFile=\n");
  EXPECT_EQ(Mode(windows_), 0700u);
  EXPECT_EQ(Mode(windows_ + "/mural.ini"), 0600u);
  EXPECT_EQ(Names(windows_), std::vector<std::string>{"mural.ini"});  // no temporary file left
  EXPECT_EQ(Read("GFileDir"), "C:\\pics");
}

TEST_F(ProfileTest, WriteKeepsEverythingElseAndThePermissions) {
  fs::create_directories(windows_);
  const std::string path = windows_ + "/mural.ini";
  Put(path, "; mine\r\n[Other]\r\nGFile=x\r\n[MURAL]\r\nGFile=old\r\n");
  chmod(path.c_str(), 0644);
  ASSERT_NE(WritePrivateProfileString("MURAL", "GFile", "new", "C:\\windows\\mural.ini"), 0);
  ASSERT_NE(WritePrivateProfileString("MURAL", "ShowAll", "True", "C:\\windows\\mural.ini"), 0);
  EXPECT_EQ(Slurp(path), "; mine\r\n[Other]\r\nGFile=x\r\n[MURAL]\r\nGFile=new\r\nShowAll=True\r\n");
  EXPECT_EQ(Mode(path), 0644u);
}

TEST_F(ProfileTest, WriteGoesThroughASymbolicLink) {
  fs::create_directories(windows_);
  Put(root_ + "/elsewhere.ini", "[MURAL]\n");
  fs::create_symlink(root_ + "/elsewhere.ini", windows_ + "/mural.ini");
  ASSERT_NE(WritePrivateProfileString("MURAL", "GFile", "a", "C:\\windows\\mural.ini"), 0);
  EXPECT_TRUE(fs::is_symlink(windows_ + "/mural.ini"));
  EXPECT_EQ(Slurp(root_ + "/elsewhere.ini"), "[MURAL]\nGFile=a\n");
}

TEST_F(ProfileTest, UnreachablePathsFailTheWrite) {
  fs::create_directories(drive_ + "/dir.ini");
  for (const char* file : {"invalid.\\windows\\mural.ini", "D:\\windows\\mural.ini", "mural.ini",
                           "C:\\missing\\mural.ini", "C:\\dir.ini"})
    EXPECT_EQ(WritePrivateProfileString("MURAL", "GFile", "a", file), 0) << file;
  EXPECT_EQ(Names(drive_), std::vector<std::string>{"dir.ini"});

  Put(root_ + "/config", "a file where the directory should be");
  EXPECT_EQ(WritePrivateProfileString("MURAL", "GFile", "a", "C:\\windows\\mural.ini"), 0);
}

TEST_F(ProfileTest, ReadOnlyDirectoryFailsTheWriteAndKeepsTheFile) {
  const std::string dir = drive_ + "/ro";
  fs::create_directories(dir);
  Put(dir + "/mural.ini", "[MURAL]\nGFile=old\n");
  chmod(dir.c_str(), 0555);
  // Root writes anywhere, so the write then runs in a child without those rights.
  const bool root = geteuid() == 0;
  if (root) {
    for (const std::string& d : {root_, drive_}) chmod(d.c_str(), 0755);
    chmod((dir + "/mural.ini").c_str(), 0644);
  }
  int written = InChild([&] {
    if (root && setuid(65534) != 0) return 99;
    return static_cast<int>(WritePrivateProfileString("MURAL", "GFile", "new", "C:\\ro\\mural.ini"));
  });
  EXPECT_EQ(written, 0);
  EXPECT_EQ(Slurp(dir + "/mural.ini"), "[MURAL]\nGFile=old\n");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"mural.ini"});
}

TEST_F(ProfileTest, FullDiskFailsTheWriteAndKeepsTheFile) {
  fs::create_directories(windows_);
  Put(windows_ + "/mural.ini", "[MURAL]\nGFile=old\n");
  // A file size limit makes every longer write fail as on a full disk.
  int written = InChild([] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    return static_cast<int>(
        WritePrivateProfileString("MURAL", "GFile", std::string(100, 'n').c_str(), "C:\\windows\\mural.ini"));
  });
  EXPECT_EQ(written, 0);
  EXPECT_EQ(Slurp(windows_ + "/mural.ini"), "[MURAL]\nGFile=old\n");
  EXPECT_EQ(Names(windows_), std::vector<std::string>{"mural.ini"});
}

// A file from the original system: the Windows-1252 code page, CRLF line
// ends. Its values come out as UTF-8 and go back in as it has them, so a
// value written back unchanged leaves every byte of the file as it was.
TEST_F(ProfileTest, AFileInTheWindowsCodePageStaysInIt) {
  fs::create_directories(windows_);
  const std::string file = windows_ + "/mural.ini";
  const std::string original =
      "[MURAL]\r\nOverlayText=Caf\xE9 \x80 5\r\nSoundName=  'Gr\xFC\xDF.wav' \r\nGFile=old\r\nOdd=\x81\x8D\r\n";
  Put(file, original);
  EXPECT_EQ(Read("OverlayText"), "Caf\u00E9 \u20AC 5");
  EXPECT_EQ(Read("SoundName"), "Gr\u00FC\u00DF.wav");
  EXPECT_EQ(Read("Odd"), "\u0081\u008D") << "the bytes the code page leaves free";
  for (const char* key : {"OverlayText", "SoundName", "Odd", "GFile"})
    ASSERT_NE(WritePrivateProfileString("MURAL", key, Read(key).c_str(), "C:\\windows\\mural.ini"), 0) << key;
  EXPECT_EQ(Slurp(file), original);

  ASSERT_NE(WritePrivateProfileString("MURAL", "GFile", "No\u00EBl.bmp", "C:\\windows\\mural.ini"), 0);
  std::string expected = original;
  expected.replace(expected.find("GFile=old"), 9, "GFile=No\xEBl.bmp");
  EXPECT_EQ(Slurp(file), expected);

  // A character the code page has no byte for: the file becomes UTF-8 as a
  // whole, and every value still reads as before.
  ASSERT_NE(WritePrivateProfileString("MURAL", "GFile", "\u65E5\u672C.bmp", "C:\\windows\\mural.ini"), 0);
  EXPECT_EQ(Slurp(file),
            "[MURAL]\r\nOverlayText=Caf\u00E9 \u20AC 5\r\nSoundName=  'Gr\u00FC\u00DF.wav' \r\n"
            "GFile=\u65E5\u672C.bmp\r\nOdd=\u0081\u008D\r\n");
  EXPECT_EQ(Read("OverlayText"), "Caf\u00E9 \u20AC 5");
}

// The buffer's size counts characters, however many bytes each takes.
TEST_F(ProfileTest, ACutNeverSplitsACharacter) {
  fs::create_directories(windows_);
  std::string e200;
  for (int i = 0; i < 200; ++i) e200 += "\u00E9";
  std::string e127;
  for (int i = 0; i < 127; ++i) e127 += "\u00E9";
  Put(windows_ + "/mural.ini", "[MURAL]\nText=" + e200 + "\nMixed=a\u20ACb\n");
  EXPECT_EQ(Read("Text"), e127);
  EXPECT_EQ(Read("Mixed", "C:\\windows\\mural.ini", 3), "a\u20AC");
  EXPECT_EQ(Read("Mixed", "C:\\windows\\mural.ini", 2), "a");
  Put(windows_ + "/mural.ini", "[MURAL]\r\nText=" + std::string(200, '\xE9') + "\r\n");
  EXPECT_EQ(Read("Text"), e127);
}

}  // namespace
