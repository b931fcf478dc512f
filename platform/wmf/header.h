// The two headers a metafile may start with: the optional Aldus placeable
// header (bounding box and units per inch) and the standard header.
#pragma once

#include <optional>

#include <QRect>

#include "platform/wmf/record_cursor.h"

namespace platform::wmf {

inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

struct PlaceableHeader {
  QRect bounds;        // in the metafile's logical units, as stored (may be flipped)
  int unitsPerInch = 0;
  bool checksumMatches = false;
};

struct MetafileHeader {
  std::optional<PlaceableHeader> placeable;
  size_t firstRecord = 0;  // byte offset of the first record
  size_t declaredEnd = 0;  // byte offset where the header says the metafile ends
  int objectCount = 0;     // size of the object table the header asks for
};

// True when the data starts with the placeable key or a standard header.
bool StartsLikeMetafile(ByteView data);

// Reads and checks both headers. Empty when the data is not a metafile or
// the placeable header's units per inch is zero.
std::optional<MetafileHeader> ReadHeader(ByteView data);

}  // namespace platform::wmf
