/*
 * Turns one source's position, motion, cone and blockage into the direction, gain, pitch ratio and
 * cutoff heard by a listener. spatialize takes the unit vector and distance from listener to
 * source, and passes them to the cone, Doppler and distance helpers. The gains multiply together,
 * so a zero from one silences the source. Nothing is kept between calls.
 */
#include "framework/audio/spatial/spatialize.h"

#include <algorithm>
#include <cmath>

namespace vesk_audio {

namespace {

constexpr float kSpeedOfSound = 343.0f;
constexpr float kMaxSpeed = 325.85f;  // 0.95 × the speed of sound
constexpr float kDegreesPerRadian = 57.29578f;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 scale(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float length(const Vec3& a) { return std::sqrt(dot(a, a)); }

// A vector too short or not finite to have a direction normalises to zero.
Vec3 normalised(const Vec3& a) {
  const float n = length(a);
  // Negating the comparison makes a NaN length fail it too; the finite check catches overflow to
  // infinity.
  if (!(n >= 1e-8f) || !std::isfinite(n)) return {0.0f, 0.0f, 0.0f};
  return scale(a, 1.0f / n);
}
bool is_zero(const Vec3& a) { return a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f; }

// A cone direction with no usable length means the source radiates equally all round.
float cone_gain(const SpatialParams& p, const Vec3& u) {
  const Vec3 c = normalised(p.cone_direction);
  if (is_zero(c)) return 1.0f;
  // u runs from listener to source, so it is reversed to compare with the cone's axis. Doubling
  // the off-axis angle matches cone widths given as full angles. The clamp keeps rounding from
  // pushing acos outside its domain.
  const float theta = 2.0f * std::acos(std::clamp(dot(c, scale(u, -1.0f)), -1.0f, 1.0f)) * kDegreesPerRadian;
  const float inner = std::clamp(p.cone_inner_deg, 0.0f, 360.0f);
  if (theta <= inner) return 1.0f;
  const float outer = std::clamp(p.cone_outer_deg, inner, 360.0f);
  const float g = std::clamp(p.cone_outer_gain, 0.0f, 1.0f);
  if (theta >= outer) return g;
  // With inner 60, outer 120 and outer gain 0.2, an angle of 90 gives 0.6.
  return 1.0f + (g - 1.0f) * (theta - inner) / std::max(outer - inner, 0.0001f);
}

float doppler(const SpatialParams& p, const Listener& listener, const Vec3& u, float d) {
  if (!(p.doppler_factor > 0.0f)) return 1.0f;
  float ratio = 1.0f;
  if (d >= 0.000001f) {
    // Positive means the listener moves towards the source, raising the pitch; for the source
    // below, positive means moving away. The limits keep the divisor above zero.
    const float vl = std::clamp(dot(listener.velocity, u), -kMaxSpeed, kMaxSpeed);
    const float vs = std::clamp(dot(p.velocity, u), -kMaxSpeed, kMaxSpeed);
    ratio = std::clamp((kSpeedOfSound + vl) / (kSpeedOfSound + vs), 0.25f, 4.0f);
  }
  // The factor blends from no shift to the full ratio: 0.5 turns 1.2 into 1.1.
  return 1.0f + std::min(p.doppler_factor, 1.0f) * (ratio - 1.0f);
}

}  // namespace

float distance_gain(const Attenuation& model, float d) {
  struct Visitor {
    float d;
    float operator()(const InverseDistance& m) const {
      const float min = std::max(m.min_distance, 0.001f);
      if (d <= min) return 1.0f;
      if (d >= m.max_distance) return 0.0f;
      // With minimum 1 and rolloff 1, distance 4 gives 0.25.
      return min / (min + std::max(m.rolloff, 0.0f) * (d - min));
    }
    float operator()(const LinearDistance& m) const {
      if (d <= m.min_distance) return 1.0f;
      if (d >= m.max_distance || m.min_distance >= m.max_distance) return 0.0f;
      return 1.0f - (d - m.min_distance) / (m.max_distance - m.min_distance);
    }
    float operator()(const CurveDistance& m) const {
      // A count of zero still reads the first point. The search below relies on points ascending
      // by distance.
      const std::size_t n = std::clamp<std::size_t>(m.point_count, 1, m.points.size());
      if (d <= m.points[0].distance) return std::max(m.points[0].gain, 0.0f);
      if (d >= m.points[n - 1].distance) return std::max(m.points[n - 1].gain, 0.0f);
      for (std::size_t i = 1; i < n; ++i) {
        const CurvePoint& a = m.points[i - 1];
        const CurvePoint& b = m.points[i];
        if (d <= b.distance) {
          const float span = b.distance - a.distance;
          // Two points at one distance form a step; taking the later one avoids dividing by zero.
          const float t = span > 0.0f ? (d - a.distance) / span : 1.0f;
          return std::max(a.gain + (b.gain - a.gain) * t, 0.0f);
        }
      }
      return std::max(m.points[n - 1].gain, 0.0f);
    }
    float operator()(const NoAttenuation&) const { return 1.0f; }
  };
  return std::visit(Visitor{d}, model);
}

SpatialFrame spatialize(const SpatialParams& p, const Listener& listener) {
  SpatialFrame frame;
  const Vec3 offset = sub(p.position, listener.position);
  const float d = length(offset);
  float cone = 1.0f;
  Vec3 u{0.0f, 0.0f, 0.0f};
  if (d >= 0.00001f) {
    Vec3 forward = normalised(listener.forward);
    if (is_zero(forward)) forward = {0.0f, 0.0f, -1.0f};
    Vec3 right = normalised(cross(forward, listener.up));
    // Forward parallel to the listener's up gives no cross product, so world up is tried, then a
    // fixed axis.
    if (is_zero(right)) right = normalised(cross(forward, {0.0f, 1.0f, 0.0f}));
    if (is_zero(right)) right = {1.0f, 0.0f, 0.0f};
    const Vec3 up = cross(right, forward);
    u = scale(offset, 1.0f / d);
    frame.direction = {dot(u, right), dot(u, up), dot(u, forward)};
    if (p.cone_inner_deg < 360.0f) cone = cone_gain(p, u);
  }
  // At the listener's own position u stays zero, which leaves the ratio at 1.
  frame.doppler = doppler(p, listener, u, d);

  const float o = std::clamp(p.occlusion, 0.0f, 1.0f);
  const float b = std::clamp(p.obstruction, 0.0f, 1.0f);
  const float level = -18.0f * o - 6.0f * b;
  const float occlusion = level <= -96.0f ? 0.0f : std::pow(10.0f, level / 20.0f);
  // Full occlusion lowers the cutoff to 400; obstruction alone reaches only about 1290. The
  // stronger of the two decides.
  frame.cutoff = 20000.0f * std::pow(0.02f, std::max(o, 0.7f * b));
  frame.gain = occlusion * cone * distance_gain(p.attenuation, d);
  return frame;
}

}  // namespace vesk_audio
