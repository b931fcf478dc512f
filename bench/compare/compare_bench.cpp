// The saver side by side with the picture viewers a Linux user would pick
// instead (feh, nsxiv) and with the strip floor (strip_floor.cpp), and the
// metafile converter side by side with libwmf's wmf2gd, all in one run under
// one private Xvfb (1920x1080, or COMPARE_SCREEN), medians of RUNS:
//   - process start to the picture's pixels on the screen, 1080p and 4K
//     bitmaps (24 bits, shown 1:1 in the middle of a black screen);
//   - peak memory (VmHWM) showing a 1080p, a 4K and an 8K bitmap;
//   - a key press (sent through XTEST) to the picture gone from the screen
//     and to the process ended;
//   - the setup dialog on a directory of 100,000 files: start to open, and
//     Cancel and OK to its window gone and its process ended;
//   - all-files mode against feh's slide show as fast as each can go, over
//     50 1080p bitmaps: pictures opened per second and memory over time;
//   - metafiles as a whole process that writes a PNG: mural-render against
//     wmf2gd, on the sample metafiles and on 1,000 to 100,000 mixed records.
// The viewers take turns within each run, so that a slow spell of the
// machine costs each alike.
//
//   compare_bench RUNS MURAL FEH NSXIV WORKDIR [RENDER WMF2GD SAMPLE.wmf...]
// COMPARE_MURAL_B=PATH: a second build of mural measured beside the first on
// the single pictures and the setup dialog, each run right after it, for a
// change's before and after.
#include <sys/inotify.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "bench/measure.h"
#include "e2e.h"
#include "tests/support/mixed_metafile.h"

// After the harness: Xlib's macros clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using mural::bench::Ms;
using mural::bench::Median;
using mural::bench::StatusKb;
using namespace std::chrono_literals;
using e2e::Clock;
using e2e::Rgb;
namespace fs = std::filesystem;

// The screen: 1920x1080, or COMPARE_SCREEN=WIDTHxHEIGHT (run.sh measures
// at 1920x1080 and at 3840x2160).
int ScreenSide(int which) {
  int w = 1920, h = 1080;
  if (const char* size = std::getenv("COMPARE_SCREEN")) std::sscanf(size, "%dx%d", &w, &h);
  return which == 0 ? w : h;
}
const int kWidth = ScreenSide(0), kHeight = ScreenSide(1);
constexpr std::uint8_t kBlue = 77;

// Every pixel has the same blue, so a viewer that scaled the picture would
// still be seen showing it; red and green tell whether it is shown 1:1.
Rgb Pattern(int x, int y) { return Rgb{std::uint8_t(x % 251), std::uint8_t(y % 241), kBlue}; }

struct Size {
  const char* label;
  int width, height;
  std::string file;
};

// A program that shows one picture, or a directory of them as a slide show.
struct Viewer {
  std::string name;
  fs::path exe;
  std::function<std::vector<std::string>(const fs::path& file)> single;
  std::function<std::vector<std::string>(const fs::path& dir)> slideShow;  // empty: none
};

class Bench {
 public:
  explicit Bench(fs::path mural) : display_(kWidth, kHeight), mural_(std::move(mural)) {
    pics_ = sandbox_.makeDir("pics");
  }

  e2e::Sandbox& sandbox() { return sandbox_; }
  const e2e::Display& display() const { return display_; }
  const fs::path& mural() const { return mural_; }
  const fs::path& pics() const { return pics_; }

