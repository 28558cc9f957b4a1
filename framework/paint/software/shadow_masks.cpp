/*
 * Keeps the masks in one vector ordered from least to most recently used. A hit in find moves to
 * the back, while keep drops entries from the front until the new mask fits and then appends it.
 */
#include "framework/paint/software/shadow_masks.h"

#include <algorithm>

namespace vesk_paint::software {

std::shared_ptr<const std::vector<std::uint8_t>> ShadowMasks::find(const ShadowMaskKey& key) {
  const auto found = std::ranges::find_if(entries, [&](const Entry& e) { return e.key == key; });
  if (found == entries.end()) return nullptr;
  // Moved to the back, so the masks used last are the ones kept.
  std::rotate(found, found + 1, entries.end());
  return entries.back().mask;
}

void ShadowMasks::keep(const ShadowMaskKey& key, std::shared_ptr<const std::vector<std::uint8_t>> mask) {
  if (mask == nullptr || mask->size() > kMaxBytes) return;
  std::size_t bytes = mask->size();
  for (const Entry& e : entries) bytes += e.mask->size();
  // The byte sum already includes the new mask: with 7 MiB held and 2 MiB coming, the oldest go
  // until the sum is 8 MiB or less.
  while (!entries.empty() && (entries.size() >= kMaxMasks || bytes > kMaxBytes)) {
    bytes -= entries.front().mask->size();
    entries.erase(entries.begin());
  }
  entries.push_back({key, std::move(mask)});
}

}  // namespace vesk_paint::software
