/*
 * Reorders the triangles of an index list so that neighbours share vertices a small vertex cache
 * is likely to still hold. The method is greedy: each round emits one triangle, moves its corners
 * to the front of a simulated cache, rescores the cached vertices and picks the best triangle that
 * touches them. The adjacency lists carry a changed vertex score to the triangles still waiting.
 * When the cache leads nowhere, the next unemitted triangle in input order restarts the walk.
 */
#include <algorithm>
#include <array>
#include <optional>

#include "framework/assets/meshopt/optimize.h"

namespace vesk_assets::meshopt {

namespace optimize_vertex_cache_detail {

// Scores by cache position (0 = most recent, the first entry for a vertex outside the cache) and
// by the number of triangles still to be emitted that use the vertex (the last entry for 8 and
// more).
constexpr std::array<float, kVertexCacheSize + 1> kCacheScores{0.0f,   0.779f, 0.791f, 0.789f, 0.981f, 0.843f,
                                                               0.726f, 0.847f, 0.882f, 0.867f, 0.799f, 0.642f,
                                                               0.613f, 0.600f, 0.568f, 0.372f, 0.234f};
constexpr std::array<float, 9> kLiveScores{0.0f, 0.995f, 0.713f, 0.450f, 0.404f, 0.059f, 0.005f, 0.147f, 0.006f};

constexpr std::size_t kMaxCacheDuringStep = kVertexCacheSize + 3;

// A vertex at position 3 with one triangle left scores 0.981 + 0.995 = 1.976; outside the cache
// the same vertex scores 0.995.
float vertex_score(std::size_t cache_position, std::uint32_t live) {
  const float by_position = cache_position < kVertexCacheSize ? kCacheScores[cache_position + 1] : kCacheScores[0];
  return by_position + kLiveScores[std::min<std::size_t>(live, kLiveScores.size() - 1)];
}

// Per vertex the triangles not yet emitted that use it: a slice of one flat list, shrinking as
// triangles leave it.
struct Adjacency {
  std::vector<std::uint32_t> live;
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint32_t> triangles;

  // Counting sort by vertex: indices 0 1 2, 2 1 3 give live {1, 2, 2, 1}, offsets {0, 1, 3, 5} and
  // triangles {0, 0, 1, 0, 1, 1}. Each index must be below vertex_count, as it is used unchecked
  // as a subscript.
  Adjacency(std::span<const std::uint32_t> indices, std::size_t triangle_count, std::size_t vertex_count)
      : live(vertex_count, 0), offsets(vertex_count, 0), triangles(triangle_count * 3) {
    for (std::size_t i = 0; i < triangle_count * 3; ++i) ++live[indices[i]];
    std::uint32_t sum = 0;
    for (std::size_t v = 0; v < vertex_count; ++v) {
      offsets[v] = sum;
      sum += live[v];
    }
    std::vector<std::uint32_t> filled(vertex_count, 0);
    for (std::size_t i = 0; i < triangle_count * 3; ++i) {
      const std::uint32_t v = indices[i];
      triangles[offsets[v] + filled[v]++] = static_cast<std::uint32_t>(i / 3);
    }
  }

  std::span<std::uint32_t> of(std::uint32_t v) { return {triangles.data() + offsets[v], live[v]}; }

  // live[v] is also the slice's length, so the last entry overwrites the removed one and the count
  // drops; order isn't kept. One call removes one entry, which fits a triangle that names a vertex
  // twice and is listed twice.
  void remove(std::uint32_t v, std::uint32_t triangle) {
    std::span<std::uint32_t> list = of(v);
    auto found = std::find(list.begin(), list.end(), triangle);
    if (found == list.end()) return;
    *found = list.back();
    --live[v];
  }
};

}  // namespace optimize_vertex_cache_detail

std::vector<std::uint32_t> optimize_vertex_cache(std::span<const std::uint32_t> indices, std::size_t vertex_count) {
  namespace detail = optimize_vertex_cache_detail;
  std::vector<std::uint32_t> out;
  if (indices.size() < 3) return out;
  // One or two indices left over after the last whole triangle are dropped.
  const std::size_t triangle_count = indices.size() / 3;
  out.reserve(triangle_count * 3);

  detail::Adjacency adjacency(indices, triangle_count, vertex_count);
  std::vector<float> vertex_scores(vertex_count);
  for (std::size_t v = 0; v < vertex_count; ++v) {
    vertex_scores[v] = detail::vertex_score(kVertexCacheSize, adjacency.live[v]);
  }
  std::vector<float> triangle_scores(triangle_count);
  for (std::size_t t = 0; t < triangle_count; ++t) {
    float score = 0.0f;
    for (std::size_t c = 0; c < 3; ++c) score += vertex_scores[indices[3 * t + c]];
    triangle_scores[t] = score;
  }
  std::vector<std::uint8_t> emitted(triangle_count, 0);

  std::vector<std::uint32_t> cache;
  std::vector<std::uint32_t> next_cache;
  cache.reserve(detail::kMaxCacheDuringStep);
  next_cache.reserve(detail::kMaxCacheDuringStep);

  std::size_t cursor = 1;
  std::optional<std::uint32_t> next = 0;
  while (next) {
    const std::uint32_t t = *next;
    const std::array<std::uint32_t, 3> corners{indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
    out.insert(out.end(), corners.begin(), corners.end());
    emitted[t] = 1;
    triangle_scores[t] = 0.0f;

    next_cache.assign(corners.begin(), corners.end());
    for (std::uint32_t v : cache) {
      if (v != corners[0] && v != corners[1] && v != corners[2]) next_cache.push_back(v);
    }
    std::swap(cache, next_cache);
    // Done before the rescoring, so that the live counts leave out t and it can't be picked again.
    for (std::uint32_t v : corners) adjacency.remove(v, t);

    float best_score = 0.0f;
    next.reset();
    // The list may still hold up to three entries past kVertexCacheSize here. They score as
    // outside the cache, which takes the lost position bonus off their triangles before the
    // entries are cut.
    for (std::size_t position = 0; position < cache.size(); ++position) {
      const std::uint32_t v = cache[position];
      if (adjacency.live[v] == 0) continue;
      const float score = detail::vertex_score(position, adjacency.live[v]);
      const float change = score - vertex_scores[v];
      vertex_scores[v] = score;
      for (std::uint32_t live_triangle : adjacency.of(v)) {
        triangle_scores[live_triangle] += change;
        if (triangle_scores[live_triangle] > best_score) {
          best_score = triangle_scores[live_triangle];
          next = live_triangle;
        }
      }
    }
    if (cache.size() > kVertexCacheSize) cache.resize(kVertexCacheSize);

    // The cursor only moves forward, as an emitted triangle stays emitted, so all these searches
    // together cost one pass over the triangles.
    if (!next) {
      while (cursor < triangle_count && emitted[cursor]) ++cursor;
      if (cursor < triangle_count) next = static_cast<std::uint32_t>(cursor);
    }
  }
  return out;
}

}  // namespace vesk_assets::meshopt
