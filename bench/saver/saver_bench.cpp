// The saver's speed and memory, measured on the real executable under a
// private Xvfb (1920x1080), with the end-to-end harness:
//   - process start to the first picture on screen (1920x1080, 24 bits),
//     side by side with the floor, a minimal Qt program showing the same file;
//   - a key press (xdotool) to the process's exit, protection off;
//   - CPU while a still picture is shown for 10 s;
//   - peak memory while a 3840x2160 bitmap is shown;
//   - all-files mode, SwapSpeed 1, over 50 large bitmaps for 20 s: memory,
//     and a key press to the exit;
//   - each hostile picture of the tests' generator, in single-picture mode
//     and in all-files mode at SwapSpeed 1: a key press 1.5 s after the
//     start to the exit.
//
//   saver_bench [RUNS] [hostile]    (hostile: only the hostile pictures)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/measure.h"
#include "e2e.h"
#include "hostile_pictures.h"

namespace {

using mural::bench::Ms;
using mural::bench::Median;
using mural::bench::StatusKb;
using namespace std::chrono_literals;
using e2e::Clock;
using e2e::Rgb;

constexpr int kWidth = 1920, kHeight = 1080;

Rgb Pattern(int x, int y) { return Rgb{std::uint8_t(x % 251), std::uint8_t(y % 241), 77}; }

// A picture of `w` x `h` centred on the screen shows at these three points.
bool PictureShown(const e2e::Display& display, int w, int h) {
  const int left = kWidth / 2 - w / 2, top = kHeight / 2 - h / 2;
  for (auto [x, y] : {std::pair{kWidth / 2, kHeight / 2}, {std::max(0, left) + 3, std::max(0, top) + 5},
                      {std::min(kWidth, left + w) - 4, std::min(kHeight, top + h) - 2}})
    if (display.pixel(x, y) != Pattern(x - left, y - top)) return false;
  return true;
}

// Milliseconds from the call until the picture shows; -1 after 20 s.
double UntilShown(const e2e::Display& display, Clock::time_point start, int w, int h) {
  while (Clock::now() - start < 20s) {
    if (PictureShown(display, w, h)) return Ms(Clock::now() - start);
    std::this_thread::sleep_for(1ms);
  }
  return -1;
}

// Milliseconds from a key press (the call of xdotool) until the process ends.
double KeyToExit(const e2e::Display& display, e2e::Process& process) {
  const auto start = Clock::now();
  display.key("a");
  while (!process.exitStatus()) {
    if (Clock::now() - start > 10s) return -1;
    std::this_thread::sleep_for(1ms);
  }
  return Ms(Clock::now() - start);
}

// User and system CPU time of the process so far, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

class Bench {
 public:
  Bench() : display_(kWidth, kHeight), standIn_(display_) {
    pics_ = sandbox_.makeDir("pics");
    sandbox_.writeBmp("pics/hd.bmp", kWidth, kHeight, Pattern);
    sandbox_.writeBmp("pics/uhd.bmp", 3840, 2160, Pattern);
  }

  std::unique_ptr<e2e::Process> StartSaver(const std::string& file, const e2e::KeyValues& more = {}) {
    e2e::KeyValues keys = {{"GFileDir", sandbox_.winPath(pics_)}, {"GFile", file}, {"FileType", "Bitmap"},
                           {"ShowAll", "False"}, {"PwdEnabled", "0"}};
    // A key given again replaces the default: the program reads the first.
    for (const auto& [key, value] : more) {
      const auto same = std::find_if(keys.begin(), keys.end(), [&](const auto& kv) { return kv.first == key; });
      if (same != keys.end()) {
        same->second = value;
      } else {
        keys.emplace_back(key, value);
      }
    }
    sandbox_.writeSettings(keys);
    return Start(MURAL_EXE, {"/S"});
  }
  std::unique_ptr<e2e::Process> StartFloor(const std::string& file) {
    return Start(FLOOR_EXE, {(pics_ / file).string()});
  }
  void ParkPointer() { display_.mouseMove(kWidth - 1, kHeight - 1); }
  void End(e2e::Process& p) {
    display_.key("a");
    if (!p.waitForExit(5s)) p.signal(SIGKILL);
    std::this_thread::sleep_for(200ms);
  }