  // The saver shows pics/<file>, protection off; `more` overrides settings.
  // `exe`: another build of the saver than the one measured.
  std::unique_ptr<e2e::Process> StartMural(const std::string& file, const e2e::KeyValues& more = {},
                                           const fs::path& exe = {}) {
    e2e::KeyValues keys = {{"GFileDir", sandbox_.winPath(pics_)}, {"GFile", file}, {"FileType", "Bitmap"},
                           {"ShowAll", "False"}, {"PwdEnabled", "0"}, {"UseSound", "False"},
                           {"UseOverlay", "False"}};
    for (const auto& [key, value] : more) {
      const auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& kv) { return kv.first == key; });
      if (it != keys.end()) it->second = value;
      else keys.emplace_back(key, value);
    }
    sandbox_.writeSettings(keys);
    return Start(exe.empty() ? mural_ : exe, {"/S"});
  }

  std::unique_ptr<e2e::Process> Start(const fs::path& exe, std::vector<std::string> args) {
    e2e::ProcessOptions options;
    options.executable = exe;
    options.args = std::move(args);
    options.environment = sandbox_.environment(display_);
    options.workingDir = sandbox_.driveC();
    options.outputFile = sandbox_.root() / (exe.filename().string() + ".out");
    return std::make_unique<e2e::Process>(options);
  }

  // True once a w x h picture (the screen's size when not given) shows at
  // the middle and towards two opposite corners of what of it the screen
  // holds (not at them: with no window manager nsxiv places its window a
  // little off the screen's corner).
  bool Shown(int w = 0, int h = 0) const {
    const int left = std::max(0, kWidth / 2 - (w ? w : kWidth) / 2), top = std::max(0, kHeight / 2 - (h ? h : kHeight) / 2);
    for (auto [x, y] : {std::pair{kWidth / 2, kHeight / 2}, {left + 40, top + 60}, {kWidth - left - 40, kHeight - top - 40}})
      if (display_.pixel(x, y).b != kBlue) return false;
    return true;
  }
  // True when the middle of the screen shows the middle of a w x h picture 1:1.
  bool OneToOne(int w, int h) const {
    const int left = kWidth / 2 - w / 2, top = kHeight / 2 - h / 2;
    for (int dx : {0, 1, 37})
      if (display_.pixel(kWidth / 2 + dx, kHeight / 2) != Pattern(kWidth / 2 + dx - left, kHeight / 2 - top))
        return false;
    return true;
  }
  // Milliseconds from `start` until the picture shows; -1 after 30 s.
  double UntilShown(Clock::time_point start, int w = 0, int h = 0) const {
    while (Clock::now() - start < 30s) {
      if (Shown(w, h)) return Ms(Clock::now() - start);
      std::this_thread::sleep_for(500us);
    }
    return -1;
  }
  // Milliseconds from a key press, sent as the keyboard would, to the
  // picture gone from the screen's middle and to the process's end.
  // (Starting xdotool would take longer than most exits.)
  std::pair<double, double> KeyToExit(e2e::Process& process) const {
    const auto start = Clock::now();
    PressKeys({XK_q});
    double gone = -1;
    while (!process.exitStatus() || gone < 0) {
      if (Clock::now() - start > 10s) return {-1, -1};
      if (gone < 0 && display_.pixel(kWidth / 2, kHeight / 2).b != kBlue) gone = Ms(Clock::now() - start);
      std::this_thread::sleep_for(200us);
    }
    return {gone, Ms(Clock::now() - start)};
  }
  // Presses and releases each key in turn, through XTEST.
  void PressKeys(const std::vector<KeySym>& keys) const {
    ::Display* x = display_.connection();
    for (KeySym key : keys) {
      const KeyCode code = XKeysymToKeycode(x, key);
      XTestFakeKeyEvent(x, code, True, 0);
      XTestFakeKeyEvent(x, code, False, 0);
    }
    XFlush(x);
  }
  // The process's top-level window, once mapped (not the toolkit's 1x1 ones).
  std::optional<e2e::WindowInfo> WindowOf(const e2e::Process& p) const {
    for (const e2e::WindowInfo& w : display_.windows())
      if (w.pid == p.pid() && w.geometry.width > 10 && w.geometry.height > 10) return w;
    return std::nullopt;
  }
  void End(e2e::Process& p) const {
    display_.key("q");
    if (!p.waitForExit(5s)) p.signal(SIGKILL);
  }
  // Between runs: the screen black again, nothing left over.
  void Settle() const {
    e2e::WaitUntil([&] { return display_.pixel(kWidth / 2, kHeight / 2) == e2e::kBlack; }, 2s);
    std::this_thread::sleep_for(150ms);
  }

 private:
  e2e::Display display_;
  e2e::Sandbox sandbox_;
  fs::path mural_;
  fs::path pics_;
};

struct Figures {
  std::map<std::string, std::vector<double>> start, peakMb, exitMs, goneMs;  // by viewer
  std::map<std::string, bool> scaled;
};

