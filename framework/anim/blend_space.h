#pragma once
// What an animator state plays: one clip, or a one- or two-dimensional blend space, turned by the
// layer's blend parameters into at most three weighted clips.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/anim/clip_source.h"

namespace vesk_anim {

// A list of at most N values kept in place, so sampling a blend space allocates nothing.
// Appending past N stops the program: every caller knows its bound.
template <class T, std::size_t N>
class FixedList {
 public:
  void push_back(const T& value);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  T& operator[](std::size_t i) { return items_[i]; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + size_; }
  T* begin() { return items_.data(); }
  T* end() { return items_.data() + size_; }
  friend bool operator==(const FixedList& a, const FixedList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::array<T, N> items_{};
  std::size_t size_ = 0;
};

[[noreturn]] void fixed_list_overflow(std::size_t capacity);

template <class T, std::size_t N>
void FixedList<T, N>::push_back(const T& value) {
  if (size_ == N) fixed_list_overflow(N);
  items_[size_++] = value;
}

struct BlendWeight {
  std::uint64_t clip = 0;  // index into the source's clip list
  float weight = 0.0f;
  friend bool operator==(const BlendWeight&, const BlendWeight&) = default;
};
using BlendWeights = FixedList<BlendWeight, 3>;

// A triangulated point's share before its name is resolved.
struct BlendCandidate {
  std::uint64_t point = 0;
  float weight = 0.0f;
  friend bool operator==(const BlendCandidate&, const BlendCandidate&) = default;
};
using BlendCandidates = FixedList<BlendCandidate, 3>;

struct BlendParams {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const BlendParams&, const BlendParams&) = default;
};

struct BlendSample1d {
  std::string clip_name{};
  float position = 0.0f;
  friend bool operator==(const BlendSample1d&, const BlendSample1d&) = default;
};

struct BlendPoint2d {
  std::string clip_name{};
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const BlendPoint2d&, const BlendPoint2d&) = default;
};

// (m00, m01; m10, m11) is the inverse of the matrix whose columns are p1 − p0 and p2 − p0, and the
// origin is p0's position, so that the weights come out barycentric.
struct BlendTriangle {
  float m00 = 0.0f, m01 = 0.0f, m10 = 0.0f, m11 = 0.0f;
  std::uint64_t p0 = 0, p1 = 0, p2 = 0;
  float ox = 0.0f, oy = 0.0f;
  friend bool operator==(const BlendTriangle&, const BlendTriangle&) = default;
};

struct HullEdge {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  friend bool operator==(const HullEdge&, const HullEdge&) = default;
};

struct Clip {
  ClipRef clip{};
  friend bool operator==(const Clip&, const Clip&) = default;
};
struct BlendSpace1d {
  std::vector<BlendSample1d> samples{};
  friend bool operator==(const BlendSpace1d&, const BlendSpace1d&) = default;
};
// Triangulating the points and deriving the triangles and hull edges is the builder's work; the
// sampler takes them as given.
struct BlendSpace2d {
  std::vector<BlendPoint2d> points{};
  std::vector<BlendTriangle> triangles{};
  std::vector<HullEdge> hull_edges{};
  friend bool operator==(const BlendSpace2d&, const BlendSpace2d&) = default;
};
using AnimMotion = std::variant<Clip, BlendSpace1d, BlendSpace2d>;

// A clip named by a blend space, with its share.
struct BlendEntry {
  std::string_view clip_name{};
  float weight = 0.0f;
};

// The entries whose names resolve, as (clip, weight), in entry order; the others are dropped.
BlendWeights resolve_blend_entries(std::span<const BlendEntry> entries, const AnimatorSource& source);

// Candidates above 1e-6 renormalised to sum 1; one at 0.999999 or more stands alone. More than
// three candidates above the threshold stops the program.
BlendCandidates normalise_blend_weights(std::span<const BlendCandidate> candidates);

BlendWeights sample_blend_space(const AnimMotion& motion, const AnimatorSource& source, BlendParams params);

// Σ duration × weight over the entries; 0 for none.
float weighted_duration(const BlendWeights& weights, const AnimatorSource& source);

}  // namespace vesk_anim
