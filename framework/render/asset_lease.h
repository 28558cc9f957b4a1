#pragma once
// The key under which the renderer holds an uploaded asset (a texture, a mesh): the slot's index
// and its generation, so that a key kept past the slot's reuse names nothing instead of the
// slot's next asset.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace vesk_render {

struct AssetLease {
  // Both fields are always given: a lease made up of defaults would name slot 0's first asset.
  constexpr AssetLease(std::uint32_t slot_index, std::uint32_t slot_generation)
      : index(slot_index), generation(slot_generation) {}

  std::uint32_t index;
  std::uint32_t generation;
  bool operator==(const AssetLease&) const = default;
};

// Stands for no asset where a record has a lease field but names nothing.
inline constexpr AssetLease kNoAsset{0, std::numeric_limits<std::uint32_t>::max()};

// "AssetLease { index: 3, generation: 7 }", the form every message naming a lease uses.
std::string to_string(const AssetLease& lease);

}  // namespace vesk_render

// Frames and caches keep sets and maps of leases: both words in one.
template <>
struct std::hash<vesk_render::AssetLease> {
  std::size_t operator()(const vesk_render::AssetLease& lease) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{lease.index} << 32) | lease.generation);
  }
};
