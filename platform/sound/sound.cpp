// sndPlaySound: the Windows-style path is mapped to the host, then played.
#include "platform/sound/sound.h"

#include "platform/settings/paths.h"
#include "platform/sound/player.h"

namespace platform {

int16_t sndPlaySound(const char* winPath, uint16_t flags) {
  // A path that names no reachable file ("\" when both settings are empty,
  // another drive) is a sound that cannot be played: the default plays.
  std::optional<std::string> hostPath;
  if (winPath != nullptr) hostPath = HostPath(winPath);
  return sound::PlayHostWave(hostPath, flags) ? 1 : 0;
}

}  // namespace platform
