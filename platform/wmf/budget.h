// The work one picture may cost. A metafile's records can ask for far more
// than their size suggests (a bitmap of millions of pixels in sixty bytes, a
// clip of thousands of rectangles walked for every row of every shape), so
// everything the player really does is counted here, in units of about one
// pixel filled, and a picture that runs past its budget is given up. The
// bands of one picture share it, and a load that is no longer wanted stops
// it at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <stop_token>

namespace platform::wmf {

// What the units of work stand for, roughly in time on one core.
namespace cost {
inline constexpr uint64_t kRecord = 32;          // reading and dispatching a record
inline constexpr uint64_t kBitmapPixel = 4;      // decoding one pixel of a record's bitmap
inline constexpr uint64_t kRegionRect = 128;     // mapping one region rectangle and joining it in
inline constexpr uint64_t kClipRect = 4;         // cutting or keeping one clip rectangle
inline constexpr uint64_t kClipRectVisit = 2;    // looking at one clip rectangle for one row
inline constexpr uint64_t kOutlineStep = 2;      // one edge, row or clip rectangle an outline fill visits
inline constexpr uint64_t kFloodFillPasses = 32; // a flood fill, in whole pictures filled
}  // namespace cost

class WorkBudget {
 public:
  // Units for a whole picture: a second or two of work on one core, twice
  // and more what the costliest real pictures we know need.
  static constexpr uint64_t kPictureUnits = uint64_t(1) << 30;
  // And for a large drawing, as long as its size says: the base pays for
  // the first 512 KiB of records, and each byte beyond earns 2,048 units
  // on top. Ordinary records at a screen's size (the wmf benchmark's mixed
  // shapes, text and pens, and the sample pictures) spend well under that
  // a byte, most of a small one's work being the picture's own fill, which
  // the base pays for. Records that ask for endless work spend many times
  // more; a small file of them gets the base alone.
  static constexpr uint64_t kUnitsPerRecordByte = 2048;
  static constexpr uint64_t kRecordBytesInBase = kPictureUnits / kUnitsPerRecordByte;
  static constexpr uint64_t ForRecords(uint64_t recordBytes) {
    return kPictureUnits +
           (recordBytes > kRecordBytesInBase ? (recordBytes - kRecordBytesInBase) * kUnitsPerRecordByte : 0);
  }

  explicit WorkBudget(uint64_t units = kPictureUnits, std::stop_token stop = {}) : limit_(units), stop_(stop) {}

  // Counts work done or about to be done; false once the budget is spent.
  bool charge(uint64_t units) {
    const uint64_t before = spent_.fetch_add(units, std::memory_order_relaxed);
    return before + units <= limit_ && !stop_.stop_requested();
  }
  // True when the picture is to be given up: too costly, or no longer wanted.
  bool exhausted() const {
    return spent_.load(std::memory_order_relaxed) > limit_ || stop_.stop_requested();
  }
  uint64_t spent() const { return spent_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> spent_{0};
  uint64_t limit_;
  std::stop_token stop_;
};

}  // namespace platform::wmf
