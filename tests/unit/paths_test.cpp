#include "platform/settings/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::CurrentDirectory;

namespace {

// A drive C, a home and a configuration directory of the test's own:
//   <root>/drive           drive C
//   <root>/config/mural    the Windows directory
class PathsTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mural-paths-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern).string();
    drive_ = root_ + "/drive";
    config_ = root_ + "/config";
    fs::create_directories(drive_ + "/Pics/Sub");
    fs::create_directories(drive_ + "/windows");  // hidden by the Windows directory
    for (const char* name : {"a.BMP", "b.bmp", "c.wmf", "alpha.bmp", "Zeta.bmp", ".hidden.bmp",
                             "back\\slash.bmp", "ctl\x01.bmp"})
      std::ofstream(drive_ + "/Pics/" + name) << "x";
    fs::create_directory_symlink(drive_ + "/Pics/Sub", drive_ + "/Pics/Linked");
    setenv("MURAL_DRIVE_C", drive_.c_str(), 1);
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    ASSERT_TRUE(getcwd(savedCwd_, sizeof savedCwd_));
  }

  void TearDown() override {
    ASSERT_EQ(chdir(savedCwd_), 0);
    fs::remove_all(root_);
  }

  std::string root_, drive_, config_;
  char savedCwd_[4096] = {};
};

