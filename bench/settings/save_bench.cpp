// One OK of the setup dialog: SaveSettings of five changed keys over a file
// that holds all fifteen, in a scratch folder. Prints the median time of a
// save; `--one` makes a single save between two marker calls
// (access("/MURAL-SAVE-BEGIN"), access("/MURAL-SAVE-END")), for run.sh to
// count the system calls between them with strace.
#include "startup/globals.h"
#include "startup/settings.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

std::string StartDir;
std::string DrivePrefix = "C:";
std::string PwdAccepted = "False";

namespace {

// Five keys the user changes, each to a value that differs from the file's.
void ChangeFiveKeys(int round) {
  Settings.ShowAll = Settings.ShowAll == "True" ? "False" : "True";
  Settings.UseSound = Settings.UseSound == "True" ? "False" : "True";
  Settings.SwapSpeed = std::to_string(1000 + round % 4000);
  Settings.OverlayText = "Round " + std::to_string(round);
  Settings.SoundName = "sound" + std::to_string(round) + ".wav";
}

}  // namespace

int main(int argc, char** argv) {
  const bool one = argc > 1 && std::strcmp(argv[1], "--one") == 0;
  const int runs = !one && argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  char pattern[] = "/tmp/mural-save-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path root = pattern;
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("MURAL_DRIVE_C", root.c_str(), 1);

  // A first save makes the file with all fifteen keys.
  Settings = {};
  Settings.GFileDir = "C:\\pics";
  Settings.GFile = "a.bmp";
  Settings.FileType = "Bitmap";
  Settings.PwdEnabled = "0";
  if (!SaveSettings()) return 1;

  int status = 0;
  if (one) {
    LoadSettings();
    ChangeFiveKeys(1);
    access("/MURAL-SAVE-BEGIN", F_OK);
    const bool saved = bool(SaveSettings());
    access("/MURAL-SAVE-END", F_OK);
    status = saved ? 0 : 1;
  } else {
    std::vector<double> ms;
    for (int round = 0; round < runs; ++round) {
      LoadSettings();
      ChangeFiveKeys(round);
      const auto start = std::chrono::steady_clock::now();
      if (!SaveSettings()) status = 1;
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("a save of five changed keys: median %.2f ms, fastest %.2f ms, slowest %.2f ms (%d saves)\n",
                ms[ms.size() / 2], ms.front(), ms.back(), runs);
  }
  std::filesystem::remove_all(root);
  return status;
}