void MeasurePictures(Bench& bench, const std::vector<Viewer>& viewers, const std::vector<Size>& sizes, int runs,
                     std::map<std::string, Figures>& bySize) {
  for (const Size& size : sizes) {
    Figures& f = bySize[size.label];
    // Run -1 of each size only warms up (the file just written, the caches)
    // and counts for nothing: the first size measured paid for it alone.
    for (int run = -1; run < runs; ++run) {
      for (const Viewer& v : viewers) {
        const auto t0 = Clock::now();
        std::unique_ptr<e2e::Process> p =
            v.name.starts_with("MURAL") ? bench.StartMural(size.file, {}, v.exe)
                                        : bench.Start(v.exe, v.single(bench.pics() / size.file));
        const double shown = bench.UntilShown(t0, size.width, size.height);
        if (shown < 0) {
          std::fprintf(stderr, "%s never showed %s: %s\n", v.name.c_str(), size.file.c_str(), p->output().c_str());
          bench.display().screenshot(v.name + "-" + size.label + ".ppm");
          p->signal(SIGKILL);
          continue;
        }
        const bool counts = run >= 0;
        if (counts) f.start[v.name].push_back(shown);
        if (!bench.OneToOne(size.width, size.height)) f.scaled[v.name] = true;
        // Past the saver's first pointer parks; the peak is reached by now.
        std::this_thread::sleep_for(700ms);
        if (counts) f.peakMb[v.name].push_back(StatusKb(p->pid(), "VmHWM") / 1024.0);
        const auto [goneMs, exitMs] = bench.KeyToExit(*p);
        if (exitMs >= 0 && counts) {
          f.exitMs[v.name].push_back(exitMs);
          f.goneMs[v.name].push_back(goneMs);
        } else if (exitMs < 0) {
          p->signal(SIGKILL);
        }
        bench.Settle();
      }
    }
  }
}

// Pictures a slide show opens per second: inotify counts the openings of the
// directory's files, a file opened again before the next counts once.
struct SlideShow {
  double perSecond = 0;
  double minMb = 0, maxMb = 0;
};

SlideShow MeasureSlideShow(Bench& bench, std::unique_ptr<e2e::Process> process, const fs::path& dir,
                           int seconds) {
  SlideShow result;
  bench.UntilShown(Clock::now());
  std::this_thread::sleep_for(1s);
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  inotify_add_watch(fd, dir.c_str(), IN_OPEN);
  std::string last;
  long pictures = 0;
  std::vector<long> rss;
  const auto t0 = Clock::now();
  auto nextSample = t0 + 1s;
  while (Clock::now() - t0 < std::chrono::seconds(seconds)) {
    alignas(inotify_event) char buf[8192];
    const ssize_t n = read(fd, buf, sizeof buf);
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      const std::string name = e->len ? e->name : "";
      if (!name.empty() && name != last) ++pictures;
      last = name;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
    if (Clock::now() >= nextSample) {
      rss.push_back(StatusKb(process->pid(), "VmRSS"));
      nextSample += 1s;
    }
    std::this_thread::sleep_for(1ms);
  }
  close(fd);
  result.perSecond = pictures / (Ms(Clock::now() - t0) / 1000);
  if (!rss.empty()) {
    result.minMb = *std::min_element(rss.begin(), rss.end()) / 1024.0;
    result.maxMb = *std::max_element(rss.begin(), rss.end()) / 1024.0;
  }
  bench.End(*process);
  bench.Settle();
  return result;
}

// The setup dialog on a directory of many files: start to the dialog on
// the screen and painted; Cancel (Enter) and OK (Tab x4, Enter) to its
// window gone and to its process ended. Each build of mural takes its turn
// in every run.
struct SetupTimes {
  std::vector<double> open, cancelGone, cancelEnded, okGone, okEnded;
};

