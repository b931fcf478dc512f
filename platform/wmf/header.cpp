#include "platform/wmf/header.h"

namespace platform::wmf {
namespace {

constexpr size_t kPlaceableSize = 22;
constexpr size_t kStandardSize = 18;

bool IsStandardHeader(ByteView data, size_t at) {
  if (!data.has(at, kStandardSize)) return false;
  const uint16_t type = data.u16(at);          // 1 memory, 2 disk
  const uint16_t headerWords = data.u16(at + 2);
  const uint16_t version = data.u16(at + 4);   // 0x0100 or 0x0300
  return (type == 1 || type == 2) && headerWords == 9 &&
         (version == 0x0100 || version == 0x0300);
}

}  // namespace

bool StartsLikeMetafile(ByteView data) {
  return data.u32(0) == kPlaceableKey || IsStandardHeader(data, 0);
}

std::optional<MetafileHeader> ReadHeader(ByteView data) {
  MetafileHeader header;
  size_t at = 0;
  if (data.u32(0) == kPlaceableKey) {
    if (!data.has(0, kPlaceableSize)) return std::nullopt;
    PlaceableHeader placeable;
    placeable.bounds = QRect(QPoint(data.s16(6), data.s16(8)),
                             QPoint(data.s16(10), data.s16(12)));
    placeable.unitsPerInch = data.u16(14);
    uint16_t sum = 0;
    for (size_t word = 0; word < 10; ++word) sum ^= data.u16(word * 2);
    placeable.checksumMatches = sum == data.u16(20);
    if (placeable.unitsPerInch == 0) return std::nullopt;
    header.placeable = placeable;
    at = kPlaceableSize;
  }
  if (!IsStandardHeader(data, at)) return std::nullopt;
  header.firstRecord = at + kStandardSize;
  header.declaredEnd = at + size_t(data.u32(at + 6)) * 2;
  header.objectCount = data.u16(at + 10);
  return header;
}

}  // namespace platform::wmf
