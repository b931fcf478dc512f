// The graphics objects a metafile creates, and the object table that holds
// them. A new object takes the lowest free slot, as in GDI, so the indices
// the records use stay right after DeleteObject frees a slot.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include <QImage>
#include <QRegion>
#include <QRgb>
#include <QString>

namespace platform::wmf {

// A colour as the records store it: 0x00bbggrr, or 0x0100iiii for an index
// into the selected palette.
using ColorRef = uint32_t;

struct Pen {
  int style = 0;      // kPs*: the kind, the end cap and the join
  int width = 0;      // logical units; 0 is one device pixel
  ColorRef color = 0;
};

struct Brush {
  int style = 0;      // kBs*
  ColorRef color = 0xFFFFFF;
  int hatch = 0;
  QImage pattern;     // for the pattern styles
};

struct Font {
  int height = 0;
  int width = 0;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charset = 0;
  int pitchAndFamily = 0;
  QString face;
};

struct Palette {
  std::vector<QRgb> entries;
};

struct Region {
  QRegion region;  // in logical units
};

// An object the player does not draw with (an old-style pattern brush it
// cannot read, say): it still takes its slot, so later indices stay right.
struct Unsupported {};

using Object = std::variant<std::monostate, Pen, Brush, Font, Palette, Region, Unsupported>;

class ObjectTable {
 public:
  // At most `capacity` objects live at once; further creations are dropped.
  explicit ObjectTable(size_t capacity) : capacity_(capacity) {}

  // Stores the object in the lowest free slot; false when the table is full.
  bool add(Object object);
  // The object in a slot, or null for an empty or out-of-range slot.
  const Object* get(size_t index) const;
  void remove(size_t index);

 private:
  size_t capacity_;
  std::vector<Object> slots_;
  size_t lowestFree_ = 0;  // no free slot lies below this one
};

}  // namespace platform::wmf
