#include "platform/toolkit_part.h"

#include "platform/process.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace platform {
namespace {

void* part = nullptr;

// Installed, the part lies in the program's library folder
// (MURAL_TOOLKIT_FROM_BINDIR, relative to the executable's folder); in the
// build tree, beside the executable.
std::string ToolkitPartPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  const std::string path(self, std::size_t(n));
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  const std::string installed = dir + MURAL_TOOLKIT_FROM_BINDIR;
  if (access(installed.c_str(), R_OK) == 0) return installed;
  return dir + "mural-toolkit.so";
}

}  // namespace

void LoadToolkitPart() {
  if (part != nullptr) return;
  const std::string path = ToolkitPartPath();
  if (path.empty()) {
    std::fprintf(stderr, "mural: cannot load the toolkit part of the program: its own path is unknown\n");
    EndProgram(1);
  }
  // Every symbol is bound now: a part that does not fit this executable
  // fails here, not half-way through the run.
  part = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (part == nullptr) {
    std::fprintf(stderr, "mural: cannot load the toolkit part of the program: %s\n", dlerror());
    EndProgram(1);
  }
}

void* ToolkitPartEntry(const char* name) {
  LoadToolkitPart();
  void* entry = dlsym(part, name);
  if (entry == nullptr) {
    std::fprintf(stderr, "mural: the toolkit part of the program has no entry %s\n", name);
    EndProgram(1);
  }
  return entry;
}

}  // namespace platform
