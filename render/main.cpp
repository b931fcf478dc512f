// mural-render: converts Windows bitmaps and metafiles to PNG (or another
// format Qt writes) with the saver's own picture loader, so that what it
// writes is what the saver shows. Silent on success; one line on standard
// error for each failure, and a status: 0 done, 1 a picture or its output
// failed, 2 a wrong command line.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture/render.h"

#ifndef MURAL_VERSION
#define MURAL_VERSION "unknown"
#endif

namespace {

constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

constexpr const char* kUsage =
    "usage: mural-render [OPTION]... IN OUT\n"
    "       mural-render [OPTION]... -o FOLDER IN...";

// The options, each by its long name, its short one (or none) and the name
// of its value (none for a flag).
struct Option {
  std::string_view name;
  // Zero marks an option without a short form. It matches no argument, because the character
  // compared with it comes from inside a non-empty argument and so is not the terminating zero.
  char letter;
  const char* value;
};
// Read tells the entries apart by name: a flag other than help sets version, and a valued option
// without a branch of its own is stored as the background. A new entry therefore needs its own
// case there.
constexpr Option kOptions[] = {
    {"help", 'h', nullptr},     {"version", 'V', nullptr}, {"output", 'o', "FOLDER"}, {"width", 0, "W"},
    {"height", 0, "H"},         {"dpi", 0, "D"},           {"background", 0, "COLOUR"},
};

void PrintHelp() {
  // The three arguments after the format fill its placeholders in order: the usage lines, the list
  // of formats and the pixel limit.
  std::printf(
      "%s\n"
      "Draws Windows bitmaps (.bmp) and metafiles (.wmf) as the mural screen saver\n"
      "shows them and writes them out. The kind of picture is told by its content;\n"
      "the format written by the output's ending: %s (no ending: PNG).\n"
      "IN or OUT may be - for standard input or output (written as PNG).\n"
      "\n"
      "  -o, --output=FOLDER     write each IN to FOLDER as its name with .png\n"
      "      --width=W           make the picture W pixels wide, keeping its shape\n"
      "      --height=H          make the picture H pixels high, keeping its shape\n"
      "      --dpi=D             the resolution of a metafile of physical size (96);\n"
      "                          given, it also draws a metafile without a placeable\n"
      "                          header at its own size rather than at most %d px\n"
      "      --background=COLOUR what a metafile is drawn onto: a name, #rrggbb, or\n"
      "                          transparent (white; formats without transparency\n"
      "                          are drawn onto white)\n"
      "  -h, --help              show this help and end\n"
      "  -V, --version           show the version and end\n"
      "      --                  what follows are files, even those starting with -\n"
      "\n"
      "Unless a size is asked for, no metafile is drawn larger than 16 megapixels.\n"
      "Exit status: 0 done, 1 a picture or its output failed, 2 a wrong command line.\n",
      kUsage, platform::WrittenFormats().c_str(), platform::kHeaderlessLongSide);
}

// Hands the status back, so that a caller can report and return in one statement.
int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "mural-render: %s\n", message.c_str());
  return status;
}

template <typename Number>
std::optional<Number> Parse(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number above zero. "640px" stops the conversion at the p and is
  // refused, as are "0", "-5", a leading space or plus sign, and a number too large for the type.
  // Writing the test as !(value > 0) also turns away NaN, which value <= 0 would let through.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(value > 0)) return std::nullopt;
  return value;
}

struct CommandLine {
  platform::RenderOptions options;
  std::optional<std::string> output;  // -o
  std::vector<std::string> files;
  bool help = false, version = false;
};

