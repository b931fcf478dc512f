// The executable's entry point: the toolkit's application, then Main, which
// starts the toolkit once the settings are read.
#include "platform/app.h"
#include "startup/main.h"

int main(int argc, char** argv) {
  const std::string commandLine = platform::CommandLine(argc, argv);
  platform::Application app(argc, argv);
  Main(commandLine);
  platform::EndProgram();  // once Main returns, nothing of the run is left to do
}
