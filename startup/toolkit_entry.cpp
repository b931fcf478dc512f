// The toolkit part's entry point (platform/toolkit_part.h), which the
// executable calls once the first part of the start is done.
#include "platform/app.h"
#include "startup/main.h"

#include <type_traits>

extern "C" void MuralToolkitMain(int& argc, char** argv, const std::string& commandLine, const StartFacts& facts) {
  platform::Application app(argc, argv);
  MainWithToolkit(commandLine, facts);
  platform::EndProgram();  // once Main returns, nothing of the run is left to do
}

static_assert(std::is_same_v<decltype(MuralToolkitMain), ToolkitMain>, "the entry the executable calls");
