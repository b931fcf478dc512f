// The commands as a user meets them outside a session: --help and --version
// need nothing, every other form says in one line that there is no display,
// and the lock guard refuses to be run by hand.
#include <filesystem>

#include "tests/support/e2e.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// No server listens there (the tests' own servers take :20 to :999).
constexpr const char* kNoDisplay = ":1999";

// The sandbox's environment without a display, as a program started from a
// console or a script without a session sees it.
std::map<std::string, std::string> Environment(const e2e::Sandbox& sandbox, const std::string& display) {
  return {{"DISPLAY", display},
          {"HOME", sandbox.home().string()},
          {"XDG_CONFIG_HOME", sandbox.configHome().string()},
          {"XDG_RUNTIME_DIR", sandbox.runtimeDir().string()},
          {"MURAL_DRIVE_C", sandbox.driveC().string()},
          {"QT_QPA_PLATFORM", ""},
          {"XSCREENSAVER_WINDOW", ""}};
}

// Every file below `dir`.
std::vector<fs::path> FilesUnder(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) files.push_back(entry.path());
  return files;
}

struct Outcome {
  int status;
  std::string output;  // stdout and stderr
};

Outcome RunMural(const e2e::Sandbox& sandbox, const std::vector<std::string>& args, const std::string& display,
             const fs::path& executable = MURAL_EXE) {
  e2e::ProcessOptions options;
  options.executable = executable;
  options.args = args;
  options.environment = Environment(sandbox, display);
  options.workingDir = sandbox.driveC();
  options.outputFile = sandbox.root() / "output.txt";
  e2e::Process process(options);
  const std::optional<int> status = process.waitForExit(15s);  // the sanitizer build starts slowly
  return {status.value_or(-999), process.output()};
}

struct Question {
  const char* name;
  const char* argument;
  const char* answerStart;
};

class Information : public ::testing::TestWithParam<Question> {};

// Answered on standard output with status 0, with no display at all, before
// the program takes its single-copy lock or looks at its settings: nothing
// appears in the sandbox.
TEST_P(Information, IsAnsweredWithoutADisplayOrAnythingElse) {
  const Question& q = GetParam();
  e2e::Sandbox sandbox;
  sandbox.writeSettings({{"PwdEnabled", "-1"}});
  const auto before = FilesUnder(sandbox.root());
  for (const std::string& display : {std::string(), std::string(kNoDisplay)}) {
    const Outcome run = RunMural(sandbox, {q.argument}, display);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind(q.answerStart, 0), 0u) << run.output;
  }
  fs::remove(sandbox.root() / "output.txt");
  EXPECT_EQ(FilesUnder(sandbox.root()), before);
}

const Question kQuestions[] = {
    {"Help", "--help", "usage: mural [/C | /S]\n"},
    {"ShortHelp", "-h", "usage: mural [/C | /S]\n"},
    {"Version", "--version", "mural 1.0\n"},
    {"ShortVersion", "-V", "mural 1.0\n"},
};
INSTANTIATE_TEST_SUITE_P(Questions, Information, ::testing::ValuesIn(kQuestions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Information, TheUsageNamesEveryFormAndTheEnvironment) {
  e2e::Sandbox sandbox;
  const std::string usage = RunMural(sandbox, {"--help"}, "").output;
  for (const char* word : {"/C", "/S", "-root", "-window-id ID", "--version", "MURAL_DRIVE_C",
                           "XSS_SLEEP_LOCK_FD", "XSCREENSAVER_WINDOW", "XDG_CONFIG_HOME", "mural(1)"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
}

// Every form that needs the display says so in one line and ends with
// status 1, instead of the toolkit's abort.
struct Form {
  const char* name;
  std::vector<std::string> args;
  bool locks;  // password protection on in the settings
};

class NoDisplay : public ::testing::TestWithParam<Form> {};

TEST_P(NoDisplay, SaysSoInOneLineWithStatus1) {
  const Form& form = GetParam();
  e2e::Sandbox sandbox;
  sandbox.writeSettings({{"PwdEnabled", form.locks ? "-1" : "0"}});
  Outcome run = RunMural(sandbox, form.args, kNoDisplay);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "mural: cannot open the display \":1999\"\n");
  run = RunMural(sandbox, form.args, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "mural: cannot open the display (DISPLAY is not set)\n");
}

const Form kForms[] = {
    {"NoArgument", {}, false},
    {"Saver", {"/S"}, false},
    {"SaverLocking", {"/S"}, true},
    {"Setup", {"/c"}, false},
    {"Root", {"-root"}, false},
    {"WindowId", {"-window-id", "0x400001"}, false},
    {"RootAndWindowId", {"--root", "--window-id", "4194305"}, false},
    {"Unknown", {"--bogus"}, false},
};
INSTANTIATE_TEST_SUITE_P(Forms, NoDisplay, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

// Run by hand, the guard would cover the screen and ignore every signal
// that can be ignored: on a live display it refuses at once instead.
class GuardByHand : public e2e::Test {};

TEST_F(GuardByHand, SaysWhoStartsItAndEndsWithStatus2) {
  const fs::path guard = fs::path(MURAL_EXE).parent_path() / "mural-guard";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--help"}, {MURAL_EXE, "/S"}}) {
    e2e::ProcessOptions options;
    options.executable = guard;
    options.args = args;
    options.environment = sandbox.environment(display);
    options.outputFile = sandbox.root() / "guard.txt";
    e2e::Process process(options);
    EXPECT_EQ(process.waitForExit(5s), 2) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(process.output(), "mural-guard: this is the screen lock's guard, started by mural /S; it is not run by hand\n");
    EXPECT_TRUE(display.canGrabKeyboard()) << "it took the keyboard";
    EXPECT_EQ(display.countPixels(e2e::kStandInGrey), long(display.width()) * display.height()) << "it covered the screen";
  }
}

}  // namespace
