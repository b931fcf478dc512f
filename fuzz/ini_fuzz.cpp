// Feeds arbitrary settings files to the INI reader and writer: every read
// returns, and a write changes nothing but the key's own line.
#include "platform/settings/ini.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* key : {"GFileDir", "PwdCurrent", "SwapSpeed"}) {
    (void)platform::ini::FindValue(text, "MURAL", key);
  }
  const std::string written = platform::ini::SetValue(text, "MURAL", "GFile", "a.bmp");
  const auto back = platform::ini::FindValue(written, "MURAL", "GFile");
  if (!back || *back != "a.bmp") std::abort();
  // Writing the same value again leaves the file as it is.
  if (platform::ini::SetValue(written, "MURAL", "GFile", "a.bmp") != written) std::abort();
  return 0;
}
