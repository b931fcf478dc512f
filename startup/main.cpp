#include "startup/main.h"

#include "platform/display/host_request.h"
#include "platform/forms/resume_next.h"
#include "platform/lock/confine.h"
#include "platform/lock/guard_role.h"
#include "platform/lock/memory_limits.h"
#include "platform/lock/single_instance.h"
#include "platform/process.h"
#include "platform/settings/paths.h"
#include "platform/toolkit_part.h"
#include "saver/early_picture.h"
#include "startup/globals.h"
#include "startup/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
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

void Main(int& argc, char** argv, const std::string& commandLine) {
  // A hack takes no grab and writes nothing, and a host saver runs one in
  // each monitor's window and one in its preview: the one-copy rule, there
  // to keep two savers from fighting over the screen, is not theirs. The
  // setup dialog has a lock of its own: one left open does not keep the
  // screen from locking.
  const bool hosted = platform::AsksForHostWindow(commandLine);
  const bool setup = Upper(commandLine) == "/C";
  if (!hosted) {
    // Whatever may become a lock (the saver, the setup dialog's Show) takes
    // the memory a lock needs while it still can.
    platform::RaiseSoftMemoryLimits();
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
  // The guard's children load the toolkit part before they are hardened or
  // confined: the confinement is made for what a child does from then on,
  // not for loading libraries.
  const platform::LockRole role = platform::LockGuardRole();
  if (role != platform::LockRole::None) platform::LoadToolkitPart();
  if (role == platform::LockRole::Prompt) platform::HardenPromptChild();
  if (role == platform::LockRole::Pictures) platform::ConfinePictureChild();
  // Under the lock guard the settings are the ones read when the lock
  // began, handed down by the guard: the file is not read again, whatever
  // has become of it since. Without them a child cannot do its part.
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
  StartFacts facts;
  facts.hosted = hosted;
  facts.setup = setup;
  facts.role = role;
  facts.locks = PasswordOn() || role != platform::LockRole::None;
  // The toolkit takes a while to load and start: the setup dialog's picture
  // directory, which in a large one takes about as long, is read meanwhile.
  if (setup) forms::ResumeNext<std::exception>({[] { platform::ReadDirectoryAhead(Settings.GFileDir); }});
  // A saver that neither locks nor draws in a host's window puts its first
  // picture on the screen before the toolkit is even loaded.
  if (!setup && !hosted && !facts.locks) forms::ResumeNext<std::exception>({ShowFirstPictureEarly});
  // The rest of the start, and the run, are the toolkit part's.
  const auto rest = reinterpret_cast<ToolkitMain*>(platform::ToolkitPartEntry(kToolkitMainEntry));
  rest(argc, argv, commandLine, facts);
}
