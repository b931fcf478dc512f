// mural-render: converts a Windows bitmap or metafile to PNG with the
// saver's own picture loader, so that what it writes is what the saver
// shows. Silent on success; one line on standard error and a non-zero
// status otherwise.
//
//   mural-render IN OUT.png [--width W | --height H] [--dpi D]
//                [--background COLOUR|transparent]
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/picture/render.h"

namespace {

constexpr const char* kUsage =
    "usage: mural-render IN OUT.png [--width W | --height H] [--dpi D] "
    "[--background COLOUR|transparent]";

template <typename Number>
std::optional<Number> Parse(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !(value > 0)) return std::nullopt;
  return value;
}

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "mural-render: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  platform::RenderRequest request;
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::puts(kUsage);
      return 0;
    }
    if (arg.starts_with("--")) {
      if (i + 1 >= argc) return Fail(std::string(arg) + " needs a value", 2);
      const std::string_view value = argv[++i];
      bool ok = true;
      if (arg == "--width") {
        const auto w = Parse<int>(value);
        ok = w.has_value();
        request.width = w.value_or(0);
      } else if (arg == "--height") {
        const auto h = Parse<int>(value);
        ok = h.has_value();
        request.height = h.value_or(0);
      } else if (arg == "--dpi") {
        const auto d = Parse<double>(value);
        ok = d.has_value();
        request.dpi = d.value_or(0);
      } else if (arg == "--background") {
        request.background = value;
      } else {
        return Fail("unknown option " + std::string(arg) + " (see --help)", 2);
      }
      if (!ok) return Fail("bad value for " + std::string(arg) + ": " + std::string(value), 2);
      continue;
    }
    (files++ == 0 ? request.in : request.out) = arg;
  }
  if (files != 2) return Fail(kUsage, 2);
  if (request.width > 0 && request.height > 0) return Fail("give --width or --height, not both", 2);
  if (const std::optional<std::string> error = platform::RenderToPng(request)) return Fail(*error, 1);
  return 0;
}
