#include "platform/picture/worker.h"

#include "platform/clock.h"
#include "platform/host_file.h"
#include "platform/picture/picture.h"
#include "platform/settings/paths.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct Load {
  std::atomic<bool> done = false;
  // The thread that waits for the load, woken as soon as it is done rather
  // than at its next poll; none yet for a load started ahead of the toolkit.
  std::atomic<QAbstractEventDispatcher*> waiting = nullptr;
  // Written by the worker before `done`.
  QImage image;
  std::optional<FileIdentity> file;  // a load ahead: the file it decoded
};

// A worker is told to stop through its thread's stop token when its load is
// abandoned, and is joined when it goes.
struct Running {
  std::jthread worker;
  std::shared_ptr<Load> load;
};

// Starts `decode` on a worker; nullopt when no thread can be had.
std::optional<Running> Start(std::function<void(Load&, std::stop_token)> decode) {
  auto load = std::make_shared<Load>();
  try {
    std::jthread worker([load, decode = std::move(decode)](std::stop_token stop) {
      // Below the window thread, with the threads it starts for the bands of
      // a metafile: however busy the decoding, the user's key is seen at once.
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), getpriority(PRIO_PROCESS, 0) + 10);
      decode(*load, stop);
      load->done = true;
      if (QAbstractEventDispatcher* waiting = load->waiting; waiting != nullptr && !stop.stop_requested())
        waiting->wakeUp();
    });
    return Running{std::move(worker), std::move(load)};
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

// Workers still running after their load was abandoned, or never taken.
std::mutex abandonedMutex;
std::vector<Running> abandoned;

// Joins the abandoned workers that are done, or all of them.
void JoinFinished(bool all) {
  const std::lock_guard lock(abandonedMutex);
  std::erase_if(abandoned, [all](const Running& r) { return all || r.load->done; });
}

void Abandon(Running running) {
  running.worker.request_stop();
  const std::lock_guard lock(abandonedMutex);
  abandoned.push_back(std::move(running));
}

// A load the user's input gave up may be drawing with the toolkit's fonts.
// A program that ends without the toolkit's tear-down still waits for its
// worker before the toolkit's own data goes: registered now, after that data
// was made, this runs before it is destroyed.
void AbandonWhileToolkitRuns(Running running) {
  static const bool atExit = std::atexit(FinishAbandonedLoads) == 0;
  (void)atExit;
  Abandon(std::move(running));
}

// The load started ahead of the toolkit, until a load takes it or passes it by.
struct Ahead {
  std::string winPath;
  Running running;
};
std::optional<Ahead> ahead;

// Gives up the load ahead, if any is left.
void DropAhead() {
  if (ahead) Abandon(std::move(ahead->running));
  ahead.reset();
}

// The load ahead when it is of `winPath`; any other is given up.
std::optional<Running> TakeAhead(const std::string& winPath) {
  if (!ahead || ahead->winPath != winPath) {
    DropAhead();
    return std::nullopt;
  }
  Running taken = std::move(ahead->running);
  ahead.reset();
  return taken;
}

// Handles events until the load is done, and gives back the load with its
// worker joined; or, when `abandon` says so first, leaves the worker to stop
// on its own and gives back null.
std::shared_ptr<Load> WaitFor(Running running, bool userInput, const std::function<bool()>& abandon) {
  Load& load = *running.load;
  load.waiting = QAbstractEventDispatcher::instance();
  bool gaveUp = false;
  GetClock().WaitForWork([&] { return load.done || (gaveUp = abandon()); }, userInput);
  if (gaveUp) {
    AbandonWhileToolkitRuns(std::move(running));
    return nullptr;
  }
  running.worker.join();
  return std::move(running.load);
}

}  // namespace

void ReadPictureAhead(const std::string& winPath) {
  DropAhead();
  std::optional<Running> running = Start([winPath](Load& load, std::stop_token) {
    if (std::optional<PlainBitmap> bitmap = LoadPlainBitmapFile(winPath)) {
      load.image = std::move(bitmap->image);
      load.file = bitmap->file;
    }
  });
  if (running) ahead = Ahead{winPath, std::move(*running)};
}

std::optional<QImage> LoadPictureFileWhileWaiting(const std::string& winPath, double dpi, const QColor& background,
                                                  bool userInput, const std::function<bool()>& abandon) {
  JoinFinished(false);
  if (std::optional<Running> early = TakeAhead(winPath)) {
    const std::shared_ptr<Load> load = WaitFor(std::move(*early), userInput, abandon);
    if (!load) return std::nullopt;
    // Taken only when the file is still the one it decoded; anything else
    // (another kind of picture, no file, a file changed since) loads anew.
    const std::optional<std::string> hostPath = HostPath(winPath);
    if (load->file && hostPath && IdentityOf(*hostPath) == load->file) return std::move(load->image);
  }

  std::optional<Running> running = Start([winPath, dpi, background](Load& load, std::stop_token stop) {
    QImage image = LoadPictureFile(winPath, dpi, background, stop);
    if (!stop.stop_requested()) load.image = std::move(image);
  });
  if (!running) return LoadPictureFile(winPath, dpi, background);  // no thread to be had: this one loads it
  const std::shared_ptr<Load> load = WaitFor(std::move(*running), userInput, abandon);
  if (!load) return std::nullopt;
  return std::move(load->image);
}

void FinishAbandonedLoads() {
  DropAhead();
  JoinFinished(true);
}

}  // namespace platform
