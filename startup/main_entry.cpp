// The executable's entry point: --help and --version, else the toolkit's
// application, then Main, which starts the toolkit once the settings are read.
#include "platform/app.h"
#include "startup/main.h"
#include "startup/usage.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = AnswerInformationRequest(argc, argv)) return *status;
  const std::string commandLine = platform::CommandLine(argc, argv);
  platform::Application app(argc, argv);
  Main(commandLine);
  platform::EndProgram();  // once Main returns, nothing of the run is left to do
}
