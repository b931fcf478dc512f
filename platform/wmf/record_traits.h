// What the player knows of a record function before playing it: the one
// table that sorts the functions into drawings, text, flood fills and clips,
// for the set-up, the survey, the bands and the measuring canvas alike.
#pragma once

#include <array>
#include <cstdint>

#include "platform/wmf/records.h"

namespace platform::wmf {

struct RecordTraits {
  // Changes pixels: the set-up that finds the picture's mapping ends at the
  // first of these.
  bool draws = false;
  // Changes only the rows it is measured to reach, and leaves nothing in
  // the device context that passing over it cannot keep: a band it misses
  // need not play it. Flood fills see the whole picture, and the bitmap
  // records' bitmaps are shared by the bands until each has passed them, so
  // neither is passable.
  bool passable = false;
  bool floodFill = false;
  bool text = false;   // needs fonts
  bool clips = false;  // only takes pixels away
};

namespace traits_table {

struct Entry {
  uint16_t function = 0;
  RecordTraits traits;
};

inline constexpr RecordTraits kShape{.draws = true, .passable = true};
inline constexpr RecordTraits kText{.draws = true, .passable = true, .text = true};
inline constexpr RecordTraits kFlood{.draws = true, .floodFill = true};
inline constexpr RecordTraits kBitmap{.draws = true};
inline constexpr RecordTraits kClip{.clips = true};

inline constexpr Entry kEntries[] = {
    {kLineTo, kShape},         {kPolyline, kShape},         {kPolygon, kShape},
    {kPolyPolygon, kShape},    {kRectangle, kShape},        {kRoundRect, kShape},
    {kEllipse, kShape},        {kArc, kShape},              {kChord, kShape},
    {kPie, kShape},            {kSetPixel, kShape},         {kFillRegion, kShape},
    {kFrameRegion, kShape},    {kPaintRegion, kShape},      {kInvertRegion, kShape},
    {kPatBlt, kShape},

    {kTextOut, kText},         {kExtTextOut, kText},

    {kFloodFill, kFlood},      {kExtFloodFill, kFlood},

    {kBitBlt, kBitmap},        {kStretchBlt, kBitmap},      {kDibBitBlt, kBitmap},
    {kDibStretchBlt, kBitmap}, {kStretchDib, kBitmap},      {kSetDibToDev, kBitmap},

    {kIntersectClipRect, kClip}, {kExcludeClipRect, kClip}, {kOffsetClipRgn, kClip},
    {kSelectClipRegion, kClip},
};

// The entries by the low byte of their function, which names the call: one
// look-up per record. Two functions of one low byte fail the build.
constexpr std::array<Entry, 256> ByLowByte() {
  std::array<Entry, 256> table{};
  std::array<bool, 256> taken{};
  for (const Entry& e : kEntries) {
    const uint8_t slot = e.function & 0xFF;
    if (taken[slot]) throw "two record functions share a low byte";
    taken[slot] = true;
    table[slot] = e;
  }
  return table;
}

inline constexpr std::array<Entry, 256> kByLowByte = ByLowByte();

}  // namespace traits_table

// The traits of a record function; none for the functions that only set
// state or objects, escapes and the unknown.
constexpr RecordTraits TraitsOf(uint16_t function) {
  const traits_table::Entry& e = traits_table::kByLowByte[function & 0xFF];
  return e.function == function ? e.traits : RecordTraits{};
}

}  // namespace platform::wmf