TEST_F(PathsTest, MapsWindowsStylePathsToHostPaths) {
  struct Case {
    const char* win;
    std::optional<std::string> host;  // relative to the test root; nullopt: unreachable
  };
  const std::vector<Case> cases = {
      {"C:", "drive"},
      {"C:\\", "drive"},
      {"c:\\pics", "drive/Pics"},
      {"C:/PICS/A.bmp", "drive/Pics/a.BMP"},
      {"C:\\Pics\\new.bmp", "drive/Pics/new.bmp"},
      {"C:\\Nowhere\\deeper", "drive/Nowhere/deeper"},
      {"C:\\.\\pics\\.\\sub\\", "drive/Pics/Sub"},
      {"C:\\\\Pics\\\\Sub", "drive/Pics/Sub"},
      {"C:\\Pics\\..\\..\\..\\Pics", "drive/Pics"},
      {"C:\\..\\config", "drive/config"},
      {"C:\\windows", "config/mural"},
      {"c:\\WINDOWS\\mural.ini", "config/mural/mural.ini"},
      {"C:\\windows\\..\\Pics", "drive/Pics"},
      {"C:\\Pics\\..\\windows", "config/mural"},
      {"D:\\Pics", std::nullopt},
      {"invalid.\\windows\\mural.ini", std::nullopt},
      {"\\Pics", std::nullopt},
      {"Pics", std::nullopt},
      {"C", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::string> expected;
    if (c.host) expected = root_ + "/" + *c.host;
    EXPECT_EQ(platform::HostPath(c.win), expected) << c.win;
  }
  EXPECT_EQ(platform::HostPath(std::string("C:\\Pi\0cs", 8)), std::nullopt);
}

TEST_F(PathsTest, ExactNameWinsOverCaseInsensitiveMatch) {
  fs::create_directory(drive_ + "/Case");
  fs::create_directory(drive_ + "/case");
  EXPECT_EQ(platform::HostPath("C:\\case"), drive_ + "/case");
  EXPECT_EQ(platform::HostPath("C:\\Case"), drive_ + "/Case");
  EXPECT_EQ(platform::HostPath("C:\\CASE"), drive_ + "/Case");  // the first in byte order
}

TEST_F(PathsTest, DriveAndConfigurationDefaults) {
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(platform::HostPath("C:\\windows"), root_ + "/home/.config/mural");
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
  EXPECT_EQ(platform::HostPath("C:\\windows"), root_ + "/home/.config/mural");
  unsetenv("MURAL_DRIVE_C");
  EXPECT_EQ(platform::HostPath("C:\\"), "/");
  EXPECT_EQ(platform::HostPath("C:\\..\\tmp"), "/tmp");
  EXPECT_EQ(platform::WinPath("/tmp"), "C:\\tmp");
}

TEST_F(PathsTest, MapsHostPathsToWindowsStylePaths) {
  struct Case {
    std::string host;
    std::optional<std::string> win;
  };
  const std::vector<Case> cases = {
      {drive_, "C:\\"},
      {drive_ + "/", "C:\\"},
      {drive_ + "/Pics/Sub", "C:\\Pics\\Sub"},
      {drive_ + "/Pics/./x/../Sub", "C:\\Pics\\Sub"},
      {config_ + "/mural/mural.ini", "C:\\windows\\mural.ini"},
      {drive_ + "/windows/x", std::nullopt},  // hidden by the Windows directory
      {drive_ + "/Pics/back\\slash.bmp", std::nullopt},
      {drive_ + "/Pics/ctl\x01.bmp", std::nullopt},
      {drive_ + "/..", std::nullopt},
      {root_ + "/drivex", std::nullopt},
      {"/", std::nullopt},
      {"Pics", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::WinPath(c.host), c.win) << c.host;
}

TEST_F(PathsTest, WindowsDirectoryIsCreatedPrivateOnRequest) {
  EXPECT_EQ(platform::WindowsDirectory(false), config_ + "/mural");
  EXPECT_FALSE(fs::exists(config_));
  EXPECT_EQ(platform::WindowsDirectory(true), config_ + "/mural");
  struct stat st;
  ASSERT_EQ(stat((config_ + "/mural").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(platform::DirectoryExists("C:\\Windows"));

  std::ofstream(root_ + "/file") << "x";
  setenv("XDG_CONFIG_HOME", (root_ + "/file").c_str(), 1);
  EXPECT_EQ(platform::WindowsDirectory(true), std::nullopt);

  EXPECT_TRUE(platform::IsInWindowsDirectory("c:\\WINDOWS"));
  EXPECT_TRUE(platform::IsInWindowsDirectory("C:/windows/mural.ini"));
  EXPECT_FALSE(platform::IsInWindowsDirectory("C:\\windows\\..\\mural.ini"));
  EXPECT_FALSE(platform::IsInWindowsDirectory("invalid.\\windows\\mural.ini"));
  EXPECT_FALSE(platform::IsInWindowsDirectory("C:\\windowsx"));
}

TEST_F(PathsTest, CurrentDirectory) {
  ASSERT_EQ(chdir((drive_ + "/Pics/Sub").c_str()), 0);
  CurrentDirectory cwd = platform::GetCurrentDirectory();
  EXPECT_EQ(cwd.status, CurrentDirectory::Status::Ok);
  EXPECT_EQ(cwd.path, "C:\\Pics\\Sub");

  // Drive C named through a symbolic link still matches what getcwd reports.
  fs::create_directory_symlink(drive_, root_ + "/drive-link");
  setenv("MURAL_DRIVE_C", (root_ + "/drive-link").c_str(), 1);
  EXPECT_EQ(platform::GetCurrentDirectory().path, "C:\\Pics\\Sub");

  ASSERT_EQ(chdir(root_.c_str()), 0);  // outside drive C
  cwd = platform::GetCurrentDirectory();
  EXPECT_EQ(cwd.status, CurrentDirectory::Status::Failed);
  EXPECT_EQ(cwd.path, "");

  fs::create_directory(drive_ + "/gone");
  ASSERT_EQ(chdir((drive_ + "/gone").c_str()), 0);
  fs::remove(drive_ + "/gone");
  cwd = platform::GetCurrentDirectory();
  EXPECT_EQ(cwd.status, CurrentDirectory::Status::DriveUnavailable);
  EXPECT_EQ(cwd.path, "");
}

TEST_F(PathsTest, ListsCarriableNamesSortedIgnoringCase) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* dir;
    bool directories;
    const char* pattern;
    bool hiddenToo;
    Names expected;
  };
  const std::vector<Case> cases = {
      {"C:\\Pics", false, "*.bmp", false, {"a.BMP", "alpha.bmp", "b.bmp", "Zeta.bmp"}},
      {"c:\\PICS", false, "*.BMP", true, {".hidden.bmp", "a.BMP", "alpha.bmp", "b.bmp", "Zeta.bmp"}},
      {"C:\\Pics", false, "*.*", false, {"a.BMP", "alpha.bmp", "b.bmp", "c.wmf", "Zeta.bmp"}},
      {"C:\\Pics", false, "*.wmf;?.bmp", false, {"a.BMP", "b.bmp", "c.wmf"}},
      {"C:\\Pics", false, "a*", false, {"a.BMP", "alpha.bmp"}},
      {"C:\\Pics", true, "*", false, {"Linked", "Sub"}},
      {"C:\\", true, "*.*", false, {"Pics"}},
      {"C:\\Missing", false, "*.*", false, {}},
      {"D:\\Pics", false, "*.*", false, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::ListDirectory(c.dir, c.directories, c.pattern, c.hiddenToo), c.expected)
        << c.dir << " " << c.pattern;
}

// The order of names that share long beginnings, differ in letter case
// alone, begin one another or hold bytes beyond ASCII, from any order read.
TEST_F(PathsTest, SortsIgnoringCaseWithTiesInByteOrder) {
  const std::vector<std::string> sorted = {
      "_x.bmp",          // '_' lies between the capitals and the small letters
      "abcdefgh",        // eight bytes: begins the next ones
      "abcdefgh.bmp",
      "ABCDEFGHIJ.bmp",  // the same but for letter case: in byte order
      "abcdefghiJ.bmp",
      "abcdefghij.bmp",
      "IMG_00010.bmp",
      "img_0009.BMP",
      "IMG_0010.bmp",
      "img_0010.bmp",
      "Zeta.bmp",
      "\xc3\xa9t\xc3\xa9.bmp",  // UTF-8: after every ASCII name
  };
  std::vector<std::string> read = sorted;
  for (int turn = 0; turn < 3; ++turn) {
    std::ranges::reverse(read);
    std::ranges::rotate(read, read.begin() + 5);
    EXPECT_EQ(platform::SelectNames(read, "*", false), sorted) << "turn " << turn;
  }
  EXPECT_EQ(platform::SelectNames({"b.BMP", ".a.bmp", "a.wmf", "A.bmp"}, "*.bmp", false),
            (std::vector<std::string>{"A.bmp", "b.BMP"}));
}

// A directory read ahead serves the next read of it only while nothing in
// it has changed since, whatever other directories are read in between.
TEST_F(PathsTest, ADirectoryReadAheadIsTakenOnlyWhileUnchanged) {
  const auto files = [](const char* dir) {
    std::vector<std::string> names = platform::ReadDirectory(dir).files;
    std::ranges::sort(names);
    return names;
  };
  using Names = std::vector<std::string>;
  const Names pics = {".hidden.bmp", "Zeta.bmp", "a.BMP", "alpha.bmp", "b.bmp", "c.wmf"};
  platform::ReadDirectoryAhead("C:\\Pics");
  EXPECT_EQ(files("C:\\Pics\\Sub"), Names{});
  EXPECT_EQ(files("c:\\PICS"), pics);

  platform::ReadDirectoryAhead("C:\\Pics");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the worker has read it by now
  std::ofstream(drive_ + "/Pics/new.bmp") << "x";
  EXPECT_EQ(files("C:\\Pics"), (Names{".hidden.bmp", "Zeta.bmp", "a.BMP", "alpha.bmp", "b.bmp", "c.wmf", "new.bmp"}));

  fs::remove(drive_ + "/Pics/new.bmp");
  platform::ReadDirectoryAhead("C:\\Pics");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  fs::rename(drive_ + "/Pics/b.bmp", drive_ + "/Pics/B2.bmp");
  EXPECT_EQ(files("C:\\Pics"), (Names{".hidden.bmp", "B2.bmp", "Zeta.bmp", "a.BMP", "alpha.bmp", "c.wmf"}));
}

// Entries are told apart by the kind the directory reports, links by what
// they point to.
TEST_F(PathsTest, ListsLinksByWhatTheyNameAndNotDanglingOnes) {
  fs::create_directories(drive_ + "/Links/Folder");
  std::ofstream(drive_ + "/Links/plain.bmp") << "x";
  fs::create_symlink(drive_ + "/Links/plain.bmp", drive_ + "/Links/to-file.bmp");
  fs::create_directory_symlink(drive_ + "/Links/Folder", drive_ + "/Links/to-dir.bmp");
  fs::create_symlink(drive_ + "/Links/missing.bmp", drive_ + "/Links/dangling.bmp");
  EXPECT_EQ(platform::ListDirectory("C:\\Links", false, "*.*", false),
            (std::vector<std::string>{"plain.bmp", "to-file.bmp"}));
  EXPECT_EQ(platform::ListDirectory("C:\\Links", true, "*", false),
            (std::vector<std::string>{"Folder", "to-dir.bmp"}));
}

// A directory and a name: one backslash between them, also after a drive's
// root, and the joined path names the file either way.
TEST_F(PathsTest, JoinsADirectoryAndAName) {
  EXPECT_EQ(platform::JoinPath("C:\\Pics", "a.BMP"), "C:\\Pics\\a.BMP");
  EXPECT_EQ(platform::JoinPath("C:\\", "Pics"), "C:\\Pics");
  EXPECT_EQ(platform::JoinPath("C:\\Pics\\", "b.bmp"), "C:\\Pics\\b.bmp");
  EXPECT_EQ(platform::HostPath(platform::JoinPath("C:\\", "Pics")), platform::HostPath("C:\\\\Pics"));
  EXPECT_EQ(platform::HostPath(platform::JoinPath("C:\\Pics", "a.bmp")), drive_ + "/Pics/a.BMP");
}

TEST_F(PathsTest, DirectoryExists) {
  EXPECT_TRUE(platform::DirectoryExists("C:\\"));
  EXPECT_TRUE(platform::DirectoryExists("c:\\pics\\SUB"));
  EXPECT_TRUE(platform::DirectoryExists("C:\\Pics\\Linked"));
  EXPECT_FALSE(platform::DirectoryExists("C:\\Pics\\a.bmp"));
  EXPECT_FALSE(platform::DirectoryExists("C:\\Missing"));
  EXPECT_FALSE(platform::DirectoryExists("C:\\windows"));  // not made yet
  EXPECT_FALSE(platform::DirectoryExists("D:\\"));
}

}  // namespace
