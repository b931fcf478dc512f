#include "saver/early_picture.h"

#include "platform/display/early_frame.h"
#include "platform/settings/paths.h"
#include "startup/settings.h"

void ShowFirstPictureEarly() {
  // The sound and the text come with the saver's own window, as they would
  // without the early frame: the picture shows only after the sound.
  if (IsTrue(Settings.ShowAll) || Settings.GFile.empty() || IsTrue(Settings.UseSound) ||
      IsTrue(Settings.UseOverlay))
    return;
  platform::ShowEarlyFrame(platform::JoinPath(Settings.GFileDir, Settings.GFile));
}
