#include "platform/display/host_request.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace platform {
namespace {

bool IsOption(const std::string& word, const std::string& name) {
  return word == "-" + name || word == "--" + name;
}

}  // namespace

HostWindowRequest ReadHostWindowRequest(const std::string& commandLine) {
  std::vector<std::string> words;
  std::istringstream in(commandLine);
  for (std::string word; in >> word;) words.push_back(word);
  const char* env = std::getenv("XSCREENSAVER_WINDOW");
  const bool envSet = env && *env;

  HostWindowRequest request;
  for (size_t i = 0; i < words.size(); ++i) {
    // A window named wins over -root, before it or after it: XScreenSaver's
    // settings program starts its preview as "--root --window-id ID".
    if (IsOption(words[i], "window-id")) {
      request.asked = true;
      request.root = false;
      request.id = i + 1 < words.size() ? words[i + 1] : "";
      return request;
    }
    if (IsOption(words[i], "root")) request.asked = request.root = true;
  }
  if ((request.root || words.empty()) && envSet) {
    request.asked = true;
    request.root = false;
    request.id = env;
    request.from = "XSCREENSAVER_WINDOW";
  }
  return request;
}

bool AsksForHostWindow(const std::string& commandLine) { return ReadHostWindowRequest(commandLine).asked; }

}  // namespace platform
