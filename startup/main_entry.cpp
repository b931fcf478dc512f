// The executable's entry point: --help and --version, else Main, which loads
// the toolkit part of the program once the settings are read and the first
// picture is up.
#include "platform/process.h"
#include "startup/main.h"
#include "startup/usage.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = AnswerInformationRequest(argc, argv)) return *status;
  Main(argc, argv, platform::CommandLine(argc, argv));
  platform::EndProgram();  // the second part ends the program; this is not reached
}
