/*
 * Exercises the reading and writing of a settings file named by a Windows drive path, and checks
 * the result as real bytes, modes and names on disk. SetUp gives each test its own scratch tree
 * and points the environment into it, so that C:\windows\mural.ini lands in windows_. A test lays
 * out a file, calls the read or the write, then compares the whole file and often its folder's
 * contents. Two derived fixtures run one body over a table of links and one of refused files.
 * Calls that could block, or that need lowered limits or rights, run in forked children.
 */
#include "platform/settings/profile.h"
#include "platform/settings/text_encoding.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
  // windows_ is only named here, not created, so that a test can see whether the first write makes
  // it. Tests that need a file there create the folder themselves.
  void SetUp() override {
    // mkdtemp writes the name it chose over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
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

  // A test may leave a folder without write permission, and its entries could then not be removed.
  // The walk descends into a folder only after the loop body has run for it, so each one is opened
  // up before it is read. Links are skipped because fs::permissions follows them and would change
  // the folder they lead to.
  void TearDown() override {
    fs::permissions(root_, fs::perms::owner_all);
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      if (entry.is_directory() && !entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all);
    fs::remove_all(root_);
  }

  // A file that cannot be opened gives an empty string, not an error, so comparisons against real
  // contents still fail for it.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Keeps the permission bits and drops the file type. When stat fails the result is ~0u, which no
  // masked mode can equal.
  static unsigned Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~0u;
  }
  // Directory order is unspecified, hence the sort. Comparing the full list also catches a
  // temporary file left behind, whatever its name.
  static std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs `write` in a child process (which may lower its limits or drop its
  // rights first) and returns what the write returned.
  static int InChild(const std::function<int()>& write) {
    // The child leaves through _exit, so it neither goes on running the test program nor flushes
    // output buffers it shares with the parent. Only the low eight bits of the result come back,
    // which is enough for 0, 1 and 99; a child ended by a signal gives -1.
    pid_t pid = fork();
    if (pid == 0) _exit(write());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Checks the contract of every read on the way: the size counts characters including the
  // terminator, while the returned length counts bytes without it. With the default 128, up to 127
  // characters come back. The first '#' after the permitted room must survive, which shows that
  // nothing was written beyond it.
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

// The cut leaves room for the terminator: size 5 gives four characters, and size 1 gives none. A
// key that is present but empty yields the empty value; the default is used only for an absent
// key, and loses its trailing blanks. Section, key and path are all matched without regard to
// case.
TEST_F(ProfileTest, ReadsValuesCutToTheBuffer) {
  fs::create_directories(windows_);
  // The s suffix on the last literal keeps the text after the embedded NUL. Without it the string
  // would end at "ab", and the Empty key would never reach the file.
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
  // A real value sits in the proper place, so a bad path that was wrongly resolved to this file
  // would give a.bmp instead of the default.
  Put(windows_ + "/mural.ini", "[MURAL]\nGFile=a.bmp\n");
  fs::create_directories(drive_ + "/dir.ini");
  for (const char* file : {"C:\\nothing.ini", "C:\\dir.ini", "invalid.\\windows\\mural.ini",
                           "D:\\windows\\mural.ini", "windows\\mural.ini", ""})
    EXPECT_EQ(Read("GFile", file, 128, "dflt"), "dflt") << file;
  char buffer[4] = "abc";
  // With size 0 there is no room even for a terminator, so the buffer must stay exactly as it was.
  EXPECT_EQ(GetPrivateProfileString("MURAL", "GFile", "x", buffer, 0, "C:\\windows\\mural.ini"), 0);
  EXPECT_STREQ(buffer, "abc");
}

TEST_F(ProfileTest, FirstWriteMakesAPrivateWindowsDirectoryAndFile) {
  ASSERT_NE(WritePrivateProfileString("MURAL", "GFileDir", "C:\\pics", "C:\\windows\\mural.ini"), 0);
  ASSERT_NE(WritePrivateProfileString("MURAL", "GFile", "", "C:\\windows\\mural.ini"), 0);
  EXPECT_EQ(Slurp(windows_ + "/mural.ini"), "[MURAL]\nGFileDir=C:\\pics\nGFile=\n");
  // Neither the folder nor the file gives any right to group or others. A default creation mode
  // under a common umask such as 022 would leave both readable.
  EXPECT_EQ(Mode(windows_), 0700u);
  EXPECT_EQ(Mode(windows_ + "/mural.ini"), 0600u);
  EXPECT_EQ(Names(windows_), std::vector<std::string>{"mural.ini"});  // no temporary file left
  EXPECT_EQ(Read("GFileDir"), "C:\\pics");
}

TEST_F(ProfileTest, WriteKeepsEverythingElseAndThePermissions) {
  fs::create_directories(windows_);
  const std::string path = windows_ + "/mural.ini";
  Put(path, "; mine\r\n[Other]\r\nGFile=x\r\n[MURAL]\r\nGFile=old\r\n");
  // Differs from the 0600 that a newly made file gets, so a replacement that did not copy the old
  // mode would show.
  chmod(path.c_str(), 0644);
  ASSERT_NE(WritePrivateProfileString("MURAL", "GFile", "new", "C:\\windows\\mural.ini"), 0);
  // ShowAll is not in the file yet: it is added at the end of its section, with the CRLF the file
  // already uses. The GFile line in [Other] has the same key name and must not be touched.
  ASSERT_NE(WritePrivateProfileString("MURAL", "ShowAll", "True", "C:\\windows\\mural.ini"), 0);
  EXPECT_EQ(Slurp(path), "; mine\r\n[Other]\r\nGFile=x\r\n[MURAL]\r\nGFile=new\r\nShowAll=True\r\n");
  EXPECT_EQ(Mode(path), 0644u);
}

// A settings file linked from elsewhere stays linked: the write goes to the
// end of the chain, which a dangling link makes.
struct LinkCase {
  const char* name;
  // Makes a failure message show the case's name; without it the test library would print the raw
  // bytes of the struct.
  friend void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }
  std::vector<std::pair<std::string, std::string>> links;  // link (under root), what it holds
  std::string target;                                      // under root
  bool targetExists;
};

class ProfileLinks : public ProfileTest, public testing::WithParamInterface<LinkCase> {};

// A write that renamed its new file over the link itself would turn the link into a regular file
// and leave the target old. Checking the links, the target's bytes and the target's folder
// together rules that out, along with a temporary file left beside the target.
TEST_P(ProfileLinks, WriteGoesToTheTargetAndKeepsTheLinks) {
  const LinkCase& c = GetParam();
  fs::create_directories(windows_);
  fs::create_directories(root_ + "/elsewhere");
  if (c.targetExists) Put(root_ + "/" + c.target, "[MURAL]\n");
  // A held path that starts with '/' is moved under root_ to stay in the scratch tree. The others
  // are stored as given, and the system resolves them from the folder of the link that holds them.
  for (const auto& [link, holds] : c.links)
    fs::create_symlink(holds.front() == '/' ? root_ + holds : holds, root_ + "/" + link);
  ASSERT_NE(WritePrivateProfileString("MURAL", "GFile", "a", "C:\\windows\\mural.ini"), 0);
  for (const auto& [link, holds] : c.links) EXPECT_TRUE(fs::is_symlink(root_ + "/" + link)) << link;
  EXPECT_EQ(Slurp(root_ + "/" + c.target), "[MURAL]\nGFile=a\n");
  EXPECT_EQ(Read("GFile"), "a");
  EXPECT_EQ(Names(root_ + "/elsewhere"), std::vector<std::string>{fs::path(c.target).filename()});
}

// In the chain, ../hop.ini is taken from config/mural and gives config/hop.ini; that one's
// ../elsewhere/m.ini is taken from config and gives elsewhere/m.ini. Resolving the second step
// from the first link's folder would end in the wrong place.
INSTANTIATE_TEST_SUITE_P(
    Links, ProfileLinks,
    testing::Values(LinkCase{"Absolute", {{"config/mural/mural.ini", "/elsewhere/m.ini"}}, "elsewhere/m.ini", true},
                    LinkCase{"Relative", {{"config/mural/mural.ini", "../../elsewhere/m.ini"}}, "elsewhere/m.ini", true},
                    LinkCase{"Dangling", {{"config/mural/mural.ini", "/elsewhere/new.ini"}}, "elsewhere/new.ini", false},
                    LinkCase{"ChainOfRelativeLinks",
                             {{"config/mural/mural.ini", "../hop.ini"}, {"config/hop.ini", "../elsewhere/m.ini"}},
                             "elsewhere/m.ini", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, ALinkLoopFailsTheWrite) {
  fs::create_directories(windows_);
  fs::create_symlink("mural.ini", windows_ + "/mural.ini");
  EXPECT_EQ(WritePrivateProfileString("MURAL", "GFile", "a", "C:\\windows\\mural.ini"), 0);
  EXPECT_TRUE(fs::is_symlink(windows_ + "/mural.ini"));
  // TearDown asks of each entry whether it is a directory, which follows links and throws on a
  // loop, so the link has to go first.
  fs::remove(windows_ + "/mural.ini");
}

// Files the program did not make and must not replace. Each read and write
// runs in a child with two seconds to live, so that one that would block
// (a FIFO's open) fails the test instead of hanging it.
struct RefusedCase {
  const char* name;
  friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
  // Puts the entry at the given path; it runs in the parent, before the state to compare against
  // is recorded.
  std::function<void(const std::string& path)> make;
  // The whole report expected from the child: "read " in front if the read gave the default, then
  // the reason the write returned.
  const char* reason;
};

class ProfileRefuses : public ProfileTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(ProfileRefuses, ReadGivesTheDefaultAndWriteLeavesTheFile) {
  const RefusedCase& c = GetParam();
  fs::create_directories(windows_);
  const std::string path = windows_ + "/mural.ini";
  c.make(path);
  struct stat before;
  // lstat looks at the entry itself, so for a link it is the link that must stay, not what it
  // points to. The contents are read only from a regular file, since opening a FIFO here would
  // block the parent.
  ASSERT_EQ(lstat(path.c_str(), &before), 0);
  const std::string bytes = S_ISREG(before.st_mode) ? Slurp(path) : "";

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(2);
    char buffer[64];
    // The length 4 is that of "dflt". The value in the read-only files is "old", of length 3, so
    // for those this is false and the report has no "read ".
    const bool readDefault =
        GetPrivateProfileString("MURAL", "GFile", "dflt", buffer, 16, "C:\\windows\\mural.ini") == 4;
    const platform::ProfileWrite write = platform::WritePrivateProfileKeys(
        "MURAL", {{"GFile", [](const auto&) { return std::optional<std::string>("new"); }}},
        "C:\\windows\\mural.ini");
    const std::string report = (readDefault ? "read " : "") + write.reason;
    (void)!::write(pipeFds[1], report.data(), report.size());
    _exit(write.ok ? 1 : 0);
  }
  // With the parent's copy of the write end closed, the read below sees the end of the data even
  // if the child died before writing anything.
  close(pipeFds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  char report[256] = {};
  (void)!read(pipeFds[0], report, sizeof report - 1);
  close(pipeFds[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << " (SIGALRM: it blocked)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write succeeded";
  EXPECT_EQ(std::string(report), std::string(c.reason));

  struct stat after;
  ASSERT_EQ(lstat(path.c_str(), &after), 0);
  // Replacing a file by rename gives it a new inode, so an equal number shows that this is still
  // the same entry.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  if (S_ISREG(after.st_mode)) {
    EXPECT_EQ(Slurp(path), bytes);
  }
  EXPECT_EQ(Names(windows_), std::vector<std::string>{"mural.ini"});
}

const std::string kOldFile = "[MURAL]\nGFile=old\n";
// The case table's lambdas stand outside the fixture and cannot reach its protected Put.
void PutFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

INSTANTIATE_TEST_SUITE_P(
    Files, ProfileRefuses,
    testing::Values(
        RefusedCase{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
                    "read it is not a regular file"},
        RefusedCase{"Folder", [](const std::string& p) { fs::create_directory(p); }, "read it is not a regular file"},
        // A device node of the scratch folder (as root), else a link to one.
        RefusedCase{"Device",
                    [](const std::string& p) {
                      if (mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
                        fs::create_symlink("/dev/full", p);
                    },
                    "read it is not a regular file"},
        // Readable, so the read takes its value; the write refuses, also
        // for root, who could write it.
        RefusedCase{"ReadOnly",
                    [](const std::string& p) {
                      PutFile(p, kOldFile);
                      chmod(p.c_str(), 0444);
                    },
                    "the file is read-only"},
        RefusedCase{"AnotherUsersReadOnlyFile",
                    [](const std::string& p) {
                      PutFile(p, kOldFile);
                      // The file is read-only as well as foreign, so the expected reason shows
                      // that ownership is reported ahead of the mode.
                      chmod(p.c_str(), 0444);
                      if (geteuid() != 0 || chown(p.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root";
                    },
                    "the file belongs to another user"}),
    [](const auto& info) { return std::string(info.param.name); });

// A "Unicode" file of a Windows editor: UTF-16 with a byte-order mark. It is
// read, and written back in its own encoding, every other byte kept.
TEST_F(ProfileTest, AUtf16FileIsReadAndWrittenInUtf16) {
  fs::create_directories(windows_);
  const std::string path = windows_ + "/mural.ini";
  for (const platform::Utf16Order order : {platform::Utf16Order::LittleEndian, platform::Utf16Order::BigEndian}) {
    const std::string bom = order == platform::Utf16Order::LittleEndian ? "\xFF\xFE" : "\xFE\xFF";
    const auto utf16 = [&](const std::string& utf8) { return *platform::Utf8ToUtf16(utf8, order); };
    // The last character of OverlayText lies beyond the 16-bit range, so it takes a surrogate pair
    // in UTF-16 and four bytes in the UTF-8 that Read returns.
    Put(path, bom + utf16("; Notepad\r\n[MURAL]\r\nOverlayText=Gr\u00FC\u00DFe \U0001F600\r\nGFile=old\r\n"));
    EXPECT_EQ(Read("OverlayText"), "Gr\u00FC\u00DFe \U0001F600");
    ASSERT_NE(WritePrivateProfileString("MURAL", "GFile", "\u65E5.bmp", "C:\\windows\\mural.ini"), 0);
    ASSERT_NE(WritePrivateProfileString("MURAL", "SoundName", "a.wav", "C:\\windows\\mural.ini"), 0);
    EXPECT_EQ(Slurp(path), bom + utf16("; Notepad\r\n[MURAL]\r\nOverlayText=Gr\u00FC\u00DFe \U0001F600\r\n"
                                       "GFile=\u65E5.bmp\r\nSoundName=a.wav\r\n"));
  }
  // Damaged UTF-16 (a surrogate without its pair): read up to the flaw, never replaced.
  const std::string damaged = "\xFF\xFE" + *platform::Utf8ToUtf16("[MURAL]\nGFile=a\n", platform::Utf16Order::LittleEndian) +
                              "\x00\xD8"s + *platform::Utf8ToUtf16("x\n", platform::Utf16Order::LittleEndian);
  // The bytes 00 D8 form the little-endian unit D800, a high surrogate, and the x after it cannot
  // complete the pair. GFile stands before the flaw and still reads; the write must refuse,
  // because the text after the flaw could not be carried over.
  Put(path, damaged);
  EXPECT_EQ(Read("GFile"), "a");
  EXPECT_EQ(WritePrivateProfileString("MURAL", "GFile", "b", "C:\\windows\\mural.ini"), 0);
  EXPECT_EQ(Slurp(path), damaged);
}

TEST_F(ProfileTest, UnreachablePathsFailTheWrite) {
  fs::create_directories(drive_ + "/dir.ini");
  for (const char* file : {"invalid.\\windows\\mural.ini", "D:\\windows\\mural.ini", "mural.ini",
                           "C:\\missing\\mural.ini", "C:\\dir.ini"})
    EXPECT_EQ(WritePrivateProfileString("MURAL", "GFile", "a", file), 0) << file;
  // Of the folders on a path, only the Windows one is made on demand: C:\missing must not have
  // appeared.
  EXPECT_EQ(Names(drive_), std::vector<std::string>{"dir.ini"});

  Put(root_ + "/config", "a file where the directory should be");
  EXPECT_EQ(WritePrivateProfileString("MURAL", "GFile", "a", "C:\\windows\\mural.ini"), 0);
}

TEST_F(ProfileTest, ReadOnlyDirectoryFailsTheWriteAndKeepsTheFile) {
  const std::string dir = drive_ + "/ro";
  fs::create_directories(dir);
  Put(dir + "/mural.ini", "[MURAL]\nGFile=old\n");
  // Without write permission on the folder, no new file can be created in it or renamed into
  // place.
  chmod(dir.c_str(), 0555);
  // Root writes anywhere, so the write then runs in a child without those rights.
  const bool root = geteuid() == 0;
  if (root) {
    // mkdtemp makes root_ accessible to its owner only. The child's other user must be able to
    // reach and read the file, or the write would fail for the wrong reason.
    for (const std::string& d : {root_, drive_}) chmod(d.c_str(), 0755);
    chmod((dir + "/mural.ini").c_str(), 0644);
  }
  int written = InChild([&] {
    // 99 is neither result of the write, so a failure to drop the rights fails the test instead of
    // passing as a refused write.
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
    // By default the signal would kill the child at the limit; when it is ignored, the write call
    // returns an error instead. The old file has 18 bytes and the new one would have 115, so the
    // limit of 64 falls in the middle of the new one.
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
  // SoundName is read without its blanks and quotes, yet writing that bare value back must leave
  // the line with them. Equality is therefore judged on the value as read, not on the raw text.
  for (const char* key : {"OverlayText", "SoundName", "Odd", "GFile"})
    ASSERT_NE(WritePrivateProfileString("MURAL", key, Read(key).c_str(), "C:\\windows\\mural.ini"), 0) << key;
  EXPECT_EQ(Slurp(file), original);

  ASSERT_NE(WritePrivateProfileString("MURAL", "GFile", "No\u00EBl.bmp", "C:\\windows\\mural.ini"), 0);
  std::string expected = original;
  // The letter goes in as the single byte EB, so the file stays in its code page and no other line
  // changes.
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
  // Each of these letters takes two bytes in UTF-8, so the 127 characters are 254 bytes.
  EXPECT_EQ(Read("Text"), e127);
  // Size 3 leaves two characters, the a and the three-byte euro sign; size 2 leaves just the a,
  // never a part of the sign.
  EXPECT_EQ(Read("Mixed", "C:\\windows\\mural.ini", 3), "a\u20AC");
  EXPECT_EQ(Read("Mixed", "C:\\windows\\mural.ini", 2), "a");
  // Here each letter is one byte in the file. The same 127 characters must come back, so the cut
  // counts decoded characters, not the file's bytes.
  Put(windows_ + "/mural.ini", "[MURAL]\r\nText=" + std::string(200, '\xE9') + "\r\n");
  EXPECT_EQ(Read("Text"), e127);
}

}  // namespace
