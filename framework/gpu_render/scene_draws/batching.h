#pragma once
// Per view, the frame's prepared draws become the passes' instanced ranges over freshly written
// instance rows (the CPU path: layer test, frustum test, sort key, range merging) or entries of
// the GPU draw table that the culling shader tests and orders (the GPU path). The opaque and
// outline passes are split into static and skinned draws; the transmissive set is drawn near to
// far and the translucent set far to near, equal depths in draw-list order.
//
// Sorting is of 16-byte (key, draw index) pairs, not of draws, and since draw indices are unique
// the order is total: any correct sort gives the same ranges. Depths enter the keys through
// `order_key`, so a NaN depth sorts to an end instead of breaking the sort.
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <vector>

#include "framework/gpu_render/instance_table/instance_rows.h"
#include "framework/gpu_render/scene_draws/gpu_table/gpu_draw_table.h"
#include "framework/gpu_render/scene_draws/prepared_draw.h"

namespace vesk_render {

struct SortPair {
  std::uint64_t key = 0;
  std::uint32_t draw = 0;
  friend bool operator==(const SortPair&, const SortPair&) = default;
};

// An instanced draw of the opaque and outline passes.
struct DrawRange {
  std::uint32_t mesh = 0;
  std::uint32_t features = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  friend bool operator==(const DrawRange&, const DrawRange&) = default;
};

// An instanced draw of a sorted set; tag 0 names the static rows, 1 the skinned rows.
struct SortedDrawRange {
  std::uint32_t tag = 0;
  std::uint32_t mesh = 0;
  std::uint32_t features = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  friend bool operator==(const SortedDrawRange&, const SortedDrawRange&) = default;
};

// The CPU row lists the ranges index: static rows with their previous models at the same index,
// and skinned rows.
struct DrawRowLists {
  std::vector<GpuInstance> instances;
  std::vector<vesk_math::Mat4> previous_models;
  std::vector<SkinnedInstanceRow> skinned;
};

// The six range lists of one view, in the order batching fills them.
struct ViewDrawRanges {
  std::vector<DrawRange> opaque_static;
  std::vector<DrawRange> opaque_skinned;
  std::vector<SortedDrawRange> transmissive;
  std::vector<SortedDrawRange> translucent;
  std::vector<DrawRange> outline_static;
  std::vector<DrawRange> outline_skinned;
};

// Bits 63-54 features & 0x3ff, 53-42 mesh & 0xfff, 41-32 material row & 0x3ff, 31-0 the depth's
// order key: pipeline first, then mesh, front to back within a mesh.
std::uint64_t opaque_sort_key(const PreparedDraw& draw, float depth);
// The depth key in the upper word: near first for the transmissive set, far first (complemented)
// for the translucent one.
std::uint64_t sorted_set_key(float depth, bool far_first);
// By key, then draw index, both ascending.
void sort_draw_pairs(std::span<SortPair> pairs);

// A draw asks for an outline with feature bit 0x200 unless its flags bit 0 keeps it off.
constexpr bool asks_outline(const PreparedDraw& draw) {
  return (draw.features & kFeatureOutline) != 0 && (draw.flags & kFlagNoOutline) == 0;
}

// The pairs of a sorted list whose draw asks for an outline, in the list's order.
inline auto outline_draws(std::span<const SortPair> sorted, std::span<const PreparedDraw> draws) {
  return sorted | std::views::filter([draws](const SortPair& pair) { return asks_outline(draws[pair.draw]); });
}

// Grows the last range by one when the current call appended it (the list is longer than
// `start`), it has the same mesh and features and ends at `instance`; otherwise appends
// (mesh, features, instance, 1). Ranges never merge with those of an earlier call.
void push_draw_range(std::vector<DrawRange>& ranges, std::size_t start, std::uint32_t instance, std::uint32_t mesh,
                     std::uint32_t features);
// Each pair's 64-byte row (and its previous model) appended, its range pushed.
void append_static_ranges(std::span<const SortPair> sorted, std::span<const PreparedDraw> draws,
                          std::vector<DrawRange>& ranges, std::vector<GpuInstance>& instances,
                          std::vector<vesk_math::Mat4>& previous_models);
// The same with the 80-byte skinned rows.
void append_skinned_ranges(std::span<const SortPair> sorted, std::span<const PreparedDraw> draws,
                           std::vector<DrawRange>& ranges, std::vector<SkinnedInstanceRow>& skinned);

// Batches the draws of one view (those sharing a bit with `layer_mask`), appending to the row
// lists, the ranges and, when `table` is given, the GPU draw table. `sort` is scratch: cleared at
// the start of each pass, left holding the last pass's pairs.
void batch_draws(std::span<const PreparedDraw> draws, const DrawView& view, std::uint32_t layer_mask,
                 std::vector<SortPair>& sort, DrawRowLists& rows, ViewDrawRanges& ranges, GpuDrawTable* table);

// The scene renderer's per-view name for the same call; the main view uses mask 1.
inline void batch_view_draws(std::span<const PreparedDraw> draws, const DrawView& view, std::uint32_t layer_mask,
                             std::vector<SortPair>& sort, DrawRowLists& rows, ViewDrawRanges& ranges,
                             GpuDrawTable* table) {
  batch_draws(draws, view, layer_mask, sort, rows, ranges, table);
}

}  // namespace vesk_render
