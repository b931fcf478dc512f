// Feeds arbitrary bytes to the picture loader's bitmap path. Anything may come
// back, a null picture included; reading out of bounds, undefined behaviour,
// a crash or a hang is a finding. The "BM" signature is forced so that every
// input reaches the bitmap decoder rather than being turned away at once.
#include "platform/picture/picture.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (bytes.size() >= 2) bytes[0] = 'B', bytes[1] = 'M';
  // Whether every pixel is defined is the unit tests' business (the sanitizers
  // here do not see uninitialised reads); this looks for what they do see.
  platform::DecodePicture(bytes, 96);
  return 0;
}
