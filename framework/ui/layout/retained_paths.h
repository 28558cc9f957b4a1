#pragma once
// The element each descriptor path of a retained pass was laid out from, in one flat table: the
// paths' bytes side by side in one buffer, the entries in the order they were recorded and an
// open-addressed table of indices (linear probing, at most half full) to find them. A pass records
// every node of its subtree once, so a map of strings would allocate twice per node.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/layout/layout_cache.h"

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
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::uint64_t hash = 0;
    RetainedElement value;
  };
  static std::uint64_t hash_of(std::string_view path);
  std::string_view path_of(const Entry& entry) const { return std::string_view(bytes_).substr(entry.offset, entry.length); }
  void place(std::uint32_t index);
  void grow(std::size_t count);

  std::string bytes_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // one past an entry's index; 0 marks an empty slot
};

}  // namespace vesk_ui
