// mural-render as a user runs it: a metafile written by a real program
// converted with no display at all, its command line, files it refuses, and
// outputs it must not destroy (the input itself, a full disk, a device, a
// symlink, a run killed while it writes).
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <QImage>
#include <gtest/gtest.h>

#include "tests/support/e2e.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/image_difference.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kData = fs::path(MURAL_SOURCE_DIR) / "tests/data/wmf-realworld";
const fs::path kMetafile = kData / "poi__53446_ppt__blip200788.wmf";
const fs::path kReference = kData / "poi__53446_ppt__blip200788.wmf.png";

// A bitmap of noise: its PNG is about as large as its pixels.
std::string NoiseBmp(int width, int height) {
  std::mt19937 random(7);
  return e2e::BmpBytes(width, height, [&](int, int) {
    return e2e::Rgb{uint8_t(random()), uint8_t(random()), uint8_t(random())};
  });
}

std::string Bytes(const fs::path& file) { return e2e::ReadFile(file).value_or("<none>"); }

class Render : public ::testing::Test {
 protected:
  // Runs mural-render with no display to be had: DISPLAY unset and the X11
  // platform asked for, which it must not try. A `shell` line runs through
  // /bin/sh, with "RENDER" standing for the program (for pipes).
  int run(const std::vector<std::string>& args, const std::string& shell = "") {
    e2e::Process process(options(args, shell));
    const std::optional<int> status = process.waitForExit(20s);
    output = process.output();
    return status.value_or(-999);
  }
  e2e::ProcessOptions options(const std::vector<std::string>& args, const std::string& shell = "") const {
    e2e::ProcessOptions options;
    options.executable = MURAL_RENDER_EXE;
    options.args = args;
    if (!shell.empty()) {
      std::string line = shell;
      line.replace(line.find("RENDER"), 6, MURAL_RENDER_EXE);
      options.executable = "/bin/sh";
      options.args = {"-c", line};
    }
    options.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"},
                           {"XDG_RUNTIME_DIR", ""}};
    options.outputFile = sandbox.root() / "output.txt";
    options.workingDir = sandbox.root();
    return options;
  }
  fs::path out(const std::string& name) const { return sandbox.root() / name; }
  // The files a folder holds, by name.
  static std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  e2e::Sandbox sandbox;
  std::string output;
};

TEST_F(Render, DrawsARealMetafileAsItsReferenceDoes) {
  ASSERT_EQ(run({kMetafile.string(), out("a.png").string()}), 0) << output;
  EXPECT_EQ(output, "");
  const QImage drawn(QString::fromStdString(out("a.png").string()));
  const QImage reference(QString::fromStdString(kReference.string()));
  ASSERT_FALSE(drawn.isNull());
  ASSERT_FALSE(reference.isNull());
  EXPECT_FALSE(drawn.hasAlphaChannel() && drawn.pixelColor(0, 0).alpha() < 255) << "on white unless told";
  // No placeable header: its 2070 by 144 units are drawn 1024 pixels wide,
  // as the reference's viewer does.
  EXPECT_EQ(drawn.size(), reference.size());
  EXPECT_LT(mural::test::ImageDifference(drawn, reference), 10.0);
}

