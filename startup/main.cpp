#include "startup/main.h"

#include "platform/app.h"
#include "platform/display/host_window.h"
#include "platform/forms/msgbox.h"
#include "platform/lock/guard.h"
#include "platform/lock/confine.h"
#include "platform/lock/guard_child.h"
#include "platform/lock/single_instance.h"
#include "platform/settings/paths.h"
#include "saver/frmShow.h"
#include "saver/run.h"
#include "setup/frmSetup.h"
#include "startup/globals.h"
#include "startup/settings.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

std::string StartDir;
std::string DrivePrefix;
std::string PwdAccepted(kFalse);

namespace {

// Main's catch-all handler: a step that fails is skipped and the next runs.
void Step(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception&) {
  }
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

}  // namespace

namespace {

// Inside the window of the desktop's own screen saver, as one of its hacks:
// only the pictures. That saver owns the input, the grabs and the lock, and
// ends this one with SIGTERM.
void RunHostedSaver(const std::string& commandLine) {
  // No window to draw into (its message is printed) ends with a failure status,
  // so that the host saver and scripts can see it.
  if (!platform::AttachToHostWindow(commandLine)) platform::EndProgram(1);
  frmShow saver;
  saver.ShowModal();
}

}  // namespace

void Main(const std::string& commandLine) {
  // A hack takes no grab and writes nothing, and a host saver runs one in
  // each monitor's window and one in its preview: the one-copy rule, there
  // to keep two savers from fighting over the screen, is not theirs.
  const bool hosted = platform::AsksForHostWindow(commandLine);
  if (!hosted && !platform::TakeSingleInstanceLock()) platform::EndProgram();

  Step([] {
    const platform::CurrentDirectory cwd = platform::GetCurrentDirectory();
    StartDir = cwd.path;
    switch (cwd.status) {
      case platform::CurrentDirectory::Status::Ok: DrivePrefix = StartDir.substr(0, 2); break;
      case platform::CurrentDirectory::Status::DriveUnavailable: DrivePrefix = "invalid."; break;
      case platform::CurrentDirectory::Status::Failed: DrivePrefix.clear(); break;
    }
  });
  // Under the lock guard the settings are the ones read when the lock
  // began, handed down by the guard: the file is not read again, whatever
  // has become of it since. Without them a child cannot do its part.
  const platform::LockRole role = platform::LockGuardRole();
  if (role == platform::LockRole::Prompt) platform::HardenPromptChild();
  if (role == platform::LockRole::Pictures) platform::ConfinePictureChild();
  if (role != platform::LockRole::None) {
    const std::optional<std::string> handed = platform::SettingsFromLockGuard();
    if (!handed) {
      std::fprintf(stderr, "mural: the lock guard handed over no settings\n");
      platform::EndProgram(1);
    }
    LoadSettingsSnapshot(*handed);
  } else {
    Step([] { LoadSettings(); });
  }
  Step([] {
    if (Settings.GFileDir.empty()) Settings.GFileDir = StartDir;
  });
  const bool setup = Upper(commandLine) == "/C";
  const bool locks = !setup && (PasswordOn() || role != platform::LockRole::None);
  // A saver that locks becomes the lock guard, which shows no picture: the
  // guard's picture child reads it. Only when the guard cannot be started
  // does this process lock by itself.
  const bool becomesGuard = !hosted && locks && role == platform::LockRole::None;
  // The toolkit takes a while to start: the saver's picture is read meanwhile.
  if (!setup && !becomesGuard && role != platform::LockRole::Prompt) Step(frmShow::ReadPictureAhead);
  // (Started before the guard too, so that a display it cannot open is
  // told of as the program tells of it.)
  platform::Application::Start();
  if (becomesGuard) {
    Settings.PwdEnabled = kPwdOn;
    if (const std::optional<platform::LockSettings> settings = LockSettingsSnapshots())
      platform::BecomeLockGuard(*settings);
    else
      std::fprintf(stderr, "mural: the settings cannot be handed to the lock guard (no memory for the verifier)\n");
    RunSaverUntilDone(AfterSaver::EndProgram);
    return;
  }

  if (setup) {
    Step([] {
      frmSetup setup;
      setup.ShowModal();  // Cancel ends the program from inside the dialog
    });
    Step([] {
      if (!SaveSettings()) {
        const std::string path = SettingsPath();
        const auto host = platform::HostPath(path);
        forms::MsgBox("The settings could not be saved to " + path +
                          (host ? " (" + *host + ")" : std::string()) + ".",
                      forms::kCritical, "MURAL");
      }
    });
    platform::EndProgram();
  }

  if (hosted) {
    Step([&] { RunHostedSaver(commandLine); });
    return;
  }
  // With protection on the saver is a screen lock: it runs as the lock
  // guard's two children, and nothing but the right password may end it. A
  // failure that escapes ends this process, and the guard starts it again
  // at the prompt; it is not taken for the end of the run.
  if (role != platform::LockRole::None) {
    Settings.PwdEnabled = kPwdOn;
    platform::StartGuardLink();
    if (role == platform::LockRole::Prompt)
      RunLockedPrompt();
    else
      RunLockedPictures();
    return;
  }
  Step([] { RunSaverUntilDone(AfterSaver::EndProgram); });
}
