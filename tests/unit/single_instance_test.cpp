/*
 * Tests that a single-instance lock admits one running copy of each kind, using real processes
 * rather than threads. The fixture points the environment at a fresh temporary directory, then
 * forks children that take the lock, report one byte through a pipe and block on a second pipe
 * until the parent closes it. Each test starts copies in a chosen order and compares their
 * answers. The parameterised tests at the end damage the lock's possible folders first and judge
 * the outcome by a child's exit code.
 */
#include "platform/lock/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/mural-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Forked copies inherit both variables, which keeps their lock files inside this test's own
    // directory.
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    setenv("TMPDIR", root_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A copy of the program in a child process: it takes the lock, reports
  // whether it got it, and holds it until told to end.
  struct Copy {
    pid_t pid = -1;
    int report = -1;  // reads one byte: '1' got the lock, '0' another holds it, 'x' no safe place
    int finish = -1;  // closing it ends the copy

    // Blocks until the copy reports. The byte is consumed, so call this once per copy: a second
    // call would wait until the copy ends and then give '?'.
    char Answer() const {
      char c = 0;
      return read(report, &c, 1) == 1 ? c : '?';
    }
    bool GotLock() const { return Answer() == '1'; }
    // Closing the pipe gives the copy end-of-file, and waitpid then returns only once the process
    // is gone, so whatever it held has been released by then. The result is the raw wait status,
    // not the exit code.
    int End() {
      close(finish);
      close(report);
      int status = 0;
      waitpid(pid, &status, 0);
      return status;
    }
  };

  static Copy Start(platform::CopyKind kind = platform::CopyKind::Saver) {
    int up[2], down[2];
    EXPECT_EQ(pipe(up), 0);
    EXPECT_EQ(pipe(down), 0);
    Copy copy;
    copy.pid = fork();
    if (copy.pid == 0) {
      close(up[0]);
      // If the child kept its own write end of this pipe, the read below would never see
      // end-of-file and the copy would never finish.
      close(down[1]);
      const platform::CopyLock lock = platform::TakeSingleInstanceLock(kind);
      char got = lock == platform::CopyLock::Taken ? '1' : lock == platform::CopyLock::HeldByAnother ? '0' : 'x';
      if (write(up[1], &got, 1) != 1) _exit(1);
      char c;
      while (read(down[0], &c, 1) > 0) {
      }
      // _exit keeps the child from returning into the test body and running the rest of the test a
      // second time.
      _exit(0);
    }
    // With the parent's write end closed, a copy that dies before reporting yields end-of-file,
    // which Answer turns into '?' instead of hanging.
    close(up[1]);
    close(down[0]);
    copy.report = up[0];
    copy.finish = down[1];
    return copy;
  }

  // Whether a fresh copy would get the lock now.
  static bool AnotherCopyGetsLock(platform::CopyKind kind = platform::CopyKind::Saver) {
    return AnotherCopyAnswers(kind) == '1';
  }
  static char AnotherCopyAnswers(platform::CopyKind kind = platform::CopyKind::Saver) {
    Copy copy = Start(kind);
    const char answer = copy.Answer();
    copy.End();
    return answer;
  }

  std::string root_;
};

TEST_F(SingleInstanceTest, SecondCopyIsRefusedWhileTheFirstRuns) {
  Copy first = Start();
  ASSERT_TRUE(first.GotLock());
  EXPECT_FALSE(AnotherCopyGetsLock());
  first.End();
  EXPECT_TRUE(AnotherCopyGetsLock());
}

TEST_F(SingleInstanceTest, CrashedCopyLeavesNoStaleLock) {
  Copy first = Start();
  ASSERT_TRUE(first.GotLock());
  // SIGKILL cannot be caught, so the copy gets no chance to clean up; End then waits for its death
  // before the next attempt.
  kill(first.pid, SIGKILL);
  first.End();
  EXPECT_TRUE(AnotherCopyGetsLock());
}