TEST_F(Render, AskedSizesKeepTheShape) {
  ASSERT_EQ(run({kMetafile.string(), out("w.png").string(), "--width", "500"}), 0) << output;
  ASSERT_EQ(run({kMetafile.string(), out("h.png").string(), "--height", "50", "--background", "transparent"}), 0)
      << output;
  ASSERT_EQ(run({kMetafile.string(), out("d.png").string(), "--dpi=96"}), 0) << output;
  const QImage wide(QString::fromStdString(out("w.png").string()));
  const QImage high(QString::fromStdString(out("h.png").string()));
  const QImage own(QString::fromStdString(out("d.png").string()));
  EXPECT_EQ(wide.size(), QSize(500, 35));
  EXPECT_EQ(high.size(), QSize(719, 50));
  EXPECT_EQ(high.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(own.size(), QSize(2070, 144)) << "a resolution asked for draws it at its own size";
}

// The command line, case by case: the status, what the output says, and
// what was written.
TEST_F(Render, FollowsTheHabitsOfTheCommandLine) {
  const fs::path bmp = sandbox.root() / "in.bmp";
  e2e::WriteFile(bmp, e2e::BmpBytes(40, 20, e2e::Rgb{0, 0, 255}));
  e2e::WriteFile(sandbox.root() / "-dash.bmp", e2e::BmpBytes(4, 2, e2e::Rgb{0, 0, 255}));
  e2e::WriteFile(sandbox.root() / "notes.wmf", "not a picture\n");
  fs::create_directory(sandbox.root() / "folder");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;    // found in the output
    std::string writes;  // the file made, and how it starts ("" none)
    std::string magic = "\x89PNG";
  };
  const std::string in = bmp.string(), x = out("x.png").string();
  const Case cases[] = {
      {{"--help"}, 0, "--background=COLOUR", ""},
      {{"-h"}, 0, "--output=FOLDER", ""},
      {{"--version"}, 0, "mural-render 1.0", ""},
      {{"-V"}, 0, "mural-render 1.0", ""},
      {{"--bogus", in, x}, 2, "unknown option --bogus", ""},
      {{"-z", in, x}, 2, "unknown option -z", ""},
      {{"--width=30", in, x}, 0, "", "x.png"},
      {{"--width", "30", in, x}, 0, "", "x.png"},
      {{in, x, "--width"}, 2, "--width needs a value", ""},
      {{"--width=0", in, x}, 2, "bad value for --width", ""},
      {{"--width=3O", in, x}, 2, "bad value for --width", ""},
      {{"--width=10", "--height=10", in, x}, 2, "not both", ""},
      {{"--dpi=0.5", in, x}, 2, "dpi out of range", ""},
      {{"--background", "nocolour", in, x}, 2, "unknown colour", ""},
      {{"--help=yes"}, 2, "takes no value", ""},
      {{in}, 2, "give IN and OUT", ""},
      {{in, in, x}, 2, "-o FOLDER", ""},
      {{in, out("x.gif").string()}, 2, "PNG, JPEG, BMP, PPM", ""},
      {{in, out("x.jpg").string()}, 0, "", "x.jpg", "\xFF\xD8\xFF"},
      {{in, out("x.JPEG").string()}, 0, "", "x.JPEG", "\xFF\xD8\xFF"},
      {{in, out("x.bmp").string()}, 0, "", "x.bmp", "BM"},
      {{in, out("x.ppm").string()}, 0, "", "x.ppm", "P6"},
      {{in, out("plain").string()}, 0, "", "plain"},
      {{"-o", x, in}, 0, "", "x.png"},
      {{"--", "-dash.bmp", "x.png"}, 0, "", "x.png"},
      {{"missing.bmp", x}, 1, "missing.bmp: No such file or directory", ""},
      {{"folder", x}, 1, "folder: Is a directory", ""},
      {{"/dev/null", x}, 1, "/dev/null: the file is empty", ""},
      {{"notes.wmf", x}, 1, "neither a Windows bitmap nor a Windows metafile", ""},
      {{in, out("no/such/x.png").string()}, 1, "no/such/x.png: No such file or directory", ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    fs::remove(out(c.writes.empty() ? "x.png" : c.writes));
    EXPECT_EQ(run(c.args), c.status) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    if (c.status != 0) {
      EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
      EXPECT_EQ(output.rfind("mural-render: ", 0), 0u) << output;
    } else if (c.args[0].starts_with("-") && c.writes.empty()) {
      EXPECT_EQ(c.args[0] == "--help" || c.args[0] == "-h", output.find("--dpi=D") != std::string::npos);
    } else {
      EXPECT_EQ(output, "");
    }
    if (c.writes.empty()) {
      EXPECT_FALSE(fs::exists(out("x.png")));
    } else {
      EXPECT_EQ(Bytes(out(c.writes)).rfind(c.magic, 0), 0u);
    }
  }
}

TEST_F(Render, HelpNamesEveryOption) {
  ASSERT_EQ(run({"--help"}), 0);
  for (const char* option : {"--output", "--width", "--height", "--dpi", "--background", "--help", "--version",
                             "--  ", "Exit status"}) {
    EXPECT_NE(output.find(option), std::string::npos) << option;
  }
}

TEST_F(Render, ReadsStandardInputAndWritesStandardOutput) {
  ASSERT_EQ(run({}, "RENDER - - < " + kMetafile.string() + " | cat > piped.png"), 0) << output;
  ASSERT_EQ(run({}, "cat " + kMetafile.string() + " | RENDER - fed.png"), 0) << output;
  const QImage piped(QString::fromStdString(out("piped.png").string()));
  EXPECT_EQ(piped.size(), QSize(1024, 71));
  EXPECT_EQ(Bytes(out("piped.png")), Bytes(out("fed.png")));
  EXPECT_FALSE(fs::exists(out("-")));
}

TEST_F(Render, SeveralInputsGoIntoAFolderOneFileEach) {
  const fs::path folder = out("pictures");
  fs::create_directory(folder);
  e2e::WriteFile(out("blue.bmp"), e2e::BmpBytes(8, 8, e2e::Rgb{0, 0, 255}));
  e2e::WriteFile(out("broken.bmp"), "BM");
  EXPECT_EQ(run({"-o", folder.string(), out("blue.bmp").string(), out("broken.bmp").string(), kMetafile.string()}),
            1)
      << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_NE(output.find("broken.bmp"), std::string::npos) << output;
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"blue.png", "poi__53446_ppt__blip200788.png"}));
  EXPECT_EQ(QImage(QString::fromStdString((folder / "blue.png").string())).pixelColor(3, 3), QColor(0, 0, 255));
  EXPECT_EQ(run({"-o", out("blue.bmp").string(), out("blue.bmp").string(), kMetafile.string()}), 2);
  EXPECT_NE(output.find("not a folder"), std::string::npos) << output;
}

