#include "framework/ui/layout/retained_paths.h"

#include <cstring>

namespace vesk_ui {

// Eight bytes at a time through the word hash the pass caches use, the length folded in with the
// last bytes: a pass records a path for every node, and a byte-wise string hash costs several
// times this for paths of a few dozen bytes. Fixed keys, as the standard hash has: the index
// compares every path it meets under a hash, so its quality decides speed only.
std::uint64_t RetainedPaths::hash_of(std::string_view path) {
  WordHash hash({0x2545F4914F6CDD1Dull, 0x9FB21C651E98DF25ull});
  const char* bytes = path.data();
  std::size_t left = path.size();
  for (; left >= 8; left -= 8, bytes += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    hash.write(word);
  }
  // The bytes left, fewer than eight, as the low bytes of a word: read as the path's last eight
  // bytes shifted down where there are eight, so no read has a length only known at run time.
  std::uint64_t last = 0;
  if (left > 0 && path.size() >= 8) {
    std::memcpy(&last, path.data() + path.size() - 8, 8);
    last >>= 8 * (8 - left);
  } else {
    for (std::size_t i = 0; i < left; ++i) last |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  hash.write(last ^ (std::uint64_t{path.size()} << 56));
  return hash.finish();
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
