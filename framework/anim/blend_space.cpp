/*
 * Turns an AnimMotion and the layer's parameters into weighted clip indices. sample_blend_space
 * picks one sampler by the motion's kind; each works out shares by clip name or point index, and
 * names become indices only in resolve_blend_entries. The two-dimensional path first finds a
 * triangle or nearest hull edge, then passes its raw shares through normalise_blend_weights.
 * Nothing is kept between calls. Indices the builder stored are checked when used, and a bad one
 * stops the program, while an unknown clip name merely drops its entry.
 */
#include "framework/anim/blend_space.h"

#include <cmath>
#include <fmt/format.h>

#include "framework/anim/anim_math.h"
#include "framework/base/fatal.h"
#include "framework/base/overloaded.h"

namespace vesk_anim {

namespace {

// Serves three tests: the smallest divisor between two 1D samples, the slack at a triangle's
// border, and the share below which a candidate is dropped.
constexpr float kBlendEpsilon = 1e-6f;

// Positions ordered ascending with NaN last, a strict weak order even for NaN positions, which
// a plain < is not.
bool position_before(float a, float b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

BlendWeights sample_clip_motion(const Clip& motion, const AnimatorSource& source) {
  BlendWeights weights;
  if (const auto clip = resolve_clip_ref(source, motion.clip)) weights.push_back({*clip, 1.0f});
  return weights;
}

// The samples may be listed in any order, so indices are sorted and the space itself stays
// untouched. The sort is stable, which keeps samples at equal positions in list order.
BlendWeights sample_space_1d(const BlendSpace1d& space, const AnimatorSource& source, float h) {
  const std::size_t k = space.samples.size();
  if (k == 0) return {};
  std::vector<std::size_t> sorted(k);
  for (std::size_t i = 0; i < k; ++i) sorted[i] = i;
  std::ranges::stable_sort(sorted, [&space](std::size_t a, std::size_t b) {
    return position_before(space.samples[a].position, space.samples[b].position);
  });
  const auto& at = [&](std::size_t i) -> const BlendSample1d& { return space.samples[sorted[i]]; };

  // The entries hold views into the strings of space.samples, so they must be resolved before the
  // space changes.
  FixedList<BlendEntry, 2> entries;
  if (h <= at(0).position) {
    entries.push_back({at(0).clip_name, 1.0f});
  } else if (h >= at(k - 1).position) {
    entries.push_back({at(k - 1).clip_name, 1.0f});
  } else {
    for (std::size_t i = 0; i + 1 < k; ++i) {
      const BlendSample1d& a = at(i);
      const BlendSample1d& b = at(i + 1);
      if (a.position <= h && h <= b.position) {
        // With samples at 1 and 3 and h = 1.5, u is 0.25, giving shares 0.75 and 0.25. The lower
        // bound on the divisor covers two samples at one position.
        const float u = clamp_float((h - a.position) / max_float(b.position - a.position, kBlendEpsilon), 0.0f, 1.0f);
        entries.push_back({a.clip_name, 1.0f - u});
        entries.push_back({b.clip_name, u});
        break;
      }
    }
    // Only a NaN parameter falls between no pair.
    if (entries.empty()) entries.push_back({at(0).clip_name, 1.0f});
  }
  return resolve_blend_entries({entries.begin(), entries.end()}, source);
}

const BlendPoint2d& point_at(const BlendSpace2d& space, std::uint64_t index) {
  if (index >= space.points.size()) {
    vesk::fatal(fmt::format("blend space names point {} of its {} points", index, space.points.size()));
  }
  return space.points[index];
}

// Coordinates a and b are the shares of p1 and p2, and c is the rest, for p0. The first triangle
// that contains the point wins, so on a shared edge the list order decides.
BlendCandidates candidates_2d(const BlendSpace2d& space, BlendParams p) {
  for (const BlendTriangle& t : space.triangles) {
    const float dx = p.x - t.ox;
    const float dy = p.y - t.oy;
    const float a = t.m00 * dx + t.m01 * dy;
    const float b = t.m10 * dx + t.m11 * dy;
    const float c = 1.0f - a - b;
    // Rounding can make a share slightly negative on a border, for example -5e-7. The slack still
    // accepts the triangle, and max_float then lifts that share to 0.
    if (a >= -kBlendEpsilon && b >= -kBlendEpsilon && c >= -kBlendEpsilon) {
      const std::array<BlendCandidate, 3> found{{
          {t.p0, max_float(c, 0.0f)},
          {t.p1, max_float(a, 0.0f)},
          {t.p2, max_float(b, 0.0f)},
      }};
      return normalise_blend_weights(found);
    }
  }
  BlendCandidates nearest_point;
  // Without triangles or edges to project on, the first point plays alone; the caller has ruled
  // out an empty point list.
  if (space.hull_edges.empty()) {
    nearest_point.push_back({0, 1.0f});
    return nearest_point;
  }
  bool have = false;
  float best_distance = 0.0f;
  HullEdge best_edge{};
  float best_v = 0.0f;
  for (const HullEdge& edge : space.hull_edges) {
    const BlendPoint2d& pa = point_at(space, edge.a);
    const BlendPoint2d& pb = point_at(space, edge.b);
    const float ex = pb.x - pa.x;
    const float ey = pb.y - pa.y;
    float v = ((p.x - pa.x) * ex + (p.y - pa.y) * ey) / (ex * ex + ey * ey);
    // An edge whose ends coincide gives 0 / 0 here; the NaN becomes 0, which selects the edge's
    // first point.
    v = std::isnan(v) ? 0.0f : clamp_float(v, 0.0f, 1.0f);
    const float qx = pa.x + v * ex - p.x;
    const float qy = pa.y + v * ey - p.y;
    const float distance = qx * qx + qy * qy;
    // Squared distances suffice for comparing. On a tie the earlier edge stays.
    if (!have || distance < best_distance) {
      have = true;
      best_distance = distance;
      best_edge = edge;
      best_v = v;
    }
  }
  const std::array<BlendCandidate, 2> found{{{best_edge.a, 1.0f - best_v}, {best_edge.b, best_v}}};
  return normalise_blend_weights(found);
}

BlendWeights sample_space_2d(const BlendSpace2d& space, const AnimatorSource& source, BlendParams params) {
  if (space.points.empty()) return {};
  if (space.points.size() == 1) {
    const BlendEntry only{space.points[0].clip_name, 1.0f};
    return resolve_blend_entries({&only, 1}, source);
  }
  const BlendCandidates candidates = candidates_2d(space, params);
  FixedList<BlendEntry, 3> entries;
  for (const BlendCandidate& c : candidates) entries.push_back({point_at(space, c.point).clip_name, c.weight});
  return resolve_blend_entries({entries.begin(), entries.end()}, source);
}

}  // namespace

void fixed_list_overflow(std::size_t capacity) {
  vesk::fatal(fmt::format("a list of at most {} entries was given one more", capacity));
}

BlendWeights resolve_blend_entries(std::span<const BlendEntry> entries, const AnimatorSource& source) {
  BlendWeights weights;
  for (const BlendEntry& entry : entries) {
    // The share of a dropped name is not handed to the others: 0.75 and 0.25 with the second
    // unknown leaves a single entry of 0.75.
    if (const auto clip = resolve_clip_name(source, entry.clip_name)) weights.push_back({*clip, entry.weight});
  }
  return weights;
}

BlendCandidates normalise_blend_weights(std::span<const BlendCandidate> candidates) {
  std::array<BlendCandidate, 3> kept{};
  std::size_t count = 0;
  float sum = 0.0f;
  for (const BlendCandidate& c : candidates) {
    // Written as a negated comparison so that a NaN weight is dropped too.
    if (!(c.weight > kBlendEpsilon)) continue;
    if (count == kept.size()) vesk::fatal("more than three blend candidates carry weight");
    kept[count++] = c;
    sum += c.weight;
  }
  BlendCandidates result;
  if (count == 0) {
    // When no candidate carries weight, the first one listed takes all of it, so only an empty
    // input gives an empty result.
    if (!candidates.empty()) result.push_back({candidates[0].point, 1.0f});
    return result;
  }
  if (count == 1) {
    result.push_back({kept[0].point, 1.0f});
    return result;
  }
  // Dropped candidates leave a gap in the sum, so the survivors are scaled: 0.6 and 0.3 become
  // about 0.667 and 0.333.
  for (std::size_t i = 0; i < count; ++i) kept[i].weight /= sum;
  for (std::size_t i = 0; i < count; ++i) {
    if (kept[i].weight >= 0.999999f) {
      result.push_back({kept[i].point, 1.0f});
      return result;
    }
  }
  for (std::size_t i = 0; i < count; ++i) result.push_back(kept[i]);
  return result;
}

BlendWeights sample_blend_space(const AnimMotion& motion, const AnimatorSource& source, BlendParams params) {
  return std::visit(vesk::Overloaded{
                        [&](const Clip& m) { return sample_clip_motion(m, source); },
                        [&](const BlendSpace1d& m) { return sample_space_1d(m, source, params.x); },
                        [&](const BlendSpace2d& m) { return sample_space_2d(m, source, params); },
                    },
                    motion);
}

float weighted_duration(const BlendWeights& weights, const AnimatorSource& source) {
  float total = 0.0f;
  // A one-second clip at 0.75 and a two-second clip at 0.25 give 1.25 seconds.
  for (const BlendWeight& w : weights) total += clip_duration(source, w.clip) * w.weight;
  return total;
}

}  // namespace vesk_anim
