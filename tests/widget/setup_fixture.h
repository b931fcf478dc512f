// Shared by the setup dialogs' widget tests: a private drive C with a few
// pictures and sounds, the process's current directory at its root, clean
// settings, and message boxes recorded instead of shown.
#pragma once

#include "platform/forms/msgbox.h"
#include "startup/settings.h"
#include "tests/support/e2e.h"
#include "toolkit.h"

#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace setup_test {

struct ShownMessage {
  std::string text, title;
  int style;
};

inline std::vector<ShownMessage>& Messages() {
  static std::vector<ShownMessage> shown;
  return shown;
}

inline int RecordMessage(const std::string& text, int style, const std::string& title) {
  Messages().push_back({text, title, style});
  return forms::kOk;
}

// Drive C:
//   pics\      a.bmp b.bmp c.wmf notes.txt, subdirectories Family and holiday
//   pics\holiday\   d.bmp
//   sounds\    bell.wav chime.WAV .hidden.wav readme.txt, subdirectory more
//   sounds\more\   gong.wav
//   c.wav at the root
class DriveC : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureApplication();
    char pattern[] = "/tmp/mural-setup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    setenv("MURAL_DRIVE_C", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    previousDir = std::filesystem::current_path();
    std::filesystem::current_path(root);

    const std::string bmp = e2e::BmpBytes(8, 6, e2e::Rgb{200, 40, 40});
    for (const char* name : {"pics/a.bmp", "pics/b.bmp", "pics/holiday/d.bmp"}) Write(name, bmp);
    for (const char* name : {"pics/c.wmf", "pics/notes.txt", "sounds/bell.wav", "sounds/chime.WAV",
                             "sounds/.hidden.wav", "sounds/readme.txt", "sounds/more/gong.wav", "c.wav"})
      Write(name, "x");
    std::filesystem::create_directories(root / "pics" / "Family");

    saved = Settings;
    Settings = SettingsRecord{};
    Messages().clear();
    forms::SetMsgBoxHook(RecordMessage);
  }

  void TearDown() override {
    forms::SetMsgBoxHook(nullptr);
    Settings = saved;
    std::filesystem::current_path(previousDir);
    std::filesystem::remove_all(root);
    unsetenv("MURAL_DRIVE_C");
  }

  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories((root / relative).parent_path());
    e2e::WriteFile(root / relative, bytes);
  }

  std::filesystem::path root;
  std::filesystem::path previousDir;
  SettingsRecord saved;
};

inline void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(target, &release);
}

}  // namespace setup_test
