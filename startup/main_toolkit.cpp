#include "startup/main.h"

#include "platform/app.h"
#include "platform/display/host_window.h"
#include "platform/forms/control.h"
#include "platform/forms/msgbox.h"
#include "platform/lock/guard.h"
#include "platform/lock/guard_child.h"
#include "platform/settings/paths.h"
#include "platform/wayland/locked_session.h"
#include "platform/wayland/session_lock.h"
#include "saver/frmShow.h"
#include "saver/run.h"
#include "setup/frmSetup.h"
#include "startup/settings.h"

#include <cstdio>
#include <exception>
#include <optional>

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

void MainWithToolkit(const std::string& commandLine, const StartFacts& facts) {
  const bool hosted = facts.hosted, setup = facts.setup, locks = facts.locks;
  const platform::LockRole role = facts.role;
  const bool underGuard = role != platform::LockRole::None;
  // In a Wayland session the compositor's session lock is the lock, or there
  // is none: X11 grabs there hold only X clients.
  const bool waylandLock = !setup && !hosted && locks && !underGuard && platform::wayland::InWaylandSession();
  if (waylandLock) platform::wayland::LockSessionBeforeToolkit();
  // A saver that locks first becomes the lock guard, which shows no
  // picture: the guard's picture child reads it.
  const bool becomesGuard = !setup && !hosted && locks && !underGuard && !waylandLock;
  // The toolkit takes a while to start: the saver's picture is read meanwhile.
  if (!setup && !becomesGuard && role != platform::LockRole::Prompt)
    forms::ResumeNext<std::exception>({frmShow::ReadPictureAhead});
  platform::Application::Start();
  if (waylandLock) platform::wayland::ShowWindowsInLock();

  if (setup) {
    forms::ResumeNext<std::exception>({[] {
      frmSetup setup;
      setup.ShowModal();  // Cancel ends the program from inside the dialog
    }});
    forms::ResumeNext<std::exception>({[] {
      if (const SettingsSaved saved = SaveSettings(); !saved) {
        const std::string path = SettingsPath();
        const auto host = platform::HostPath(path);
        forms::MsgBox("The settings could not be saved to " + path +
                          (host ? " (" + *host + ")" : std::string()) + ": " + saved.reason +
                          ". The file was left as it was.",
                      forms::kCritical, "MURAL");
      }
    }});
    platform::EndProgram();
  }

  if (hosted) {
    forms::ResumeNext<std::exception>({[&] { RunHostedSaver(commandLine); }});
    return;
  }
  // With protection on the saver is a screen lock: it runs as the lock
  // guard's two children, and nothing but the right password may end it. A
  // failure that escapes ends this process, and the guard starts it again
  // at the prompt; it is not taken for the end of the run.
  if (underGuard) {
    Settings.PwdEnabled = kPwdOn;
    platform::StartGuardLink();
    if (role == platform::LockRole::Prompt)
      RunLockedPrompt();
    else
      RunLockedPictures();
    return;
  }
  // Only where the guard cannot be started (or the compositor locks) does
  // this process lock by itself.
  if (locks) {
    Settings.PwdEnabled = kPwdOn;
    if (!waylandLock) {
      if (const std::optional<platform::LockSettings> settings = LockSettingsSnapshots())
        platform::BecomeLockGuard(*settings);
      else
        std::fprintf(stderr, "mural: the settings cannot be handed to the lock guard (no memory for the verifier)\n");
      platform::WatchLockWindows();
    }
    RunSaverUntilDone(AfterSaver::EndProgram);
    return;
  }
  forms::ResumeNext<std::exception>({[] { RunSaverUntilDone(AfterSaver::EndProgram); }});
}
