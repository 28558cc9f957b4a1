#include "framework/ui/layout/retained_paths.h"

#include "framework/ui/layout/value_hasher.h"

namespace vesk_ui {

// Eight bytes at a time, as the change-detection hashes take text: a pass records a path for every
// node, and a byte-wise string hash costs several times this for paths of a few dozen bytes. The
// index compares every path it meets under a hash, so the hash's quality decides speed only.
std::uint64_t RetainedPaths::hash_of(std::string_view path) {
  ValueHasher hasher;
  hasher.text(path);
  return hasher.finish();
}

void RetainedPaths::reserve(std::size_t count) {
  entries_.reserve(count);
  positions_.reserve(count);
}

void RetainedPaths::record(std::string_view path, const Element& element) {
  const std::uint64_t hash = hash_of(path);
  const PositionIndex::Probe probe =
      positions_.probe_for_add(hash, [&](std::size_t position) { return path_of(entries_[position]) == path; });
  if (probe.position != PositionIndex::kNone) {
    entries_[probe.position].value.element = nullptr;
    return;
  }
  const std::size_t offset = bytes_.size();
  bytes_.append(path);
  entries_.push_back(Entry{offset, path.size(), RetainedElement{&element, element.style}});
  positions_.add(probe, hash);
}

const RetainedElement* RetainedPaths::find(std::string_view path) const {
  const std::size_t found =
      positions_.find(hash_of(path), [&](std::size_t position) { return path_of(entries_[position]) == path; });
  return found == PositionIndex::kNone ? nullptr : &entries_[found].value;
}

}  // namespace vesk_ui
