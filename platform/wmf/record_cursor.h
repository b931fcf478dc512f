// Bounds-checked reading of a metafile's bytes: the records one after the
// other, and the parameters inside one record. Nothing here can read past the
// record it was given, nor past the data: out-of-range reads yield zero and
// say so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::wmf {

// Little-endian fields of a byte span, read by byte offset.
class ByteView {
 public:
  ByteView() = default;
  explicit ByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }
  bool has(size_t offset, size_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  uint8_t u8(size_t offset) const { return has(offset, 1) ? bytes_[offset] : 0; }
  uint16_t u16(size_t offset) const {
    return has(offset, 2) ? uint16_t(bytes_[offset] | bytes_[offset + 1] << 8) : 0;
  }
  int16_t s16(size_t offset) const { return int16_t(u16(offset)); }
  uint32_t u32(size_t offset) const {
    return uint32_t(u16(offset)) | uint32_t(u16(offset + 2)) << 16;
  }
  int32_t s32(size_t offset) const { return int32_t(u32(offset)); }
  // The sub-span [offset, offset + count), empty when it does not fit.
  ByteView sub(size_t offset, size_t count) const {
    return has(offset, count) ? ByteView(bytes_.subspan(offset, count)) : ByteView();
  }
  // Everything from offset on (empty past the end).
  ByteView from(size_t offset) const {
    return offset <= bytes_.size() ? ByteView(bytes_.subspan(offset)) : ByteView();
  }
  const uint8_t* data() const { return bytes_.data(); }

 private:
  std::span<const uint8_t> bytes_;
};

// One record's parameters, addressed by 16-bit word index as the format
// documents them.
class Params {
 public:
  Params() = default;
  explicit Params(ByteView bytes) : bytes_(bytes) {}

  size_t words() const { return bytes_.size() / 2; }
  bool hasWords(size_t count) const { return words() >= count; }
  int16_t s16(size_t word) const { return bytes_.s16(word * 2); }
  uint16_t u16(size_t word) const { return bytes_.u16(word * 2); }
  uint32_t u32(size_t word) const { return bytes_.u32(word * 2); }
  ByteView bytes() const { return bytes_; }
  ByteView bytesFrom(size_t word) const { return bytes_.from(word * 2); }

 private:
  ByteView bytes_;
};

struct Record {
  uint16_t function = 0;
  size_t offset = 0;  // of the record in the data
  Params params;
};

// Walks the records that follow the headers.
class RecordCursor {
 public:
  enum class Status { kRecord, kEnd, kMalformed };

  RecordCursor(ByteView data, size_t firstRecord) : data_(data), offset_(firstRecord) {}

  // Reads the next record. kEnd when the data ends on a record boundary;
  // kMalformed for a record of fewer than three words or one that runs past
  // the data (the cursor then stays where it is).
  Status next(Record& record);
  size_t offset() const { return offset_; }

 private:
  ByteView data_;
  size_t offset_;
};

}  // namespace platform::wmf
