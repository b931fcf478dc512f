#include "startup/main.h"

#include "platform/app.h"
#include "platform/display/host_window.h"
#include "platform/forms/control.h"
#include "platform/forms/msgbox.h"
#include "platform/lock/confine.h"
#include "platform/lock/guard.h"
#include "platform/lock/guard_child.h"
#include "platform/lock/memory_limits.h"
#include "platform/lock/single_instance.h"
#include "platform/settings/paths.h"
#include "platform/wayland/locked_session.h"
#include "platform/wayland/session_lock.h"
#include "saver/frmShow.h"
#include "saver/run.h"
#include "setup/frmSetup.h"
#include "startup/globals.h"
#include "startup/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

std::string StartDir;
std::string DrivePrefix;
std::string PwdAccepted(kFalse);

namespace {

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
  // to keep two savers from fighting over the screen, is not theirs. The
  // setup dialog has a lock of its own: one left open does not keep the
  // screen from locking.
  const bool hosted = platform::AsksForHostWindow(commandLine);
  const bool setup = Upper(commandLine) == "/C";
  // Whatever may become a lock (the saver, the setup dialog's Show) takes
  // the memory a lock needs while it still can.
  if (!hosted) platform::RaiseSoftMemoryLimits();
  if (!hosted) {
    std::string reason;
    switch (platform::TakeSingleInstanceLock(setup ? platform::CopyKind::Setup : platform::CopyKind::Saver,
                                             &reason)) {
      case platform::CopyLock::Taken: break;
      case platform::CopyLock::HeldByAnother: platform::EndProgram();
      case platform::CopyLock::NoSafePlace:
        std::fprintf(stderr, "mural: cannot make sure that no other copy runs, so none starts: %s\n",
                     reason.c_str());
        platform::EndProgram(1);
    }
    // Nor does a setup dialog open over a running saver.
    if (setup) {
      if (platform::TakeSingleInstanceLock(platform::CopyKind::Saver) == platform::CopyLock::HeldByAnother)
        platform::EndProgram();
      platform::ReleaseSingleInstanceLock(platform::CopyKind::Saver);
    }
  }

  // Each step of the start carries on past any failure of the one before:
  // a step that fails in any way is skipped, and the next runs.
  forms::ResumeNext<std::exception>({[] {
    const platform::CurrentDirectory cwd = platform::GetCurrentDirectory();
    StartDir = cwd.path;
    switch (cwd.status) {
      case platform::CurrentDirectory::Status::Ok: DrivePrefix = StartDir.substr(0, 2); break;
      case platform::CurrentDirectory::Status::DriveUnavailable: DrivePrefix = "invalid."; break;
      case platform::CurrentDirectory::Status::Failed: DrivePrefix.clear(); break;
    }
  }});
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
    forms::ResumeNext<std::exception>({[] { LoadSettings(); }});
  }
  forms::ResumeNext<std::exception>({[] {
    if (Settings.GFileDir.empty()) Settings.GFileDir = StartDir;
  }});
  const bool underGuard = role != platform::LockRole::None;
  const bool locks = PasswordOn() || underGuard;
  // In a Wayland session the compositor's session lock is the lock, or there
  // is none: X11 grabs there hold only X clients.
  const bool waylandLock = !setup && !hosted && locks && !underGuard && platform::wayland::InWaylandSession();
  if (waylandLock) platform::wayland::LockSessionBeforeToolkit();
  // A saver that locks first becomes the lock guard, which shows no
  // picture: the guard's picture child reads it.
  const bool becomesGuard = !setup && !hosted && locks && !underGuard && !waylandLock;
  // The toolkit takes a while to start: the saver's picture is read
  // meanwhile, and the setup dialog's picture directory, which in a large
  // one takes about as long.
  if (!setup && !becomesGuard && role != platform::LockRole::Prompt)
    forms::ResumeNext<std::exception>({frmShow::ReadPictureAhead});
  if (setup) forms::ResumeNext<std::exception>({[] { platform::ReadDirectoryAhead(Settings.GFileDir); }});
  // A saver that neither locks nor draws in a host's window puts its first
  // picture on the screen before the toolkit has even started.
  if (!setup && !hosted && !locks) forms::ResumeNext<std::exception>({frmShow::ShowFirstFrameEarly});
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