// Reads the command line; a message saying what is wrong with it otherwise.
std::optional<std::string> Read(int argc, char** argv, CommandLine& line) {
  bool filesOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone - is a file here, so the short-option branch below can read arg[1] safely. An empty
    // argument counts as a file too.
    if (filesOnly || arg == "-" || !arg.starts_with('-')) {
      line.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      filesOnly = true;
      continue;
    }
    // --name=value, --name value, -x value, -xvalue.
    const Option* option = nullptr;
    // Unset means no value was attached, which differs from an empty one: "--output=" gives an
    // empty value and does not take the next argument.
    std::optional<std::string_view> value;
    if (arg.starts_with("--")) {
      // For "--width=640" the = is at 7, so five characters from position 2 give "width". Without
      // an = the length is huge and substr cuts it to the rest of the argument.
      const std::string_view name = arg.substr(2, arg.find('=') - 2);
      for (const Option& o : kOptions) option = o.name == name ? &o : option;
      if (arg.find('=') != std::string_view::npos) value = arg.substr(arg.find('=') + 1);
    } else {
      for (const Option& o : kOptions) option = o.letter == arg[1] ? &o : option;
      // Everything after the letter is the value, so "-o=x" names the output "=x".
      if (arg.size() > 2) value = arg.substr(2);
    }
    // Short flags cannot be joined: "-hV" is unknown as a whole. A long flag with a value, such as
    // "--help=x", passes on to the more exact message below.
    if (!option || (!option->value && value && !arg.starts_with("--"))) {
      return "unknown option " + std::string(arg) + " (see --help)";
    }
    const std::string shown = "--" + std::string(option->name);
    if (!option->value) {
      if (value) return shown + " takes no value";
      (option->name == "help" ? line.help : line.version) = true;
      // Reading goes on after a flag, so a mistake later on the line is still reported instead of
      // the help.
      continue;
    }
    if (!value) {
      if (i + 1 >= argc) return shown + " needs a value";
      // The next argument is taken whatever it looks like, which lets "-o -x" name an output
      // starting with a dash. Advancing i keeps it from being read again as an option or a file.
      value = argv[++i];
    }
    const auto bad = [&] { return "bad value for " + shown + ": \"" + std::string(*value) + "\""; };
    platform::RenderOptions& o = line.options;
    if (option->name == "output") {
      line.output = std::string(*value);
    } else if (option->name == "width" || option->name == "height") {
      const std::optional<int> pixels = Parse<int>(*value);
      if (!pixels) return bad();
      (option->name == "width" ? o.width : o.height) = *pixels;
    } else if (option->name == "dpi") {
      const std::optional<double> dpi = Parse<double>(*value);
      if (!dpi) return bad();
      o.dpi = *dpi;
    } else {
      o.background = *value;
    }
  }
  // Comes before the checks on sizes and files, so that --help works with no files given.
  if (line.help || line.version) return std::nullopt;
  if (const std::optional<std::string> wrong = platform::CheckRenderOptions(line.options)) return wrong;
  if (line.output) {
    if (line.files.empty()) return "no file to convert (see --help)";
    // -o names a folder for any number of files, or the output of one.
    if (line.files.size() > 1 && !platform::IsFolder(*line.output)) return *line.output + ": not a folder";
  } else if (line.files.size() != 2) {
    return line.files.size() > 2 ? "more than one file to convert: give -o FOLDER (see --help)"
                                 : "give IN and OUT, or -o FOLDER and IN... (see --help)";
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  if (const std::optional<std::string> wrong = Read(argc, argv, line)) return Fail(*wrong, kBadCommandLine);
  // Help wins when both flags are given.
  if (line.help) {
    PrintHelp();
    return 0;
  }
  if (line.version) {
    std::printf("mural-render %s\n", MURAL_VERSION);
    return 0;
  }

  // Each input with its output.
  std::vector<std::pair<std::string, std::string>> jobs;
  if (!line.output) {
    // Read has made sure that there are exactly two files when -o is absent.
    jobs.emplace_back(line.files[0], line.files[1]);
  } else if (line.files.size() == 1 && !platform::IsFolder(*line.output)) {
    jobs.emplace_back(line.files[0], *line.output);
  } else {
    for (const std::string& in : line.files) {
      // The output's name is made from the input's, and - has none to offer. With a single input
      // and an -o that is no folder, the branch above accepts it.
      if (in == "-") return Fail("standard input has no name to write in " + *line.output, kBadCommandLine);
      jobs.emplace_back(in, platform::OutputInFolder(*line.output, in));
    }
  }
  // Every output name is checked before the first picture is drawn, so one wrong ending ends the
  // run with nothing written.
  for (const auto& [in, out] : jobs) {
    if (!platform::WritesFormatOf(out)) {
      return Fail(out + ": writes " + platform::WrittenFormats() + " files, by the name's ending", kBadCommandLine);
    }
  }
  int status = 0;
  for (const auto& [in, out] : jobs) {
    if (const std::optional<std::string> error = platform::RenderFile(in, out, line.options)) {
      // A failure does not stop the loop, and a later success does not clear it: if the second of
      // three pictures fails, the third is still tried and the program ends with 1.
      status = Fail(*error, kFailed);
    }
  }
  return status;
}