TEST_F(Render, SaysAPictureIsTooCostlyRatherThanDamaged) {
  const fs::path costly = out("costly.wmf");
  for (const mural::test::HostilePicture& p : mural::test::HostilePictures()) {
    if (p.name == "region-clip-over-and-over") std::ofstream(costly, std::ios::binary).write(p.bytes.data(), p.bytes.size());
  }
  ASSERT_TRUE(fs::exists(costly));
  EXPECT_EQ(run({costly.string(), out("x.png").string()}), 1);
  EXPECT_NE(output.find("too costly to draw"), std::string::npos) << output;
  EXPECT_EQ(output.find("damaged"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(out("x.png")));

  // A metafile cut short is still damaged.
  const fs::path cut = out("cut.wmf");
  const std::string whole = Bytes(kMetafile);
  std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
  EXPECT_EQ(run({cut.string(), out("x.png").string()}), 1);
  EXPECT_NE(output.find("damaged metafile"), std::string::npos) << output;
}

// --------------------------------------------------- outputs kept safe --

TEST_F(Render, NeverWritesOverItsInput) {
  const fs::path bmp = out("in.bmp");
  const std::string picture = e2e::BmpBytes(16, 16, e2e::Rgb{255, 0, 0});
  e2e::WriteFile(bmp, picture);
  fs::create_symlink("in.bmp", out("link.bmp"));
  fs::create_hard_link(bmp, out("hard.bmp"));
  for (const char* same : {"in.bmp", "link.bmp", "hard.bmp"}) {
    EXPECT_EQ(run({"in.bmp", same}), 1) << same;
    EXPECT_NE(output.find("is the input file"), std::string::npos) << output;
    EXPECT_EQ(Bytes(bmp), picture) << same;
  }
  EXPECT_TRUE(fs::is_symlink(out("link.bmp")));
}

TEST_F(Render, ASymlinkKeepsItsLinkAndItsTargetIsReplaced) {
  e2e::WriteFile(out("in.bmp"), e2e::BmpBytes(16, 16, e2e::Rgb{255, 0, 0}));
  fs::create_directory(out("real"));
  e2e::WriteFile(out("real/old.png"), "old output");
  fs::create_symlink("real/old.png", out("link.png"));
  fs::create_symlink("real/new.png", out("dangling.png"));
  ASSERT_EQ(run({"in.bmp", "link.png"}), 0) << output;
  ASSERT_EQ(run({"in.bmp", "dangling.png"}), 0) << output;
  for (const char* link : {"link.png", "dangling.png"}) {
    EXPECT_TRUE(fs::is_symlink(out(link))) << link;
    EXPECT_EQ(QImage(QString::fromStdString(out(link).string())).size(), QSize(16, 16)) << link;
  }
  EXPECT_EQ(Listing(out("real")), (std::vector<std::string>{"new.png", "old.png"}));
}

// A device or a pipe is written straight through, and stays what it was.
TEST_F(Render, WritesThroughADeviceOrAPipeAndLeavesItThere) {
  e2e::WriteFile(out("in.bmp"), e2e::BmpBytes(64, 64, e2e::Rgb{255, 0, 0}));
  if (::mknod(out("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      ::mknod(out("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make device nodes here: " << std::strerror(errno);
  }
  EXPECT_EQ(run({"in.bmp", "null"}), 0) << output;
  EXPECT_EQ(run({"in.bmp", "full"}), 1) << output;
  EXPECT_NE(output.find("full: No space left on device"), std::string::npos) << output;
  for (const char* node : {"null", "full"}) EXPECT_TRUE(fs::is_character_file(out(node))) << node;

  ASSERT_EQ(::mkfifo(out("pipe").c_str(), 0600), 0);
  ASSERT_EQ(run({}, "cat pipe > piped.png & RENDER in.bmp pipe; wait"), 0) << output;
  EXPECT_TRUE(fs::is_fifo(out("pipe")));
  EXPECT_EQ(QImage(QString::fromStdString(out("piped.png").string())).size(), QSize(64, 64));
}

// On a full file system the earlier output stays whole, and so does a
// symlink's target; nothing is left beside them.
TEST_F(Render, AFullDiskLeavesTheOldOutput) {
  const fs::path disk = out("disk");
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  e2e::WriteFile(out("noise.bmp"), NoiseBmp(200, 200));  // some 120 KB as PNG
  e2e::WriteFile(disk / "old.png", "an earlier output");
  fs::create_symlink("old.png", disk / "link.png");
  for (const char* name : {"old.png", "link.png"}) {
    EXPECT_EQ(run({"noise.bmp", (disk / name).string()}), 1) << name;
    EXPECT_NE(output.find("No space left on device"), std::string::npos) << output;
    EXPECT_EQ(Bytes(disk / "old.png"), "an earlier output") << name;
    EXPECT_EQ(Listing(disk), (std::vector<std::string>{"link.png", "old.png"}));
  }
}

// Killed while it writes, the run leaves the earlier output or its own
// whole one, and nothing beside them.
TEST_F(Render, AKilledRunLeavesTheOldOutputOrTheNew) {
  e2e::WriteFile(out("noise.bmp"), NoiseBmp(500, 500));
  const fs::path folder = out("pictures");
  fs::create_directory(folder);
  int killedWriting = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    e2e::WriteFile(folder / "big.png", "an earlier output");
    // Scaled up to 16 megapixels: its writing takes a while.
    e2e::Process process(options({"--width=4000", "noise.bmp", (folder / "big.png").string()}));
    // Killed once a file it has open in the folder holds some of the PNG.
    const fs::path fds = fs::path("/proc") / std::to_string(process.pid()) / "fd";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool writing = false;
    while (!writing && process.running() && std::chrono::steady_clock::now() < deadline) {
      std::error_code error;
      for (const fs::directory_entry& fd : fs::directory_iterator(fds, error)) {
        writing = writing || (fs::read_symlink(fd.path(), error).string().starts_with(folder.string()) &&
                              fs::file_size(fd.path(), error) > 0 && !error);
      }
      if (!writing) std::this_thread::sleep_for(1ms);
    }
    process.signal(SIGKILL);
    process.waitForExit(5s);
    const std::string after = Bytes(folder / "big.png");
    if (after == "an earlier output") {
      killedWriting += writing;
    } else {
      EXPECT_EQ(QImage(QString::fromStdString((folder / "big.png").string())).size(), QSize(4000, 4000));
    }
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"big.png"});
  }
  EXPECT_GT(killedWriting, 0) << "no run was killed while writing";
}

}  // namespace