  const e2e::Display& display() const { return display_; }
  e2e::Sandbox& sandbox() { return sandbox_; }
  const std::filesystem::path& pics() const { return pics_; }

 private:
  std::unique_ptr<e2e::Process> Start(const std::filesystem::path& exe, std::vector<std::string> args) {
    e2e::ProcessOptions options;
    options.executable = exe;
    options.args = std::move(args);
    options.environment = sandbox_.environment(display_);
    options.workingDir = sandbox_.driveC();
    return std::make_unique<e2e::Process>(options);
  }

  e2e::Display display_;
  e2e::StandIn standIn_;
  e2e::Sandbox sandbox_;
  std::filesystem::path pics_;
};

// Each hostile picture, in single-picture and in all-files mode at
// SwapSpeed 1: a key 1.5 s after the start, to the exit.
void HostilePictures(Bench& bench, int runs) {
  const e2e::Display& display = bench.display();
  std::printf("hostile pictures, key press 1.5 s after the start to exit (median and max of %d)\n",
              std::min(runs, 5));
  bench.sandbox().makeDir("pics/hostile");
  for (const mural::test::HostilePicture& p : mural::test::HostilePictures()) {
    const std::string file = p.name + (p.metafile ? ".wmf" : ".bmp");
    e2e::WriteFile(bench.pics() / "hostile" / file, p.bytes.toStdString());
    for (const bool allFiles : {false, true}) {
      std::vector<double> exits;
      bool noticeFirst = false;
      for (int i = 0; i < std::min(runs, 5); ++i) {
        auto saver = bench.StartSaver(file, {{"ShowAll", allFiles ? "True" : "False"}, {"SwapSpeed", "1"},
                                             {"FileType", p.metafile ? "Metafile" : "Bitmap"},
                                             {"GFileDir", bench.sandbox().winPath(bench.pics() / "hostile")}});
        std::this_thread::sleep_for(1500ms);
        // A refused single picture has its notice up, which keys do not end:
        // the key comes when it has gone.
        const e2e::Rgb panel{224, 224, 224};
        if (!allFiles && display.countPixels(panel) > 1000) {
          noticeFirst = true;
          for (auto t0 = Clock::now(); display.countPixels(panel) > 0 && Clock::now() - t0 < 5s;)
            std::this_thread::sleep_for(10ms);
        }
        exits.push_back(KeyToExit(display, *saver));
        if (!saver->exitStatus()) saver->signal(SIGKILL);
        std::this_thread::sleep_for(200ms);
      }
      std::printf("  %-28s %-10s %7.1f ms  max %7.1f ms%s  (target < 100)\n", p.name.c_str(),
                  allFiles ? "all files" : "single", Median(exits), *std::max_element(exits.begin(), exits.end()),
                  noticeFirst ? "  (after the notice)" : "");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  Bench bench;
  const e2e::Display& display = bench.display();
  bench.ParkPointer();
  if (argc > 2 && std::string(argv[2]) == "hostile") {  // that part alone
    HostilePictures(bench, runs);
    return 0;
  }

  // --- start to first picture, the saver and the floor taking turns ---
  std::vector<double> saverStart, floorStart, saverExit, floorExit;
  for (int i = 0; i < runs; ++i) {
    {
      const auto t0 = Clock::now();
      auto floor = bench.StartFloor("hd.bmp");
      floorStart.push_back(UntilShown(display, t0, kWidth, kHeight));
      std::this_thread::sleep_for(300ms);
      floorExit.push_back(KeyToExit(display, *floor));
      std::this_thread::sleep_for(200ms);
    }
    {
      const auto t0 = Clock::now();
      auto saver = bench.StartSaver("hd.bmp");
      saverStart.push_back(UntilShown(display, t0, kWidth, kHeight));
      // Past the pointer timer's first parks and any grace second.
      std::this_thread::sleep_for(1500ms);
      saverExit.push_back(KeyToExit(display, *saver));
      std::this_thread::sleep_for(200ms);
    }
  }
  const double saverMedian = Median(saverStart), floorMedian = Median(floorStart);
  std::printf("start to first picture, 1920x1080 24-bit (median of %d)\n", runs);
  std::printf("  mural   %7.1f ms\n  floor   %7.1f ms\n  ratio   %7.2f  (target <= 1.30)\n", saverMedian,
              floorMedian, floorMedian > 0 ? saverMedian / floorMedian : 0);
  std::printf("key press (xdotool started) to exit, protection off (median of %d)\n", runs);
  std::printf("  mural   %7.1f ms  (target < 50)   max %.1f ms\n  floor   %7.1f ms\n", Median(saverExit),
              *std::max_element(saverExit.begin(), saverExit.end()), Median(floorExit));

  // --- CPU while a still picture is up ---
  {
    auto saver = bench.StartSaver("hd.bmp");
    UntilShown(display, Clock::now(), kWidth, kHeight);
    std::this_thread::sleep_for(2s);
    const double before = CpuSeconds(saver->pid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(10s);
    const double used = CpuSeconds(saver->pid()) - before;
    const double seconds = Ms(Clock::now() - t0) / 1000;
    std::printf("CPU while a still picture is shown for 10 s\n  %.3f %% of one core  (target < 0.5 %%)\n",
                100 * used / seconds);
    bench.End(*saver);
  }

  // --- peak memory with a 3840x2160 bitmap ---
  {
    const double decodedMb = 3840.0 * 2160 * 4 / (1024 * 1024);
    auto saver = bench.StartSaver("uhd.bmp");
    UntilShown(display, Clock::now(), 3840, 2160);
    std::this_thread::sleep_for(2s);
    const long saverKb = StatusKb(saver->pid(), "VmHWM");
    bench.End(*saver);
    auto floor = bench.StartFloor("uhd.bmp");
    UntilShown(display, Clock::now(), 3840, 2160);
    std::this_thread::sleep_for(2s);
    const long floorKb = StatusKb(floor->pid(), "VmHWM");
    bench.End(*floor);
    std::printf("peak memory (VmHWM) showing 3840x2160 (decoded %.1f MB)\n", decodedMb);
    std::printf("  mural   %7.1f MB  (target < %.1f MB)\n  floor   %7.1f MB\n", saverKb / 1024.0,
                decodedMb + 60, floorKb / 1024.0);
  }

  // --- all-files mode, SwapSpeed 1, 50 large bitmaps, 20 s ---
  {
    const std::string bytes = e2e::BmpBytes(kWidth, kHeight, Pattern);
    bench.sandbox().makeDir("pics/all");
    for (int i = 0; i < 50; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "all/p%02d.bmp", i);
      e2e::WriteFile(bench.pics() / name, bytes);
    }
    auto saver = bench.StartSaver("", {{"ShowAll", "True"}, {"SwapSpeed", "1"},
                                       {"GFileDir", bench.sandbox().winPath(bench.pics() / "all")}});
    UntilShown(display, Clock::now(), kWidth, kHeight);
    std::vector<long> rss;
    for (int s = 0; s < 20; ++s) {
      std::this_thread::sleep_for(1s);
      rss.push_back(StatusKb(saver->pid(), "VmRSS"));
    }
    const double exitMs = KeyToExit(display, *saver);
    std::printf("all-files, SwapSpeed 1, 50 bitmaps 1920x1080, 20 s\n  VmRSS MB by second:");
    for (long kb : rss) std::printf(" %.0f", kb / 1024.0);
    const long lo = *std::min_element(rss.begin() + 2, rss.end()), hi = *std::max_element(rss.begin() + 2, rss.end());
    std::printf("\n  from 3 s on: min %.1f MB, max %.1f MB\n  key press to exit %.1f ms  (target < 100)\n",
                lo / 1024.0, hi / 1024.0, exitMs);
    if (!saver->exitStatus()) saver->signal(SIGKILL);
  }

  HostilePictures(bench, runs);
  return 0;
}
