/*
 * Splits a cache-ordered triangle list into clusters and sorts them so that those facing away from
 * the mesh centre are drawn first. Boundaries come from a simulated vertex cache: hard ones where
 * it gives no help, then softer ones inside them where a cut costs little. Each cluster gets a
 * value from its position and mean normal, the value becomes a small integer key, and a stable
 * counting sort orders the clusters. Triangles keep their order within a cluster, and the cluster
 * starts stay ascending, since each cluster ends where the next one begins.
 */
#include <algorithm>
#include <cmath>

#include "framework/assets/meshopt/optimize.h"

namespace vesk_assets::meshopt {

namespace optimize_overdraw_detail {

using gltf::model::Float3;

// Every stamp is below the counter, so a jump of 17 puts all of them more than 16 behind and each
// vertex misses on its next use. That empties the cache without touching the stamps.
constexpr std::uint32_t kCacheReset = kVertexCacheSize + 1;
// Must cover every key overdraw_sort_keys can return, which is 0 to 2047.
constexpr std::size_t kKeyBuckets = 2048;

std::array<std::uint32_t, 3> triangle_at(std::span<const std::uint32_t> indices, std::size_t t) {
  return {indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
}

Float3 sub(const Float3& a, const Float3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float length_of(const Float3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A triangle starts a hard cluster when the cache, run over the list as it is, misses all of its
// corners: nothing before it helps it, so moving the clusters cannot cost cache efficiency.
std::vector<std::size_t> hard_boundaries(std::span<const std::uint32_t> indices, std::size_t triangle_count,
                                         std::vector<std::uint32_t>& stamps) {
  std::vector<std::size_t> starts;
  std::fill(stamps.begin(), stamps.end(), 0u);
  // With all stamps at zero, starting at 17 makes the cache empty from the first triangle.
  std::uint32_t counter = kCacheReset;
  for (std::size_t t = 0; t < triangle_count; ++t) {
    const std::uint32_t misses = simulate_cache(triangle_at(indices, t), stamps, counter);
    // The first triangle is forced in because one with a repeated corner misses fewer than three
    // times, and the list has to start at 0.
    if (t == 0 || misses == 3) starts.push_back(t);
  }
  return starts;
}

// Cuts each hard cluster where the running miss ratio is within the threshold of the cluster's.
std::vector<std::size_t> soft_boundaries(std::span<const std::uint32_t> indices, std::size_t triangle_count,
                                         std::span<const std::size_t> hard, std::vector<std::uint32_t>& stamps,
                                         float threshold) {
  std::vector<std::size_t> starts;
  // The counter starts again from zero, so stamps left by the previous pass have to go, or they
  // could later pass for recent entries.
  std::fill(stamps.begin(), stamps.end(), 0u);
  std::uint32_t counter = 0;
  for (std::size_t h = 0; h < hard.size(); ++h) {
    const std::size_t start = hard[h];
    const std::size_t end = h + 1 < hard.size() ? hard[h + 1] : triangle_count;
    counter += kCacheReset;
    std::uint32_t cluster_misses = 0;
    // A first run over the cluster from an empty cache measures its overall miss ratio. Misses of
    // 3, 1, 1, 1 give 6 / 4 = 1.5, and a threshold of 1.05 allows 1.575.
    for (std::size_t t = start; t < end; ++t)
      cluster_misses += simulate_cache(triangle_at(indices, t), stamps, counter);
    const float cluster_threshold = static_cast<float>(cluster_misses) / static_cast<float>(end - start) * threshold;

    starts.push_back(start);
    counter += kCacheReset;
    std::uint32_t running_misses = 0;
    std::uint32_t running_triangles = 0;
    for (std::size_t t = start; t < end; ++t) {
      running_misses += simulate_cache(triangle_at(indices, t), stamps, counter);
      running_triangles += 1;
      // The ratio starts high and falls as corners are reused; in that example it goes 3, 2, 1.67,
      // 1.5, so the cut comes after the fourth triangle. Each cut empties the cache again, because
      // the piece may be drawn after any other cluster.
      if (static_cast<float>(running_misses) / static_cast<float>(running_triangles) <= cluster_threshold) {
        starts.push_back(t + 1);
        counter += kCacheReset;
        running_misses = 0;
        running_triangles = 0;
      }
    }
    // The last cut either lies at the cluster's end, where it would start an empty piece, or
    // leaves a tail that never reached the threshold. Dropping it fixes the first case and joins
    // the tail to the piece before it in the second.
    if (starts.back() != start) starts.pop_back();
  }
  return starts;
}

Float3 mesh_centre(std::span<const std::uint32_t> indices, std::size_t triangle_count,
                   std::span<const Float3> positions) {
  Float3 sum{0.0f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < triangle_count * 3; ++i) {
    // Averages over corners, not distinct vertices, so a vertex used by six triangles counts six
    // times.
    const Float3& p = positions[indices[i]];
    sum = {sum[0] + p[0], sum[1] + p[1], sum[2] + p[2]};
  }
  const auto corners = static_cast<float>(triangle_count * 3);
  return {sum[0] / corners, sum[1] / corners, sum[2] / corners};
}

// How far the cluster's area-weighted centre lies in front of the mesh centre along its mean
// normal.
float cluster_sort_value(std::span<const std::uint32_t> indices, std::size_t begin, std::size_t end,
                         std::span<const Float3> positions, const Float3& centre) {
  float area = 0.0f;
  Float3 normal_sum{0.0f, 0.0f, 0.0f};
  Float3 centre_sum{0.0f, 0.0f, 0.0f};
  for (std::size_t t = begin; t < end; ++t) {
    const Float3& p0 = positions[indices[3 * t]];
    const Float3& p1 = positions[indices[3 * t + 1]];
    const Float3& p2 = positions[indices[3 * t + 2]];
    const Float3 e1 = sub(p1, p0);
    const Float3 e2 = sub(p2, p0);
    const Float3 n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // The cross product's length is twice the triangle's area. The factor cancels because the same
    // value weights the centres and forms the total they are divided by.
    const float triangle_area = length_of(n);
    // Divided by 3 because the sum of the three corners is three times the triangle's centre.
    const float weight = triangle_area / 3.0f;
    area += triangle_area;
    for (std::size_t k = 0; k < 3; ++k) {
      normal_sum[k] += n[k];
      centre_sum[k] += (p0[k] + p1[k] + p2[k]) * weight;
    }
  }
  // A cluster of degenerate triangles has no area and no normal. The zero factors keep infinities
  // out, and the sort value comes out as 0.
  const float inverse_area = area == 0.0f ? 0.0f : 1.0f / area;
  const float normal_length = length_of(normal_sum);
  const float inverse_normal = normal_length == 0.0f ? 0.0f : 1.0f / normal_length;
  Float3 offset{};
  Float3 normal{};
  for (std::size_t k = 0; k < 3; ++k) {
    offset[k] = centre_sum[k] * inverse_area - centre[k];
    normal[k] = normal_sum[k] * inverse_normal;
  }
  return offset[0] * normal[0] + offset[1] * normal[1] + offset[2] * normal[2];
}

}  // namespace optimize_overdraw_detail

std::uint32_t simulate_cache(std::array<std::uint32_t, 3> triangle, std::span<std::uint32_t> stamps,
                             std::uint32_t& counter) {
  std::uint32_t misses = 0;
  for (std::uint32_t v : triangle) {
    // The unsigned difference is the entry's age: a stamp of 20 still hits at counter 36 and
    // misses at 37. A hit does not renew the stamp, which is what makes the cache first-in,
    // first-out.
    if (static_cast<std::uint32_t>(counter - stamps[v]) > kVertexCacheSize) {
      stamps[v] = counter;
      ++counter;
      ++misses;
    }
  }
  return misses;
}

std::vector<std::uint16_t> overdraw_sort_keys(std::span<const float> sort_values) {
  // The floor keeps the division below from dividing by zero when all values are 0.
  float largest = 0.001f;
  for (float value : sort_values) {
    if (!std::isnan(value)) largest = std::max(largest, std::fabs(value));
  }
  std::vector<std::uint16_t> keys;
  keys.reserve(sort_values.size());
  for (float value : sort_values) {
    // Maps the largest value to 0 and its negative to 1, so outward clusters get low keys. With a
    // largest value of 1, a value of 0.5 gives 0.25 and key 512.
    const float unit = 0.5f - 0.5f * (value / largest);
    // Also true for an infinite value, since infinity divided by infinity is NaN. The test has to
    // precede the conversion to an integer, which is undefined for NaN.
    if (std::isnan(unit)) {
      keys.push_back(0);
      continue;
    }
    const float clamped = std::clamp(unit, 0.0f, 1.0f);
    const auto key = static_cast<std::uint32_t>(clamped * 2047.0f + 0.5f);
    keys.push_back(static_cast<std::uint16_t>(key & 2047u));
  }
  return keys;
}

std::vector<std::uint32_t> optimize_overdraw(std::span<const std::uint32_t> indices,
                                             std::span<const gltf::model::Float3> positions, float threshold) {
  namespace detail = optimize_overdraw_detail;
  const std::size_t triangle_count = indices.size() / 3;
  if (triangle_count == 0) return {};

  std::vector<std::uint32_t> stamps(positions.size(), 0);
  const std::vector<std::size_t> hard = detail::hard_boundaries(indices, triangle_count, stamps);
  const std::vector<std::size_t> soft = detail::soft_boundaries(indices, triangle_count, hard, stamps, threshold);
  stamps = {};

  const gltf::model::Float3 centre = detail::mesh_centre(indices, triangle_count, positions);
  std::vector<float> sort_values(soft.size());
  for (std::size_t c = 0; c < soft.size(); ++c) {
    const std::size_t end = c + 1 < soft.size() ? soft[c + 1] : triangle_count;
    sort_values[c] = detail::cluster_sort_value(indices, soft[c], end, positions, centre);
  }
  const std::vector<std::uint16_t> keys = overdraw_sort_keys(sort_values);

  // Counting sort, stable, ascending by key.
  std::vector<std::size_t> bucket_starts(detail::kKeyBuckets + 1, 0);
  // Counting one slot higher makes the running sum leave in each bucket the number of smaller
  // keys, its first output place. Keys 5, 2, 5 give the order 1, 0, 2, with the equal keys in
  // their old sequence.
  for (std::uint16_t key : keys) ++bucket_starts[key + 1];
  for (std::size_t b = 1; b <= detail::kKeyBuckets; ++b) bucket_starts[b] += bucket_starts[b - 1];
  std::vector<std::size_t> order(keys.size());
  for (std::size_t c = 0; c < keys.size(); ++c) order[bucket_starts[keys[c]]++] = c;

  std::vector<std::uint32_t> out;
  out.reserve(triangle_count * 3);
  for (std::size_t c : order) {
    // The end comes from the next cluster in the original list, not from the next one in sorted
    // order.
    const std::size_t end = c + 1 < soft.size() ? soft[c + 1] : triangle_count;
    out.insert(out.end(), indices.begin() + static_cast<std::ptrdiff_t>(soft[c] * 3),
               indices.begin() + static_cast<std::ptrdiff_t>(end * 3));
  }
  return out;
}

}  // namespace vesk_assets::meshopt
