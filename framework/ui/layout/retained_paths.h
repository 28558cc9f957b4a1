#pragma once
// The element each descriptor path of a retained pass was laid out from, in one flat table: the
// paths' bytes side by side in one buffer, the entries in the order they were recorded and a
// PositionIndex to find them. A pass records every node of its subtree once, so a map of strings
// would allocate twice per node.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/position_index.h"

namespace vesk_ui {

class RetainedPaths {
 public:
  // Room for `count` paths, so that recording them grows nothing but the byte buffer.
  void reserve(std::size_t count);
  // Records the element and its style under `path`. A path met twice is poisoned: its element
  // becomes null (it names no one element), and it keeps the style recorded first.
  void record(std::string_view path, const Element& element);
  // The entry recorded under `path`, or null.
  const RetainedElement* find(std::string_view path) const;
  // The count of distinct paths recorded.
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::size_t offset = 0;
    std::size_t length = 0;
    RetainedElement value;
  };
  static std::uint64_t hash_of(std::string_view path);
  std::string_view path_of(const Entry& entry) const { return std::string_view(bytes_).substr(entry.offset, entry.length); }

  std::string bytes_;
  std::vector<Entry> entries_;
  PositionIndex positions_;
};

}  // namespace vesk_ui