void MeasureSetup(Bench& bench, const fs::path& dir, int runs, const std::vector<Viewer>& builds,
                  std::map<std::string, SetupTimes>& times) {
  for (int run = -1; run < runs; ++run) {
    for (const Viewer& build : builds) {
      SetupTimes& t = times[build.name];
      for (const bool ok : {false, true}) {
        bench.sandbox().writeSettings({{"GFileDir", bench.sandbox().winPath(dir)}, {"GFile", "f1.bmp"},
                                       {"FileType", "Bitmap"}, {"ShowAll", "False"}, {"PwdEnabled", "0"}});
        const auto t0 = Clock::now();
        std::unique_ptr<e2e::Process> p = bench.Start(build.exe, {"/C"});
        std::optional<e2e::WindowInfo> dialog;
        // Painted: the dialog's grey shows by its corner (the root is black).
        const bool shown = e2e::WaitUntil([&] {
          dialog = bench.WindowOf(*p);
          return dialog && bench.display().pixel(dialog->geometry.x + 3, dialog->geometry.y + 3) != e2e::kBlack;
        }, 30s);
        const double open = Ms(Clock::now() - t0);
        if (!shown) {
          std::fprintf(stderr, "the setup dialog never showed: %s\n", p->output().c_str());
          p->signal(SIGKILL);
          continue;
        }
        bench.display().xdotool({"windowfocus", "--sync", std::to_string(dialog->id)});
        std::this_thread::sleep_for(300ms);
        const auto k0 = Clock::now();
        if (ok) bench.PressKeys({XK_Tab, XK_Tab, XK_Tab, XK_Tab, XK_Return});
        else bench.PressKeys({XK_Return});  // the focus starts on Cancel
        double gone = -1;
        while (!p->exitStatus() && Clock::now() - k0 < 10s) {
          if (gone < 0 && !bench.WindowOf(*p)) gone = Ms(Clock::now() - k0);
          std::this_thread::sleep_for(200us);
        }
        const double ended = Ms(Clock::now() - k0);
        if (gone < 0) gone = ended;
        if (!p->exitStatus()) p->signal(SIGKILL);
        if (run < 0) continue;
        t.open.push_back(open);
        (ok ? t.okGone : t.cancelGone).push_back(gone);
        (ok ? t.okEnded : t.cancelEnded).push_back(ended);
      }
    }
  }
}

// A whole process run to its end: wall and processor time (user + system).
struct Run {
  double wallMs = -1, cpuMs = -1;
  bool ok = false;
};