TEST_F(SingleInstanceTest, TakingItAgainInTheSameCopySucceeds) {
  // Runs in a child so that the lock ends with that process and does not stay with the test
  // runner.
  pid_t pid = fork();
  if (pid == 0)
    _exit(platform::TakeSingleInstanceLock(platform::CopyKind::Saver) == platform::CopyLock::Taken &&
                  platform::TakeSingleInstanceLock(platform::CopyKind::Saver) == platform::CopyLock::Taken
              ? 0
              : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SingleInstanceTest, LockFileLivesInTheRuntimeDirectory) {
  EXPECT_EQ(platform::SingleInstanceLockPath(), root_ + "/mural.lock");
}

TEST_F(SingleInstanceTest, ASetupDialogAndASaverEachHaveTheirOwnLock) {
  Copy setup = Start(platform::CopyKind::Setup);
  ASSERT_TRUE(setup.GotLock());
  EXPECT_FALSE(AnotherCopyGetsLock(platform::CopyKind::Setup)) << "two setup dialogs";
  Copy saver = Start(platform::CopyKind::Saver);
  EXPECT_TRUE(saver.GotLock()) << "an open setup dialog keeps the saver from starting";
  EXPECT_FALSE(AnotherCopyGetsLock(platform::CopyKind::Saver)) << "two savers";
  // The saver was forked later and inherited the write end of the setup copy's finish pipe. Ending
  // setup first would wait forever, because that pipe stays open while the saver lives.
  saver.End();
  setup.End();
}

TEST_F(SingleInstanceTest, FallbackDirectoryIsPrivateToTheUser) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string dir = root_ + "/mural-" + std::to_string(getuid());
  // Asking for the path also creates the directory, which the lstat below relies on.
  EXPECT_EQ(platform::SingleInstanceLockPath(), dir + "/mural.lock");
  struct stat st;
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The lock works there as well.
  Copy first = Start();
  ASSERT_TRUE(first.GotLock());
  EXPECT_FALSE(AnotherCopyGetsLock());
  first.End();

  // One of the user's that others could only read is closed and used.
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(platform::SingleInstanceLockPath(), dir + "/mural.lock");
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Where the runtime folder cannot hold the lock, the fallback folder does;
// where no private folder can, no copy starts (it cannot know it is the
// only one), and it says why.
struct PlaceCase {
  const char* name;
  friend void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }
  // Runs in the test process before any copy starts, with both paths given; the fallback does not
  // exist yet.
  std::function<void(const std::string& runtime, const std::string& fallback)> make;
  bool fallbackUsed;  // else: no safe place
};

class LockPlaces : public SingleInstanceTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(LockPlaces, TwoCopiesNeverBothRun) {
  const PlaceCase& c = GetParam();
  // Root may write into a read-only folder: as root the copies run as nobody.
  const uid_t user = geteuid() == 0 ? 65534 : getuid();
  const std::string runtime = root_ + "/runtime", fallback = root_ + "/mural-" + std::to_string(user);
  fs::create_directory(runtime);
  chmod(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  c.make(runtime, fallback);
  if (geteuid() == 0) {
    // mkdtemp made the root with mode 0700, so without this the unprivileged copies could neither
    // enter it nor create the fallback there.
    chmod(root_.c_str(), 0777);
    // symlink_status does not follow links, so a linked fallback, a runtime path that is a plain
    // file and a missing fallback are all skipped.
    for (const std::string& dir : {runtime, fallback})
      if (fs::is_directory(fs::symlink_status(dir))) {
        ASSERT_EQ(chown(dir.c_str(), user, user), 0);
      }
  }
  // The extra process confines the change of user, leaving the parent with the rights it needs to
  // clean up.
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first, since after setuid the process would no longer be allowed to change
    // it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    Copy first = Start();
    const char firstAnswer = first.Answer();
    const char second = AnotherCopyAnswers();
    first.End();
    if (c.fallbackUsed)
      _exit(firstAnswer == '1' && second == '0' && platform::SingleInstanceLockPath() == fallback + "/mural.lock" ? 0 : 1);
    std::string reason;
    const bool said = !platform::SingleInstanceLockPath(platform::CopyKind::Saver, &reason) && !reason.empty();
    _exit(firstAnswer == 'x' && second == 'x' && said ? 0 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The raw status is printed: on Linux an exit code of 1 shows as 256, 2 as 512 and 99 as 25344.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(
    Places, LockPlaces,
    testing::Values(
        PlaceCase{"ReadOnlyRuntimeFolder", [](const std::string& r, const std::string&) { chmod(r.c_str(), 0500); },
                  true},
        PlaceCase{"RuntimeFolderIsAFile",
                  [](const std::string& r, const std::string&) {
                    fs::remove(r);
                    std::ofstream(r) << "x";
                  },
                  true},
        PlaceCase{"LockFileIsALink",
                  [](const std::string& r, const std::string&) { fs::create_symlink("/dev/null", r + "/mural.lock"); },
                  true},
        PlaceCase{"FallbackOpenToOthers",
                  [](const std::string& r, const std::string& f) {
                    // Rules out the runtime folder, so that the outcome depends on the fallback
                    // alone.
                    chmod(r.c_str(), 0500);
                    fs::create_directory(f);
                    // A separate chmod is needed because the umask would trim the mode given at
                    // creation.
                    chmod(f.c_str(), 0777);
                  },
                  false},
        PlaceCase{"FallbackIsALink",
                  [](const std::string& r, const std::string& f) {
                    chmod(r.c_str(), 0500);
                    fs::create_directory(f + "-planted");
                    fs::create_directory_symlink(f + "-planted", f);
                  },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
