/*
 * Turns a path, its style and its transform into a triangle mesh, reusing an earlier mesh when the
 * same key comes back. A call builds the key, looks it up, and on a miss outlines and tessellates
 * the path, evicts old entries until the new one fits, and stores it. The caller owns the cache
 * and nothing here locks it, so calls on one cache must not overlap. Between calls, used equals
 * the sum of the stored entries' costs.
 */
#include "framework/gpu_render/vector_tessellation_cache.h"

#include <bit>
#include <random>

#include "framework/base/hash.h"
#include "framework/vector/rasterize.h"
#include "framework/vector/tessellate.h"

namespace vesk_render {

namespace {

// The key holds the exact bits, so 0.0 and -0.0 give different keys, and a NaN matches itself when
// its bits are the same.
void push_float(std::vector<std::uint32_t>& key, float v) { key.push_back(std::bit_cast<std::uint32_t>(v)); }
void push_point(std::vector<std::uint32_t>& key, vesk_math::Vec2 p) {
  push_float(key, p.x);
  push_float(key, p.y);
}

}  // namespace

TessKeyHash::TessKeyHash() {
  // Drawn once at construction and then left alone: a map needs equal keys to keep hashing alike
  // for as long as it holds them.
  std::random_device device;
  key0 = (std::uint64_t{device()} << 32) | device();
  key1 = (std::uint64_t{device()} << 32) | device();
}

std::size_t TessKeyHash::operator()(const std::vector<std::uint32_t>& key) const {
  return vesk::siphash13(key0, key1, std::as_bytes(std::span(key)));
}

std::vector<std::uint32_t> tessellation_key(const vesk_ui::VectorPath& path, const vesk_ui::PathStyle& style,
                                            const vesk_math::Affine2d& transform) {
  using vesk_ui::PathEl;
  std::vector<std::uint32_t> key;
  // Only an estimate: a cubic takes seven words, and long dash lists can also make the vector
  // grow.
  key.reserve(path.elements().size() * 5 + 16);
  for (const PathEl& el : path.elements()) {
    key.push_back(el.kind());
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, PathEl::MoveTo> || std::is_same_v<E, PathEl::LineTo>) {
            push_point(key, e.value);
          } else if constexpr (std::is_same_v<E, PathEl::QuadTo>) {
            push_point(key, e.control);
            push_point(key, e.to);
          } else if constexpr (std::is_same_v<E, PathEl::CubicTo>) {
            push_point(key, e.control1);
            push_point(key, e.control2);
            push_point(key, e.to);
          }
        },
        el.value);
  }
  key.push_back(5);
  if (const auto* fill = std::get_if<vesk_ui::PathStyle::Fill>(&style.value)) {
    key.push_back(0);
    key.push_back(static_cast<std::uint32_t>(fill->value));
  } else {
    const auto& stroke = std::get<vesk_ui::PathStyle::Stroke>(style.value).value;
    key.push_back(1);
    push_float(key, stroke.width);
    key.push_back(static_cast<std::uint32_t>(stroke.join));
    push_float(key, stroke.miter_limit);
    key.push_back(static_cast<std::uint32_t>(stroke.cap));
    if (!stroke.dash) {
      key.push_back(0);
    } else {
      key.push_back(1);
      push_float(key, stroke.dash->offset);
      // No interval count is written. Exactly four transform words follow, so the key's length
      // settles how many intervals there are.
      for (float v : stroke.dash->intervals) push_float(key, v);
    }
  }
  push_float(key, transform.x_axis.x);
  push_float(key, transform.x_axis.y);
  push_float(key, transform.y_axis.x);
  push_float(key, transform.y_axis.y);
  return key;
}

std::uint64_t tessellation_cost(std::size_t key_words, const TessMesh& mesh) {
  // A key of 18 words with 4 vertices (8 floats) and 6 indices costs 4 × 24 + 8 × 4 + 48 = 176.
  return 4 * (key_words + mesh.indices.size()) + 8 * (mesh.positions.size() / 2) + 48;
}

SharedMesh tessellate_cached(TessellationCache& cache, const vesk_ui::VectorPath& path,
                             const vesk_ui::PathStyle& style, const vesk_math::Affine2d& transform) {
  if (!vesk_vector::usable_transform(transform)) return nullptr;
  auto key = tessellation_key(path, style, transform);
  // Rises on hits and misses alike, so no two entries share a stamp and the smallest stamp is the
  // least recently used.
  ++cache.counter;
  if (auto hit = cache.entries.find(key); hit != cache.entries.end()) {
    hit->second.stamp = cache.counter;
    return hit->second.mesh;
  }
  vesk_math::Affine2d linear = transform;
  // The key leaves out the translation, so the mesh must too; otherwise a later hit at another
  // position would get a displaced mesh.
  linear.translation = {};
  const auto outline = vesk_vector::device_outline(path, style, linear, vesk_vector::kTessellationTolerance);
  // Failures are not cached, so the same path is tried again on the next call.
  if (!outline) return nullptr;
  const auto* fill = std::get_if<vesk_ui::PathStyle::Fill>(&style.value);
  auto tessellated = vesk_vector::tessellate_fill(*outline, fill ? fill->value : vesk_ui::FillRule::NonZero);
  if (!tessellated) return nullptr;
  auto mesh = std::make_shared<TessMesh>(TessMesh{std::move(tessellated->vertices), std::move(tessellated->indices)});
  const std::uint64_t cost = tessellation_cost(key.size(), *mesh);
  // Without this exit a mesh that can never fit would first empty the cache. Past it the cost is
  // within the budget, so the loop below ends with enough room.
  if (cost > cache.budget) return mesh;
  while (cache.used + cost > cache.budget && !cache.entries.empty()) {
    auto oldest = cache.entries.begin();
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
      if (it->second.stamp < oldest->second.stamp) oldest = it;
    }
    cache.used -= oldest->second.cost;
    // This drops only the cache's share; a caller still holding the mesh keeps it alive.
    cache.entries.erase(oldest);
  }
  cache.used += cost;
  cache.entries.emplace(std::move(key), TessCacheEntry{mesh, cost, cache.counter});
  return mesh;
}

}  // namespace vesk_render
