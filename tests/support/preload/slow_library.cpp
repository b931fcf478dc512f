// Preloaded into the program by the tests that need it to stay a while at a
// step of its start: dlopen of every name containing $MURAL_SLOW_LIBRARY
// (the toolkit's display plugin, say) first waits $MURAL_SLOW_LIBRARY_MS
// milliseconds, as on a machine busy with something else. Every name loads.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" void* dlopen(const char* file, int mode) {
  using Dlopen = void* (*)(const char*, int);
  static const Dlopen real = reinterpret_cast<Dlopen>(dlsym(RTLD_NEXT, "dlopen"));
  const char* slow = std::getenv("MURAL_SLOW_LIBRARY");
  const char* ms = std::getenv("MURAL_SLOW_LIBRARY_MS");
  if (file != nullptr && slow != nullptr && *slow != '\0' && ms != nullptr && std::strstr(file, slow) != nullptr) {
    const long wait = std::atol(ms);
    timespec t{wait / 1000, (wait % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0) {
    }
  }
  return real(file, mode);
}
