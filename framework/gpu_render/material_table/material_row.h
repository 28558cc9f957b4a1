#pragma once
// One material as the scene shaders read it (WGSL module vesk::material): 57 texels of four
// 32-bit words, each word the bit pattern of a float. Counts, masks, handles and flags are stored
// as float values too (handle 1027 is 1027.0); readers convert them back with a saturating cast.
//
// Texels 0..10 hold the factors, 11 + 2k and 12 + 2k the transform, handle and flags of map
// slot k (19 slots, in the order of material_texture_slots), 49 and 50 the toon controls and
// 51..56 the procedural parameters.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "framework/render/asset_lease.h"
#include "framework/render/material/material.h"

namespace vesk_render {

inline constexpr std::uint32_t kMaterialTexels = 57;
inline constexpr std::uint32_t kMaterialRowBytes = kMaterialTexels * 16;  // 912
inline constexpr std::uint32_t kMaterialFactorTexels = 11;
inline constexpr std::uint32_t kMaterialSlots = 19;
inline constexpr std::uint32_t kToonTexel = 49;
inline constexpr std::uint32_t kProceduralTexel = 51;
inline constexpr std::uint32_t kProceduralTexels = 6;
inline constexpr std::uint32_t kSlotMaskTexel = 6;

// Flags of a map slot (texel 12 + 2k, w).
inline constexpr std::uint32_t kSlotFlagSecondUv = 1u << 0;
inline constexpr std::uint32_t kSlotFlagLinear = 1u << 1;

struct MaterialRow {
  std::array<std::uint32_t, kMaterialTexels * 4> words{};

  float get(std::uint32_t texel, std::uint32_t component) const;
  void set(std::uint32_t texel, std::uint32_t component, float value);
  // The float at (texel, component) as an unsigned integer: negative and NaN give 0, values
  // past the range give the maximum.
  std::uint32_t get_u32(std::uint32_t texel, std::uint32_t component) const;
  std::span<const std::byte, kMaterialRowBytes> bytes() const;
  bool operator==(const MaterialRow&) const = default;
};

struct AssetLeaseHash {
  std::size_t operator()(const AssetLease& lease) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{lease.index} << 32) | lease.generation);
  }
};
// The scene pass's texture id -> handle map, shared by the rows and the texture arrays.
using TextureHandleMap = std::unordered_map<AssetLease, std::uint32_t, AssetLeaseHash>;
using LinearHandleSet = std::unordered_set<std::uint32_t>;

// The texel of map slot k's first word pair (transform row 0 and the handle).
constexpr std::uint32_t slot_texel(std::uint32_t slot) { return kMaterialFactorTexels + 2 * slot; }

// The row of `material`: unset optional parts give their defaults, absent slots stay 0, a slot
// whose texture has no handle in `textures` points at the white layer (handle 0). The flags word
// of each slot is its tex_coord; refresh_slot_linear_bits completes it.
MaterialRow build_material_row(const material::Material& material, const TextureHandleMap& textures);

// Texels 51..56 of a procedural material (all zero without one), in row order.
std::array<std::array<float, 4>, kProceduralTexels> pack_procedural_texels(
    const material::ProceduralMaterial& procedural);
// Zeroes texels 51..56 of `row`, then writes the packed texels of `procedural` there.
void write_procedural_texels(MaterialRow& row, const material::ProceduralMaterial& procedural);

// Recomputes every present slot's flags: bit 0 kept, bit 1 set exactly when the slot's handle is
// in `linear`; slots whose mask bit is clear keep only bit 0. Whether the row changed.
bool refresh_slot_linear_bits(MaterialRow& row, const LinearHandleSet& linear);

}  // namespace vesk_render
