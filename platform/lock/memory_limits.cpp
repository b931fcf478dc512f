/*
 * Lifts the process's soft address-space and data limits to their hard ones.
 */
#include "platform/lock/memory_limits.h"

#include <sys/resource.h>

#include <initializer_list>

namespace platform {

void RaiseSoftMemoryLimits() {
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != limit.rlim_max) {
      // No privilege is needed up to the hard limit.
      limit.rlim_cur = limit.rlim_max;
      setrlimit(resource, &limit);
    }
  }
}

}  // namespace platform
