/*
 * Fills object slots lowest first, using a search hint that add() moves up and remove() pulls back
 * down.
 */
#include "platform/wmf/objects.h"

namespace platform::wmf {

bool ObjectTable::add(Object object) {
  size_t index = lowestFree_;
  while (index < slots_.size() && !std::holds_alternative<std::monostate>(slots_[index])) ++index;
  if (index == slots_.size()) {
    // Only growth is capped: a freed slot can be filled again even when the table has reached its
    // capacity.
    if (slots_.size() >= capacity_) return false;
    slots_.emplace_back();
  }
  slots_[index] = std::move(object);
  lowestFree_ = index + 1;
  return true;
}

const Object* ObjectTable::get(size_t index) const {
  if (index >= slots_.size() || std::holds_alternative<std::monostate>(slots_[index])) return nullptr;
  return &slots_[index];
}

void ObjectTable::remove(size_t index) {
  if (index >= slots_.size()) return;
  slots_[index] = std::monostate{};
  if (index < lowestFree_) lowestFree_ = index;
}

}  // namespace platform::wmf
