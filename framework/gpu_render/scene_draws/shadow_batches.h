#pragma once
// Shadow casters: the CPU path turns one shadow view's sorted casters into instanced batches over
// rows of their own (the same range building as the camera's opaque pass), the GPU path makes one
// 40-byte shadow-cull row per caster for the shadow-culling kernel, which tests it against every
// shadow view.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/gpu_render/scene_draws/batching.h"
#include "framework/gpu_render/scene_draws/gpu_table/gpu_draw_table.h"
#include "framework/gpu_render/scene_draws/prepared_draw.h"

namespace vesk_render {

// An opaque draw whose shadow word has bit 0 and whose flag word lacks bit 1.
constexpr bool casts_shadow(const PreparedDraw& draw) {
  return draw.kind == DrawClass::opaque && (draw.shadow & 0x1u) != 0 && (draw.flags & kFlagNoShadow) == 0;
}
// (features << 32) | mesh: casters of one pipeline and mesh sort next to each other and merge.
constexpr std::uint64_t shadow_caster_key(const PreparedDraw& draw) {
  return std::uint64_t{draw.features} << 32 | draw.mesh;
}

// The casters of one shadow view and pass, sorted by key then draw index, as batches appended to
// `batches` with their rows; the caller records which batches each view received.
void build_static_shadow_batches(std::span<const SortPair> sorted, std::span<const PreparedDraw> draws,
                                 std::vector<DrawRange>& batches, DrawRowLists& rows);
void build_skinned_shadow_batches(std::span<const SortPair> sorted, std::span<const PreparedDraw> draws,
                                  std::vector<DrawRange>& batches, DrawRowLists& rows);

// 40 bytes: the caster's sphere (bent as the main view bends), its persistent table slot, its
// shadow batch, whether it is skinned, and its identity.
struct ShadowCullRow {
  std::array<float, 4> sphere{};
  std::uint64_t identity = 0;
  std::uint32_t slot = 0;
  std::uint32_t batch = 0;
  std::uint8_t skinned = 0;
  std::array<std::uint8_t, 7> padding{};
  friend bool operator==(const ShadowCullRow&, const ShadowCullRow&) = default;
};
static_assert(sizeof(ShadowCullRow) == 40);

// The caster's row: its slot in the table (shared with any other use of the draw this frame) and
// its batch of kind shadow.
ShadowCullRow shadow_cull_row(const PreparedDraw& draw, GpuDrawTable& table, const DrawView& view);

}  // namespace vesk_render
