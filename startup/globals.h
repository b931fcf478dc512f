// Program-wide state that outlives every window.
#pragma once

#include <string>

// The current directory at start ("C:\home\user"), empty when reading it
// failed; and its drive letter with colon, "invalid." when that drive was
// unavailable, empty after any other failure.
extern std::string StartDir;
extern std::string DrivePrefix;

// "True" after the password prompt accepted the right password, else "False".
extern std::string PwdAccepted;
