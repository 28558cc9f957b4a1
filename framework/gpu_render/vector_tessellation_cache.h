#pragma once
// Path tessellations kept across frames. A key is the path, its style and the linear part of its
// transform, never the translation, so content that only moves (scrolling, animation) reuses its
// mesh. Entries cost roughly their memory; past the budget the least recently used go first.
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "framework/vector/vector_items.h"

namespace vesk_render {

// Positions under the linear part of the draw transform (the translation is added per frame).
struct TessMesh {
  std::vector<float> positions;  // x, y pairs
  std::vector<std::uint32_t> indices;
};
using SharedMesh = std::shared_ptr<const TessMesh>;

// Keyed SipHash-1-3 with keys drawn per map, so keys from content cannot be aimed at one bucket.
struct TessKeyHash {
  TessKeyHash();
  std::size_t operator()(const std::vector<std::uint32_t>& key) const;
  std::uint64_t key0 = 0;
  std::uint64_t key1 = 0;
};

struct TessCacheEntry {
  SharedMesh mesh;
  std::uint64_t cost = 0;
  std::uint64_t stamp = 0;
};

inline constexpr std::uint64_t kTessellationBudget = 16'777'216;

struct TessellationCache {
  std::unordered_map<std::vector<std::uint32_t>, TessCacheEntry, TessKeyHash> entries;
  std::uint64_t used = 0;
  std::uint64_t counter = 0;
  std::uint64_t budget = kTessellationBudget;
};

// Path elements (kind, then point bits), 5, the style, then a, b, c, d of the transform.
std::vector<std::uint32_t> tessellation_key(const vesk_ui::VectorPath& path, const vesk_ui::PathStyle& style,
                                            const vesk_math::Affine2d& transform);
// 4 × (key words + indices) + 8 × vertices + 48.
std::uint64_t tessellation_cost(std::size_t key_words, const TessMesh& mesh);

// The mesh of the path under the transform's linear part, stroked first for a stroke, filled with
// the style's rule (non-zero for a stroke outline). Null for an unusable transform or a failed
// tessellation. A mesh costlier than the whole budget is handed out without being kept.
SharedMesh tessellate_cached(TessellationCache& cache, const vesk_ui::VectorPath& path,
                             const vesk_ui::PathStyle& style, const vesk_math::Affine2d& transform);

}  // namespace vesk_render
