// xss-lock --transfer-sleep-lock passes a descriptor in XSS_SLEEP_LOCK_FD
// that holds off the system's sleep until it is closed. Whoever locks the
// screen closes it once the screen is locked, and no process started later
// gets it.
#pragma once

#include <fcntl.h>
#include <stdlib.h>

namespace guard {

// The descriptor, taken out of the environment; -1 when none was passed.
inline int TakeSleepLock() {
  const char* text = getenv("XSS_SLEEP_LOCK_FD");
  int fd = -1;
  if (text && *text) {
    char* end = nullptr;
    const long n = strtol(text, &end, 10);
    if (*end == '\0' && n > 2 && n < 65536 && fcntl(int(n), F_GETFD) >= 0) fd = int(n);
  }
  unsetenv("XSS_SLEEP_LOCK_FD");
  if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

}  // namespace guard
