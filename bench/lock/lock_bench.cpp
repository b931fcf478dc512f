// The screen lock's speed, measured on the real executable (the guard and
// its two children) under a private Xvfb with the end-to-end harness,
// protection on, a stored verifier:
//   - start to the screen covered and the keyboard held (the guard alone);
//   - a key at the saver (the call of xdotool) to the prompt on screen;
//   - Return after the right password to the desktop back (the stand-in's
//     grey at the middle of the screen), and to the end of every process;
//   - the prompt child killed at the prompt to the prompt on screen again;
//   - the prompt child hung at the prompt (stopped again and again, so that
//     waking it does not help) to a new prompt on screen.
//
//   lock_bench [RUNS]
#include "bench/measure.h"
#include "platform/password_hash.h"
#include "tests/support/e2e.h"

#include <signal.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using mural::bench::Ms;
using mural::bench::Median;
using namespace std::chrono_literals;
using e2e::Clock;

constexpr e2e::Rgb kGreen{0, 200, 0};   // the saver's picture
constexpr e2e::Rgb kPromptRed{255, 0, 0};  // the prompt's message label

// Milliseconds from `start` until `done`, polled every millisecond; -1
// after 10 s.
double Until(Clock::time_point start, const std::function<bool()>& done) {
  while (!done()) {
    if (Clock::now() - start > 10s) return -1;
    std::this_thread::sleep_for(1ms);
  }
  return Ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  e2e::Display display(1920, 1080);
  e2e::StandIn standIn(display);
  e2e::Sandbox sandbox;
  sandbox.writeBmp("pics/green.bmp", 64, 64, kGreen);
  const std::string password = "Open Sesame";
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"GFile", "green.bmp"},
                         {"FileType", "Bitmap"},
                         {"PwdEnabled", "-1"},
                         {"PwdCurrent", platform::MakePasswordVerifier(password)}});
  const int cx = display.width() / 2, cy = display.height() / 2;
  // The prompt is centred: its red message label shows in the middle.
  const e2e::Rect middle{cx - 200, cy - 100, 400, 200};
  auto promptShown = [&] { return display.countPixels(kPromptRed, middle) > 1000; };
  auto saverShown = [&] { return display.countPixels(kGreen) == 64 * 64; };

  std::vector<double> covered, keyToPrompt, passwordToDesktop, passwordToExit, restart, hung;
  for (int run = 0; run < runs; ++run) {
    standIn.focus();
    e2e::ProcessOptions options;
    options.args = {"/S"};
    options.environment = sandbox.environment(display);
    options.workingDir = sandbox.driveC();
    const auto start = Clock::now();
    e2e::Process mural(options);
    covered.push_back(Until(start, [&] { return display.pixel(cx, cy) == e2e::kBlack && !display.canGrabKeyboard(); }));
    if (!e2e::WaitUntil(saverShown, 10s)) {
      std::fprintf(stderr, "lock_bench: no saver\n");
      return 1;
    }
    std::this_thread::sleep_for(300ms);
    auto t = Clock::now();
    display.key("a");
    keyToPrompt.push_back(Until(t, promptShown));

    auto prompt = [&] { return e2e::LockChildOf(mural.pid(), e2e::LockChild::Prompt); };
    const pid_t child = prompt();
    t = Clock::now();
    kill(child, SIGKILL);
    restart.push_back(Until(t, [&] { return prompt() != child && prompt() != 0 && promptShown(); }));

    std::this_thread::sleep_for(300ms);
    const pid_t stuck = prompt();
    t = Clock::now();
    hung.push_back(Until(t, [&] {
      kill(stuck, SIGSTOP);
      return prompt() != stuck && prompt() != 0 && promptShown();
    }));

    std::this_thread::sleep_for(200ms);
    display.type(password);
    t = Clock::now();
    display.key("Return");
    passwordToDesktop.push_back(Until(t, [&] { return display.pixel(cx, cy) == e2e::kStandInGrey; }));
    passwordToExit.push_back(mural.waitForExit(10s) ? Ms(Clock::now() - t) : -1);
    std::this_thread::sleep_for(200ms);
  }
  // What the right password costs by itself: the check against the verifier.
  const std::string verifier = platform::MakePasswordVerifier(password);
  std::vector<double> check;
  for (int run = 0; run < runs; ++run) {
    const auto t = Clock::now();
    platform::CheckPasswordVerifier(verifier, password);
    check.push_back(Ms(Clock::now() - t));
  }
  // And what a key costs by itself: xdotool, started and done.
  std::vector<double> xdotool;
  for (int run = 0; run < runs; ++run) {
    const auto t = Clock::now();
    display.key("shift");
    xdotool.push_back(Ms(Clock::now() - t));
  }
  std::printf("screen lock, 1920x1080, median of %d runs (ms):\n", runs);
  std::printf("  start to screen covered and keyboard held   %8.1f\n", Median(covered));
  std::printf("  key at the saver to the prompt on screen    %8.1f\n", Median(keyToPrompt));
  std::printf("  child killed to the prompt on screen again  %8.1f\n", Median(restart));
  std::printf("  child hung to a new prompt on screen        %8.1f\n", Median(hung));
  std::printf("  right password (Return) to the desktop      %8.1f\n", Median(passwordToDesktop));
  std::printf("  right password (Return) to every process ended %5.1f\n", Median(passwordToExit));
  std::printf("  of which: one xdotool key                   %8.1f\n", Median(xdotool));
  std::printf("            the password checked (Argon2id)   %8.1f\n", Median(check));
  return 0;
}
