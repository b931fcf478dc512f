#include "wayland.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <cstring>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {
namespace {

// The scratch user the compositor runs as: no account of its own is needed.
constexpr uid_t kUser = 64201;
constexpr const char* kUserSpec = "64201:64201";

fs::path TreeWithSessionLock() {
  const char* root = std::getenv("MURAL_WAYLAND_ROOT");
  return root && *root ? fs::path(root) : fs::path("/var/cache/mural/wayland-trixie");
}

bool HasFileSystem(const fs::path& dir, long type) {
  struct statfs info {};
  return statfs(dir.c_str(), &info) == 0 && long(info.f_type) == type;
}

// The tree's /proc and /dev/shm, which sway and its tools need, are mounted
// once and left for the next test; one test at a time does it.
void MountTree(const fs::path& root) {
  const int lock = open((root / ".mural-mount-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) throw std::runtime_error("cannot open " + (root / ".mural-mount-lock").string());
  flock(lock, LOCK_EX);
  std::string failed;
  if (!HasFileSystem(root / "proc", PROC_SUPER_MAGIC) &&
      mount("proc", (root / "proc").c_str(), "proc", 0, nullptr) != 0)
    failed = "proc";
  fs::create_directories(root / "dev" / "shm");
  if (!HasFileSystem(root / "dev" / "shm", TMPFS_MAGIC) &&
      mount("tmpfs", (root / "dev" / "shm").c_str(), "tmpfs", 0, "mode=1777") != 0)
    failed = "/dev/shm";
  close(lock);
  if (!failed.empty())
    throw std::runtime_error("cannot mount " + failed + " in " + root.string() + ": " + std::strerror(errno));
}

std::string ReadAllOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A binary PPM (P6, 8 bits) as grim writes it.
Image ParsePpm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255)
    throw std::runtime_error("the screenshot is no 8-bit PPM");
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(std::size_t(width) * height);
  for (Rgb& p : image.pixels) {
    char rgb[3];
    if (!in.read(rgb, 3)) throw std::runtime_error("the screenshot is cut short");
    p = {std::uint8_t(rgb[0]), std::uint8_t(rgb[1]), std::uint8_t(rgb[2])};
  }
  return image;
}

}  // namespace

Compositor::Compositor(Kind kind) : kind_(kind) {
  if (getuid() != 0) throw std::runtime_error("the Wayland tests run as root (they start sway as a scratch user)");
  root_ = kind == Kind::WithSessionLock ? TreeWithSessionLock() : fs::path("/");
  if (kind == Kind::WithSessionLock) {
    if (!fs::exists(root_ / "usr" / "bin" / "sway"))
      throw std::runtime_error("no compositor with a session lock at " + root_.string() +
                               ": scripts/install-wayland-compositor builds it from the Debian archive "
                               "(it needs the network to the archive once)");
    MountTree(root_);
  }
  // A private runtime folder, the scratch user's, inside the tree.
  std::string pattern = (root_ / "tmp" / "mural-wayland-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a runtime folder: " + std::string(std::strerror(errno)));
  const fs::path hostDir = pattern;
  runtimeDir_ = "/" / fs::relative(hostDir, root_);
  if (chown(hostDir.c_str(), kUser, kUser) != 0 || chmod(hostDir.c_str(), 0700) != 0)
    throw std::runtime_error("cannot give the runtime folder to the scratch user");
  std::ofstream(hostDir / "config") << "xwayland disable\n"
                                       "output HEADLESS-1 resolution 1280x1024 position 0 0 bg #336699 solid_color\n"
                                       "output HEADLESS-2 resolution 1280x1024 position 1280 0 bg #336699 solid_color\n";

  ProcessOptions options;
  options.outputFile = hostDir / "sway.log";
  const std::vector<std::string> environment = {
      "HOME=" + runtimeDir_.string(), "XDG_RUNTIME_DIR=" + runtimeDir_.string(), "WLR_BACKENDS=headless",
      "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "PATH=/usr/bin:/bin"};
  if (kind == Kind::WithSessionLock) {
    options.executable = "/usr/sbin/chroot";
    options.args = {"--userspec=" + std::string(kUserSpec), root_.string(), "env", "-i"};
  } else {
    options.executable = "/usr/bin/setpriv";
    options.args = {"--reuid=64201", "--regid=64201", "--clear-groups", "env", "-i"};
  }
  for (const std::string& variable : environment) options.args.push_back(variable);
  options.args.insert(options.args.end(), {"sway", "-c", (runtimeDir_ / "config").string()});
  sway_ = std::make_unique<Process>(options);
  const bool up = WaitUntil(
      [&] {
        if (!sway_->running()) return false;
        return fs::exists(hostDir / "wayland-1") && run({"swaymsg", "-t", "get_version"}) == 0;
      },
      20s);
  if (!up) throw std::runtime_error("sway did not start: " + ReadAllOf(hostDir / "sway.log"));
}

Compositor::~Compositor() {
  sway_.reset();
  std::error_code ignored;
  fs::remove_all(root_ / fs::relative(runtimeDir_, "/"), ignored);
}

std::string Compositor::socket() const { return (root_ / fs::relative(runtimeDir_, "/") / "wayland-1").string(); }

int Compositor::run(const std::vector<std::string>& command) const {
  std::vector<std::string> argv;
  if (kind_ == Kind::WithSessionLock)
    argv = {"chroot", "--userspec=" + std::string(kUserSpec), root_.string()};
  else
    argv = {"setpriv", "--reuid=64201", "--regid=64201", "--clear-groups"};
  argv.insert(argv.end(), {"env", "-i", "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtimeDir_.string(),
                           "WAYLAND_DISPLAY=wayland-1"});
  // swaymsg finds the compositor by its socket's name, which holds its pid.
  for (const auto& entry : fs::directory_iterator(root_ / fs::relative(runtimeDir_, "/")))
    if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0)
      argv.push_back("SWAYSOCK=" + (runtimeDir_ / entry.path().filename()).string());
  argv.insert(argv.end(), command.begin(), command.end());
  const std::optional<int> status = RunCommand(argv, {}, 10s);
  return status ? *status : -1;
}

Image Compositor::screenshot() const {
  const fs::path shot = runtimeDir_ / "shot.ppm";
  if (run({"grim", "-t", "ppm", shot.string()}) != 0) throw std::runtime_error("grim took no screenshot");
  return ParsePpm(ReadAllOf(root_ / fs::relative(shot, "/")));
}

void Compositor::type(const std::string& text) const { run({"wtype", "-s", "300", text}); }
void Compositor::key(const std::string& keysym) const { run({"wtype", "-s", "300", "-k", keysym}); }
void Compositor::addOutput() const { run({"swaymsg", "create_output"}); }

}  // namespace e2e
