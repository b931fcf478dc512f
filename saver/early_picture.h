// The saver's first picture before the toolkit is even loaded.
#pragma once

// A plain bitmap in single-picture mode, with neither text nor sound, is put
// on the screen by itself (platform/display/early_frame.h); the saver's
// window takes its place once it has painted the same picture.
void ShowFirstPictureEarly();
