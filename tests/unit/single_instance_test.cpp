#include "platform/lock/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mural-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    setenv("TMPDIR", root_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A copy of the program in a child process: it takes the lock, reports
  // whether it got it, and holds it until told to end.
  struct Copy {
    pid_t pid = -1;
    int report = -1;  // reads one byte: '1' got the lock, '0' did not
    int finish = -1;  // closing it ends the copy

    bool GotLock() const {
      char c = 0;
      return read(report, &c, 1) == 1 && c == '1';
    }
    int End() {
      close(finish);
      close(report);
      int status = 0;
      waitpid(pid, &status, 0);
      return status;
    }
  };

  static Copy Start() {
    int up[2], down[2];
    EXPECT_EQ(pipe(up), 0);
    EXPECT_EQ(pipe(down), 0);
    Copy copy;
    copy.pid = fork();
    if (copy.pid == 0) {
      close(up[0]);
      close(down[1]);
      char got = platform::TakeSingleInstanceLock() ? '1' : '0';
      if (write(up[1], &got, 1) != 1) _exit(1);
      char c;
      while (read(down[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    copy.report = up[0];
    copy.finish = down[1];
    return copy;
  }

  // Whether a fresh copy would get the lock now.
  static bool AnotherCopyGetsLock() {
    Copy copy = Start();
    bool got = copy.GotLock();
    copy.End();
    return got;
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
  kill(first.pid, SIGKILL);
  first.End();
  EXPECT_TRUE(AnotherCopyGetsLock());
}

TEST_F(SingleInstanceTest, TakingItAgainInTheSameCopySucceeds) {
  pid_t pid = fork();
  if (pid == 0)
    _exit(platform::TakeSingleInstanceLock() && platform::TakeSingleInstanceLock() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SingleInstanceTest, LockFileLivesInTheRuntimeDirectory) {
  EXPECT_EQ(platform::SingleInstanceLockPath(), root_ + "/mural.lock");
}

TEST_F(SingleInstanceTest, FallbackDirectoryIsPrivateToTheUser) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string dir = root_ + "/mural-" + std::to_string(getuid());
  EXPECT_EQ(platform::SingleInstanceLockPath(), dir + "/mural.lock");
  struct stat st;
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The lock works there as well.
  Copy first = Start();
  ASSERT_TRUE(first.GotLock());
  EXPECT_FALSE(AnotherCopyGetsLock());
  first.End();

  // A directory that others could have planted is not used.
  fs::remove_all(dir);
  fs::create_directory(root_ + "/planted");
  fs::create_directory_symlink(root_ + "/planted", dir);
  EXPECT_EQ(platform::SingleInstanceLockPath(), std::nullopt);
  fs::remove(dir);
  fs::create_directory(dir);
  chmod(dir.c_str(), 0777);
  EXPECT_EQ(platform::SingleInstanceLockPath(), std::nullopt);
}

TEST_F(SingleInstanceTest, RuntimeDirectoryThatIsNoDirectoryFallsBack) {
  setenv("XDG_RUNTIME_DIR", (root_ + "/missing").c_str(), 1);
  EXPECT_EQ(platform::SingleInstanceLockPath(),
            root_ + "/mural-" + std::to_string(getuid()) + "/mural.lock");
}

}  // namespace
