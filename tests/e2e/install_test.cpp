// `make install` as a packager runs it: a prefix, staged under DESTDIR, file
// by file; what it installed passes the validators distributions run; the
// installed program finds its toolkit part and its lock guard; `make
// uninstall` takes it all away.
// One test, since each install writes the build's one install manifest.
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/support/e2e.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A prefix other than the default, inside the staging folder.
constexpr const char* kPrefix = "/usr/mural-prefix";

// Every file, link and its kind, relative to the prefix.
const std::set<std::string> kInstalled = {
    "bin/mural",
    "bin/mural-render",
    MURAL_INSTALL_LIBDIR "/mural/mural-toolkit.so",
    "libexec/mural/mural-guard",
    "libexec/xscreensaver/mural",
    "share/applications/mural.desktop",
    "share/applications/screensavers/mural.desktop",
    "share/bash-completion/completions/mural",
    "share/bash-completion/completions/mural-render",
    "share/icons/hicolor/16x16/apps/mural.png",
    "share/icons/hicolor/24x24/apps/mural.png",
    "share/icons/hicolor/32x32/apps/mural.png",
    "share/icons/hicolor/48x48/apps/mural.png",
    "share/icons/hicolor/64x64/apps/mural.png",
    "share/icons/hicolor/128x128/apps/mural.png",
    "share/icons/hicolor/256x256/apps/mural.png",
    "share/icons/hicolor/scalable/apps/mural.svg",
    "share/man/man1/mural.1",
    "share/man/man1/mural-render.1",
    "share/metainfo/io.github.mural_screensaver.mural.metainfo.xml",
    "share/xscreensaver/config/mural.xml",
};

class Install : public e2e::Test {
 protected:
  // The build's install manifest is the one `make uninstall` reads: the
  // test's own install must not take the place of the user's.
  void SetUp() override {
    if (const auto kept = e2e::ReadFile(manifest_)) keptManifest_ = *kept;
  }
  void TearDown() override {
    if (keptManifest_)
      e2e::WriteFile(manifest_, *keptManifest_);
    else
      fs::remove(manifest_);
    e2e::Test::TearDown();
  }

  // Runs `make TARGET` in the source tree for this build, prefix and
  // DESTDIR, without building again (the tests run on what was built).
  void make(const std::string& target) {
    const std::optional<int> status =
        e2e::RunCommand({"make", "-s", "-C", MURAL_SOURCE_DIR, "-o", "build", target,
                         std::string("BUILD=") + MURAL_BUILD_DIR, std::string("PREFIX=") + kPrefix,
                         "DESTDIR=" + stage_.string()},
                        // Not the flags of a make that runs the tests (its jobs, its variables).
                        {{"MAKEFLAGS", ""}, {"MFLAGS", ""}, {"MAKELEVEL", ""}}, 120s);
    ASSERT_EQ(status, 0) << "make " << target;
  }

  // What lies under the stage, as paths relative to the prefix; folders left out.
  std::set<std::string> staged() const {
    std::set<std::string> files;
    if (!fs::exists(stage_)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(stage_))
      if (!entry.is_directory() || entry.is_symlink())
        files.insert(entry.path().lexically_relative(stage_ / "usr/mural-prefix").string());
    return files;
  }

  fs::path installed(const std::string& relative) const { return stage_ / "usr/mural-prefix" / relative; }

  // A validator's verdict on an installed file: its status, with its output
  // for the failure message.
  static void ExpectValid(const std::vector<std::string>& command, const fs::path& file) {
    if (e2e::RunCommand({"sh", "-c", "command -v " + command[0]}) != 0)
      FAIL() << command[0] << " is not installed (scripts/install-deps installs it)";
    std::vector<std::string> argv = {"sh", "-c", "\"$@\" >\"$0\" 2>&1", "/dev/stderr"};
    argv.insert(argv.end(), command.begin(), command.end());
    argv.push_back(file.string());
    EXPECT_EQ(e2e::RunCommand(argv, {}, 60s), 0) << command[0] << " " << file;
  }

  const fs::path manifest_ = fs::path(MURAL_BUILD_DIR) / "install_manifest.txt";
  std::optional<std::string> keptManifest_;
  const fs::path stage_ = sandbox.root() / "stage";
};

TEST_F(Install, StagedUnderAPrefixFileByFileValidLockingThenUninstalled) {
  make("install");
  EXPECT_EQ(staged(), kInstalled);

  // The hack folder's link is relative, so it holds wherever the tree is
  // unpacked, and is listed for the uninstall like every file.
  EXPECT_EQ(fs::read_symlink(installed("libexec/xscreensaver/mural")), "../../bin/mural");
  EXPECT_EQ(fs::canonical(installed("libexec/xscreensaver/mural")), fs::canonical(installed("bin/mural")));
  const std::string manifest = e2e::ReadFile(manifest_).value_or("");
  for (const std::string& file : kInstalled)
    EXPECT_NE(manifest.find(std::string(kPrefix) + "/" + file), std::string::npos) << file << " is not in the manifest";

  // The validators distributions run, on what was installed.
  ExpectValid({"desktop-file-validate"}, installed("share/applications/mural.desktop"));
  ExpectValid({"desktop-file-validate"}, installed("share/applications/screensavers/mural.desktop"));
  ExpectValid({"appstreamcli", "validate", "--no-net"},
              installed("share/metainfo/io.github.mural_screensaver.mural.metainfo.xml"));
  ExpectValid({"mandoc", "-T", "lint", "-W", "warning"}, installed("share/man/man1/mural.1"));
  ExpectValid({"mandoc", "-T", "lint", "-W", "warning"}, installed("share/man/man1/mural-render.1"));
  for (const char* command : {"mural", "mural-render"}) {
    const fs::path completion = installed(std::string("share/bash-completion/completions/") + command);
    EXPECT_EQ(e2e::RunCommand({"bash", "-c", "source \"$0\" && complete -p \"$1\" >/dev/null", completion.string(),
                               command}),
              0)
        << command << ": no completion";
  }

  // The installed program loads its toolkit part from its library folder and
  // locks through the guard in its libexec folder (neither lies beside it in
  // bin/): the process it became runs the guard.
  sandbox.writeSettings({{"PwdEnabled", "-1"}, {"PwdCurrent", "secret"}});
  {
    e2e::ProcessOptions options;
    options.executable = installed("bin/mural");
    options.args = {"/S"};
    options.environment = sandbox.environment(display);
    options.workingDir = sandbox.driveC();
    options.outputFile = sandbox.root() / "mural.log";
    e2e::Process mural(options);
    const fs::path guard = fs::canonical(installed("libexec/mural/mural-guard"));
    const fs::path cmdline = "/proc/" + std::to_string(mural.pid()) + "/cmdline";
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
          const std::string program = e2e::ReadFile(cmdline).value_or("").c_str();  // up to the first NUL
          std::error_code error;
          return !program.empty() && fs::canonical(program, error) == guard;
        },
        15s))
        << mural.output();
    EXPECT_TRUE(e2e::WaitUntil([&] { return !display.canGrabKeyboard(); }, 15s)) << "the screen is not locked";
  }

  make("uninstall");
  EXPECT_EQ(staged(), std::set<std::string>{}) << "left behind";
  EXPECT_FALSE(fs::exists(installed("libexec/mural"))) << "its own folder stays";
  EXPECT_FALSE(fs::exists(installed(MURAL_INSTALL_LIBDIR "/mural"))) << "its own folder stays";
}

}  // namespace