Run RunToEnd(const std::vector<std::string>& argv) {
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  Run r;
  r.wallMs = Ms(Clock::now() - t0);
  r.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// The width and height of a PNG file; 0x0 when it is none.
std::pair<int, int> PngSize(const fs::path& file) {
  const std::optional<std::string> bytes = e2e::ReadFile(file);
  if (!bytes || bytes->size() < 24 || bytes->compare(1, 3, "PNG") != 0) return {0, 0};
  const auto be = [&](int at) {
    return int(std::uint8_t((*bytes)[at])) << 24 | int(std::uint8_t((*bytes)[at + 1])) << 16 |
           int(std::uint8_t((*bytes)[at + 2])) << 8 | int(std::uint8_t((*bytes)[at + 3]));
  };
  return {be(16), be(20)};
}

struct MetafileRow {
  std::string label;
  double mural = -1, muralCpu = -1, wmf2gd = -1;
  int width = 0, height = 0;
};

MetafileRow MeasureMetafile(const std::string& label, const fs::path& file, const fs::path& render,
                            const fs::path& wmf2gd, const fs::path& work, int runs) {
  MetafileRow row;
  row.label = label;
  const fs::path png = work / "out.png";
  // A first run of each, not counted, warms the caches and tells the
  // converter's picture size, which wmf2gd is given too.
  if (!RunToEnd({render.string(), file.string(), png.string()}).ok) return row;
  std::tie(row.width, row.height) = PngSize(png);
  const std::vector<std::string> other = {wmf2gd.string(), "--maxwidth=" + std::to_string(row.width),
                                          "--maxheight=" + std::to_string(row.height), "--maxsize", "-o",
                                          png.string(), file.string()};
  RunToEnd(other);
  // The two take turns, so that a slow spell of the machine costs both alike.
  std::vector<double> wall, cpu, theirs;
  for (int i = 0; i < runs; ++i) {
    const Run r = RunToEnd({render.string(), file.string(), png.string()});
    if (!r.ok) return row;
    wall.push_back(r.wallMs);
    cpu.push_back(r.cpuMs);
    if (const Run w = RunToEnd(other); w.wallMs >= 0) theirs.push_back(w.wallMs);
  }
  row.mural = Median(wall);
  row.muralCpu = Median(cpu);
  row.wmf2gd = Median(theirs);
  return row;
}

std::string Cell(const std::vector<double>& v, const char* unit, int decimals = 1) {
  if (v.empty()) return "n/a";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f %s", decimals, Median(v), unit);
  return buf;
}

// One viewer's figures of a measure; none when it has none.
using ByViewer = std::map<std::string, std::vector<double>>;
std::vector<double> Of(const ByViewer& m, const char* viewer) {
  const auto it = m.find(viewer);
  return it == m.end() ? std::vector<double>{} : it->second;
}

std::string Ratio(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty() || b.empty() || Median(b) <= 0) return "n/a";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2fx", Median(a) / Median(b));
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: compare_bench RUNS MURAL FEH NSXIV WORKDIR [RENDER WMF2GD SAMPLE.wmf...]\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  const fs::path work = argv[5];
  Bench bench(argv[2]);
  bench.display().mouseMove(kWidth - 1, kHeight - 1);

  std::vector<Viewer> viewers = {
      {"MURAL", argv[2], nullptr, nullptr},
      {"feh", argv[3],
       [](const fs::path& f) -> std::vector<std::string> {
         return {"--fullscreen", "--zoom", "100", "--image-bg", "black", "--hide-pointer", f.string()};
       },
       [](const fs::path& d) -> std::vector<std::string> {
         return {"--fullscreen", "--zoom", "100", "--image-bg", "black", "--hide-pointer",
                 "--slideshow-delay", "0.001", d.string()};
       }},
      {"nsxiv", argv[4],
       [](const fs::path& f) -> std::vector<std::string> {
         // Full screen needs a window manager; a window the screen's size is the same.
         return {"-g", std::to_string(kWidth) + "x" + std::to_string(kHeight) + "+0+0", "-b", "-z", "100",
                 f.string()};
       },
       nullptr},
      // The least a program can do: plain Xlib, the file put strip by strip as it is read.
      {"floor", STRIP_FLOOR_EXE, [](const fs::path& f) -> std::vector<std::string> { return {f.string()}; },
       nullptr},
  };

  const char* muralB = std::getenv("COMPARE_MURAL_B");
  if (muralB != nullptr) viewers.insert(viewers.begin() + 1, Viewer{"MURAL B", muralB, nullptr, nullptr});

  std::fprintf(stderr, "writing pictures\n");
  std::vector<Size> sizes = {{"1080p", 1920, 1080, "hd.bmp"}, {"4K", 3840, 2160, "uhd.bmp"},
                             {"8K", 7680, 4320, "8k.bmp"}};
  // COMPARE_PICTURES_ONLY=1: the start, memory and exit figures alone, for a
  // quick look while working on them; COMPARE_SETUP_ONLY=1: the setup dialog's.
  const bool setupOnly = std::getenv("COMPARE_SETUP_ONLY") != nullptr;
  if (!setupOnly) {
    for (const Size& s : sizes) bench.sandbox().writeBmp("pics/" + s.file, s.width, s.height, Pattern);
    ::sync();  // their writing out is over before any run
  }
  const bool picturesOnly = setupOnly || std::getenv("COMPARE_PICTURES_ONLY") != nullptr;
  std::map<std::string, Figures> bySize;
  if (!setupOnly) {
    std::fprintf(stderr, "pictures, %d runs\n", runs);
    MeasurePictures(bench, viewers, sizes, runs, bySize);
  }

  std::map<std::string, SetupTimes> setup;
  if (!picturesOnly || setupOnly) {
    std::fprintf(stderr, "setup dialog on a directory of 100,000 files\n");
    const fs::path many = bench.sandbox().makeDir("pics/many");
    for (int i = 0; i < 100000; ++i) {
      const int fd = ::creat((many / ("f" + std::to_string(i) + ".bmp")).c_str(), 0644);
      if (fd >= 0) ::close(fd);
    }
    std::vector<Viewer> builds = {viewers[0]};
    if (muralB != nullptr) builds.push_back(viewers[1]);
    MeasureSetup(bench, many, runs, builds, setup);
  }

  std::vector<double> crowdedStart;
  constexpr int kSlideSeconds = 10;
  SlideShow muralShow, fehShow;
  if (!picturesOnly) {
    // The saver lists its picture directory even for one picture.
    std::fprintf(stderr, "single picture in a directory of 20,000 files\n");
    const fs::path crowded = bench.sandbox().makeDir("pics/crowded");
    fs::copy_file(bench.pics() / "hd.bmp", crowded / "hd.bmp");
    for (int i = 0; i < 20000; ++i) e2e::WriteFile(crowded / ("f" + std::to_string(i) + ".bmp"), "x");
    for (int run = 0; run < runs; ++run) {
      const auto t0 = Clock::now();
      auto p = bench.StartMural("hd.bmp", {{"GFileDir", bench.sandbox().winPath(crowded)}});
      crowdedStart.push_back(bench.UntilShown(t0));
      std::this_thread::sleep_for(300ms);
      bench.End(*p);
      bench.Settle();
    }

    std::fprintf(stderr, "all-files mode\n");
    const std::string hd = e2e::BmpBytes(kWidth, kHeight, Pattern);
    const fs::path all = bench.sandbox().makeDir("pics/all");
    for (int i = 0; i < 50; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "p%02d.bmp", i);
      e2e::WriteFile(all / name, hd);
    }
    muralShow = MeasureSlideShow(
        bench,
        bench.StartMural("", {{"ShowAll", "True"}, {"SwapSpeed", "1"}, {"GFileDir", bench.sandbox().winPath(all)}}),
        all, kSlideSeconds);
    fehShow =
        MeasureSlideShow(bench, bench.Start(viewers[1].exe, viewers[1].slideShow(all)), all, kSlideSeconds);
  }

  std::vector<MetafileRow> metafiles;
  if (argc > 7 && !picturesOnly) {
    std::fprintf(stderr, "metafiles\n");
    const fs::path render = argv[6], wmf2gd = argv[7];
    for (int i = 8; i < argc; ++i)
      metafiles.push_back(MeasureMetafile(fs::path(argv[i]).filename().string(), argv[i], render, wmf2gd, work, runs));
    for (int records : {1000, 5000, 10000, 50000, 100000}) {
      const fs::path file = work / ("mixed" + std::to_string(records) + ".wmf");
      const QByteArray bytes = mural::test::MixedMetafile(records);
      e2e::WriteFile(file, std::string(bytes.constData(), size_t(bytes.size())));
      metafiles.push_back(
          MeasureMetafile(std::to_string(records) + " mixed records", file, render, wmf2gd, work, runs));
    }
  }

  // --- the tables ---
  if (!setup.empty()) {
    std::printf("Setup dialog on 100,000 files, Xvfb %dx%d, medians of %d runs\n\n| |", kWidth, kHeight, runs);
    for (const auto& [name, t] : setup) std::printf(" %s |", name.c_str());
    std::printf("\n|---|%s\n", setup.size() > 1 ? "---|---|" : "---|");
    const auto setupRow = [&](const char* what, std::vector<double> SetupTimes::*figure) {
      std::printf("| %s |", what);
      for (const auto& [name, t] : setup) std::printf(" %s |", Cell(t.*figure, "ms").c_str());
      std::printf("\n");
    };
    setupRow("start to open", &SetupTimes::open);
    setupRow("Cancel to window gone", &SetupTimes::cancelGone);
    setupRow("Cancel to process ended", &SetupTimes::cancelEnded);
    setupRow("OK to window gone", &SetupTimes::okGone);
    setupRow("OK to process ended", &SetupTimes::okEnded);
    std::printf("\n");
  }
  if (setupOnly) return 0;
  std::printf("Xvfb %dx%d, medians of %d runs\n\n", kWidth, kHeight, runs);
  std::printf("| | MURAL | feh | nsxiv | strip floor | MURAL / feh | MURAL / floor |\n"
              "|---|---|---|---|---|---|---|\n");
  const auto row = [&](const std::string& what, const ByViewer& m, const char* unit) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", what.c_str(), Cell(Of(m, "MURAL"), unit).c_str(),
                Cell(Of(m, "feh"), unit).c_str(), Cell(Of(m, "nsxiv"), unit).c_str(),
                Cell(Of(m, "floor"), unit).c_str(), Ratio(Of(m, "MURAL"), Of(m, "feh")).c_str(),
                Ratio(Of(m, "MURAL"), Of(m, "floor")).c_str());
  };
  row("1080p BMP: start to pixels on screen", bySize["1080p"].start, "ms");
  row("1080p: peak memory", bySize["1080p"].peakMb, "MB");
  row("1080p: key to picture gone", bySize["1080p"].goneMs, "ms");
  row("1080p: key to process ended", bySize["1080p"].exitMs, "ms");
  if (!picturesOnly)
    std::printf("| 1080p BMP in a directory of 20,000 files: start to pixels | %s | | | | | |\n",
                Cell(crowdedStart, "ms").c_str());
  row("4K BMP: start to pixels", bySize["4K"].start, "ms");
  row("4K: peak memory", bySize["4K"].peakMb, "MB");
  row("4K: key to picture gone", bySize["4K"].goneMs, "ms");
  row("4K: key to process ended", bySize["4K"].exitMs, "ms");
  row("8K BMP: start to pixels", bySize["8K"].start, "ms");
  row("8K BMP: peak memory", bySize["8K"].peakMb, "MB");
  if (!picturesOnly) {
    std::printf("| all files, 50 x 1080p: pictures per second | %.1f | %.1f | - | - | %.2fx | |\n", muralShow.perSecond,
                fehShow.perSecond, fehShow.perSecond > 0 ? muralShow.perSecond / fehShow.perSecond : 0);
    std::printf("| all files: memory over %d s (min-max) | %.1f-%.1f MB | %.1f-%.1f MB | - | - | | |\n", kSlideSeconds,
                muralShow.minMb, muralShow.maxMb, fehShow.minMb, fehShow.maxMb);
  }
  if (muralB != nullptr) {
    std::printf("\nMURAL B: %s\n\n| | MURAL B | MURAL B / feh | MURAL B / MURAL |\n|---|---|---|---|\n", muralB);
    const auto rowB = [&](const std::string& what, const ByViewer& m, const char* unit) {
      std::printf("| %s | %s | %s | %s |\n", what.c_str(), Cell(Of(m, "MURAL B"), unit).c_str(),
                  Ratio(Of(m, "MURAL B"), Of(m, "feh")).c_str(), Ratio(Of(m, "MURAL B"), Of(m, "MURAL")).c_str());
    };
    rowB("1080p BMP: start to pixels on screen", bySize["1080p"].start, "ms");
    rowB("1080p: peak memory", bySize["1080p"].peakMb, "MB");
    rowB("1080p: key to process ended", bySize["1080p"].exitMs, "ms");
    rowB("4K BMP: start to pixels", bySize["4K"].start, "ms");
    rowB("4K: peak memory", bySize["4K"].peakMb, "MB");
    rowB("8K BMP: start to pixels", bySize["8K"].start, "ms");
    rowB("8K BMP: peak memory", bySize["8K"].peakMb, "MB");
  }
  for (const auto& [label, f] : bySize)
    for (const auto& [name, scaled] : f.scaled)
      if (scaled) std::printf("\nnote: %s did not show the %s picture 1:1\n", name.c_str(), label.c_str());

  if (!metafiles.empty()) {
    std::printf("\nMetafile to PNG, whole process (medians of %d)\n\n", runs);
    std::printf("| metafile | size | mural-render | its CPU | wmf2gd | mural-render / wmf2gd |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const MetafileRow& m : metafiles) {
      if (m.mural < 0) {
        std::printf("| %s | | failed | | | |\n", m.label.c_str());
        continue;
      }
      std::printf("| %s | %dx%d | %.1f ms | %.1f ms | %.1f ms | %.2fx |\n", m.label.c_str(), m.width, m.height,
                  m.mural, m.muralCpu, m.wmf2gd, m.wmf2gd > 0 ? m.mural / m.wmf2gd : 0);
    }
  }
  return 0;
}
