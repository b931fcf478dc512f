// MURAL as a hack, measured on the real executable under a private Xvfb
// (1920x1080) with the end-to-end harness, in a window of the bench's own
// that stands for the host saver's:
//   - process start to the picture in the window (full screen, and in a
//     200x150 preview, where it is scaled down);
//   - SIGTERM, as the host sends it, to the process's end; the hosts wait
//     for it before they go on (xfce4-screensaver blocks in waitpid). Also
//     while a long sound plays, which holds the window's thread.
//
//   hack_bench [RUNS]
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

#include "bench/measure.h"
#include "e2e.h"

namespace {

using mural::bench::Ms;
using mural::bench::Median;
using namespace std::chrono_literals;
using e2e::Clock;
using e2e::Rgb;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr Rgb kHostBlue{0, 0, 90};

Rgb Pattern(int x, int y) { return Rgb{std::uint8_t(x % 251), std::uint8_t(y % 241), 77}; }

// The window shows the picture when none of its own colour is left.
double UntilCovered(const e2e::Display& display, const e2e::HostWindow& host, Clock::time_point start) {
  while (Clock::now() - start < 20s) {
    if (display.countPixels(kHostBlue, host.geometry()) == 0 &&
        display.pixel(kWidth / 2, kHeight / 2) != e2e::kBlack)
      return Ms(Clock::now() - start);
    std::this_thread::sleep_for(1ms);
  }
  return -1;
}

double SigtermToExit(e2e::Process& process) {
  const auto start = Clock::now();
  process.signal(SIGTERM);
  while (!process.exitStatus()) {
    if (Clock::now() - start > 10s) return -1;
    std::this_thread::sleep_for(1ms);
  }
  return Ms(Clock::now() - start);
}

struct Figures {
  std::vector<double> start, exit;
  void print(const char* what) const {
    std::printf("%s (median of %zu)\n", what, start.size());
    std::printf("  start to picture   %7.1f ms\n", Median(start));
    std::printf("  SIGTERM to exit    %7.1f ms  (target < 100)   max %.1f ms\n", Median(exit),
                *std::max_element(exit.begin(), exit.end()));
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  e2e::Display display(kWidth, kHeight);
  e2e::StandIn standIn(display);
  e2e::Sandbox sandbox;
  sandbox.writeBmp("pics/hd.bmp", kWidth, kHeight, Pattern);
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"GFile", "hd.bmp"},
                         {"FileType", "Bitmap"},
                         {"ShowAll", "False"}});

  Figures full, preview;
  for (int i = 0; i < runs; ++i) {
    for (auto [figures, area] : {std::pair{&full, e2e::Rect{0, 0, kWidth, kHeight}},
                                 std::pair{&preview, e2e::Rect{860, 465, 200, 150}}}) {
      e2e::HostWindow host(display, area, kHostBlue);
      e2e::ProcessOptions options;
      options.args = {"-window-id", std::to_string(host.window())};
      options.environment = sandbox.environment(display);
      options.workingDir = sandbox.driveC();
      const auto t0 = Clock::now();
      e2e::Process mural(options);
      figures->start.push_back(UntilCovered(display, host, t0));
      std::this_thread::sleep_for(300ms);
      figures->exit.push_back(SigtermToExit(mural));
    }
  }
  full.print("full screen, 1920x1080 picture");
  preview.print("200x150 preview, the same picture scaled down");

  // A 30-second sound with the picture: the window's thread waits in it.
  e2e::WriteFile(sandbox.makeDir("sounds") / "long.wav", e2e::SilentWaveBytes(30));
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"GFile", "hd.bmp"},
                         {"UseSound", "True"},
                         {"SoundPath", sandbox.winPath(sandbox.driveC() / "sounds")},
                         {"SoundName", "long.wav"}});
  std::vector<double> duringSound;
  for (int i = 0; i < runs; ++i) {
    e2e::HostWindow host(display, {0, 0, kWidth, kHeight}, kHostBlue);
    e2e::ProcessOptions options;
    options.args = {"-window-id", std::to_string(host.window())};
    options.environment = sandbox.environment(display);
    options.workingDir = sandbox.driveC();
    e2e::Process mural(options);
    std::this_thread::sleep_for(1500ms);  // loaded, the sound playing
    duringSound.push_back(SigtermToExit(mural));
  }
  std::printf("while a 30 s sound plays (median of %d)\n", runs);
  std::printf("  SIGTERM to exit    %7.1f ms  (target < 100)   max %.1f ms\n", Median(duringSound),
              *std::max_element(duringSound.begin(), duringSound.end()));
  return 0;
}
