#include "saver/run.h"

#include "password/frmGetPwd.h"
#include "platform/app.h"
#include "platform/forms/cover.h"
#include "platform/lock/guard_child.h"
#include "platform/wayland/locked_session.h"
#include "saver/frmShow.h"
#include "startup/globals.h"
#include "startup/settings.h"

#include <memory>
#include <optional>
#include <string>

void RunSaverUntilDone(AfterSaver after) {
  // The setup dialog's test with protection on is a screen lock as much as
  // the saver is, and fails closed like it: the saver runs as a program of
  // its own under a lock guard, with the settings as they stand here. Only
  // a guard that cannot be started leaves this process to lock by itself.
  if (after == AfterSaver::Return && PasswordOn()) {
    const std::optional<platform::LockSettings> settings = LockSettingsSnapshots();
    if (settings && platform::RunSaverUnderLockGuard(*settings)) return;
  }
  const auto done = [after] {
    if (after == AfterSaver::EndProgram) platform::EndProgram();
  };
  // With protection on, every screen stays black from the moment the saver
  // first closes until the right password is given: behind the prompt, and
  // while the saver window comes back, so the desktop never shows. The cover
  // goes up beneath the first saver window already: had it to be mapped
  // after the saver went, a key typed in between would reach the window
  // under the pointer on the desktop before the prompt holds the keyboard.
  // (Under the lock guard the guard's cover does this, and this one is empty.)
  std::unique_ptr<forms::ScreenCover> cover;
  // A program started again after a Wayland lock of its own ended without
  // the right password asks for the password at once.
  bool skipSaver = platform::wayland::RestartedAfterLockEnded();
  for (;;) {
    if (!cover && PasswordOn())
      cover = std::make_unique<forms::ScreenCover>(forms::ScreenCover::Screens::All);
    if (!skipSaver) {
      frmShow saver;
      // Without protection nothing follows the saver but the program's end.
      if (after == AfterSaver::EndProgram && !PasswordOn()) saver.SetEndsProgram();
      saver.ShowModal();
      if (!PasswordOn()) return done();
    }
    skipSaver = false;
    {
      frmGetPwd prompt;
      prompt.ShowModal();
      if (IsTrue(PwdAccepted)) platform::wayland::UnlockSession();
      if (!IsFalse(PwdAccepted)) return done();  // "True", or anything else, ends the run
    }
  }
}

std::optional<platform::LockSettings> LockSettingsSnapshots() {
  platform::LockSettings settings;
  std::optional<std::string> prompt = SettingsSnapshot();
  if (!prompt) return std::nullopt;
  settings.prompt = std::move(*prompt);
  // The pictures' process is the one that reads untrusted files: it gets
  // nothing of the password.
  std::string verifier = std::move(Settings.PwdCurrent);
  Settings.PwdCurrent.clear();
  std::optional<std::string> pictures = SettingsSnapshot();
  Settings.PwdCurrent = std::move(verifier);
  if (!pictures) return std::nullopt;
  settings.pictures = std::move(*pictures);
  return settings;
}

void RunLockedPictures() {
  frmShow saver;
  saver.ShowModal();
}

void RunLockedPrompt() {
  for (;;) {
    platform::WaitForPromptRequest();
    frmGetPwd prompt;
    prompt.ShowModal();
    if (IsTrue(PwdAccepted)) {
      platform::ReportUnlocked();
      return;
    }
    platform::ReportPromptClosed();
  }
}
