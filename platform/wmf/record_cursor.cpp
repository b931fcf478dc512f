/*
 * Steps through length-prefixed records, moving on only once a record is known to be whole.
 */
#include "platform/wmf/record_cursor.h"

namespace platform::wmf {

RecordCursor::Status RecordCursor::next(Record& record) {
  if (offset_ >= data_.size()) return Status::kEnd;
  if (!data_.has(offset_, 6)) return Status::kMalformed;
  const uint64_t words = data_.u32(offset_);
  // Sizes count 16-bit words, header included: 3 means no parameters, and anything less would make
  // `bytes - 6` wrap around.
  if (words < 3) return Status::kMalformed;
  const uint64_t bytes = words * 2;
  if (!data_.has(offset_, bytes)) return Status::kMalformed;
  record.function = data_.u16(offset_ + 4);
  record.offset = offset_;
  record.params = Params(data_.sub(offset_ + 6, bytes - 6));
  offset_ += bytes;
  return Status::kRecord;
}

}  // namespace platform::wmf
