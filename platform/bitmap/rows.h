// The common bitmaps (row_converter.h) decoded straight into the picture
// format the screen draws from. The rows are read piece by piece, so the
// whole file is never held at once.
#pragma once

#include "platform/bitmap/header.h"
#include "platform/bitmap/row_converter.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// Reads up to `bytes` of the file from `offset` into `buffer`; returns how
// many it read (fewer only where the file ends), nullopt on a read error.
using FileReader = std::function<std::optional<std::size_t>(uint64_t offset, void* buffer, std::size_t bytes)>;

// Decodes a bitmap for which HasDirectRows holds into RGB32. Pixels the file
// turns out not to hold (it shrank while being read) are black, and so are
// palette indices beyond the colour table. Null when the picture cannot be
// allocated or the file cannot be read.
QImage DecodeDirectRows(const BitmapHeader& header, const FileReader& read);

}  // namespace platform
