// Pictures loaded on a worker thread, so that a picture that takes long to
// decode never stalls the window thread: its events, timers and input go on,
// and the load can be given up half-way.
#pragma once

#include <QColor>
#include <QImage>

#include <functional>
#include <optional>
#include <string>

namespace platform {

// Starts reading the picture file at a Windows-style path on a worker before
// the toolkit has started. Only a bitmap whose rows convert directly is
// decoded so early (a metafile draws with the toolkit's fonts); the next load
// of the same path takes what it made, unless the file has changed since.
void ReadPictureAhead(const std::string& winPath);

// Reads and decodes the picture file at a Windows-style path (as
// LoadPictureFile) on a worker thread, and handles events until it is done
// (`userInput`: key and mouse events too). When `abandon` says so first, the
// worker is told to stop and finishes on its own, freeing what it holds, and
// nullopt comes back at once.
std::optional<QImage> LoadPictureFileWhileWaiting(const std::string& winPath, double dpi, const QColor& background,
                                                  bool userInput, const std::function<bool()>& abandon);

// Waits for the workers of abandoned loads, which stop within moments; the
// program calls it before the toolkit goes.
void FinishAbandonedLoads();

}  // namespace platform
