// The start-up procedure: one copy only, the settings drive, the settings,
// then configure mode or the saver.
#pragma once

#include <string>

// Runs the program for the command-line argument string.
void Main(const std::string& commandLine);
