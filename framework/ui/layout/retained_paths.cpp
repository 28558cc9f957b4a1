#include "framework/ui/layout/retained_paths.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace vesk_ui {

std::uint64_t RetainedPaths::hash_of(std::string_view path) { return std::hash<std::string_view>{}(path); }

void RetainedPaths::reserve(std::size_t count) {
  entries_.reserve(count);
  if ((count + 1) * 2 > slots_.size()) grow(count);
}

void RetainedPaths::grow(std::size_t count) {
  const std::size_t size = std::max<std::size_t>(16, std::bit_ceil((count + 1) * 2));
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) place(static_cast<std::uint32_t>(i));
}

void RetainedPaths::place(std::uint32_t index) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(entries_[index].hash) & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = index + 1;
}

void RetainedPaths::record(std::string_view path, const Element& element) {
  if ((entries_.size() + 1) * 2 > slots_.size()) grow(std::max<std::size_t>(entries_.size() + 1, entries_.size() * 2));
  const std::uint64_t hash = hash_of(path);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    Entry& entry = entries_[slots_[at] - 1];
    if (entry.hash == hash && path_of(entry) == path) {
      entry.value.element = nullptr;
      return;
    }
  }
  const std::size_t offset = bytes_.size();
  bytes_.append(path);
  entries_.push_back(Entry{offset, path.size(), hash, RetainedElement{&element, element.style}});
  slots_[at] = static_cast<std::uint32_t>(entries_.size());
}

const RetainedElement* RetainedPaths::find(std::string_view path) const {
  if (slots_.empty()) return nullptr;
  const std::uint64_t hash = hash_of(path);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = static_cast<std::size_t>(hash) & mask; slots_[at] != 0; at = (at + 1) & mask) {
    const Entry& entry = entries_[slots_[at] - 1];
    if (entry.hash == hash && path_of(entry) == path) return &entry.value;
  }
  return nullptr;
}

}  // namespace vesk_ui
