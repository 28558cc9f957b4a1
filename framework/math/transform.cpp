#include "framework/math/transform.h"

#include <cmath>
#include <numbers>

namespace vesk_math {

Mat4 transform3d_to_mat4(const Transform3d& t) {
  const auto [x, y, z, w] = t.rotation;
  const Vec3 s = t.scale;
  Mat4 r;
  r.m = {
      s.x * (1.0f - 2.0f * (y * y + z * z)), s.x * (2.0f * (x * y + z * w)), s.x * (2.0f * (x * z - y * w)), 0.0f,
      s.y * (2.0f * (x * y - z * w)), s.y * (1.0f - 2.0f * (x * x + z * z)), s.y * (2.0f * (y * z + x * w)), 0.0f,
      s.z * (2.0f * (x * z + y * w)), s.z * (2.0f * (y * z - x * w)), s.z * (1.0f - 2.0f * (x * x + y * y)), 0.0f,
      t.translation.x, t.translation.y, t.translation.z, 1.0f,
  };
  return r;
}

Mat4 transform2d_to_mat4(const Transform2d& t) {
  const float c = std::cos(t.rotation);
  const float s = std::sin(t.rotation);
  Mat4 r = Mat4::identity();
  r.at(0, 0) = c * t.scale.x;
  r.at(0, 1) = s * t.scale.x;
  r.at(1, 0) = -s * t.scale.y;
  r.at(1, 1) = c * t.scale.y;
  r.at(3, 0) = t.translation.x;
  r.at(3, 1) = t.translation.y;
  return r;
}

Transform2d interpolate(const Transform2d& from, const Transform2d& to, float t) {
  // The ends exactly, which a + (b − a) × t does not promise.
  if (t <= 0.0f) return from;
  if (t >= 1.0f) return to;
  const auto lerp = [t](float a, float b) { return a + (b - a) * t; };
  constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
  // The difference brought into [−π, π) so a turn past ±π does not spin the long way round.
  float delta = std::fmod(to.rotation - from.rotation, kTurn);
  if (delta >= std::numbers::pi_v<float>) delta -= kTurn;
  if (delta < -std::numbers::pi_v<float>) delta += kTurn;
  return {
      .translation = {lerp(from.translation.x, to.translation.x), lerp(from.translation.y, to.translation.y)},
      .rotation = from.rotation + delta * t,
      .scale = {lerp(from.scale.x, to.scale.x), lerp(from.scale.y, to.scale.y)},
  };
}

Transform3d interpolate(const Transform3d& from, const Transform3d& to, float t) {
  if (t <= 0.0f) return from;
  if (t >= 1.0f) return to;
  const auto lerp = [t](float a, float b) { return a + (b - a) * t; };
  const Quat& a = from.rotation;
  Quat b = to.rotation;
  if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = Quat{-b.x, -b.y, -b.z, -b.w};
  Quat r{lerp(a.x, b.x), lerp(a.y, b.y), lerp(a.z, b.z), lerp(a.w, b.w)};
  const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  // Opposite unit quaternions cannot meet halfway after the flip; a zero length means the inputs
  // were not rotations, and they are kept as they came rather than divided by zero.
  if (length > 0.0f) r = Quat{r.x / length, r.y / length, r.z / length, r.w / length};
  return {
      .translation = {lerp(from.translation.x, to.translation.x), lerp(from.translation.y, to.translation.y),
                      lerp(from.translation.z, to.translation.z)},
      .rotation = r,
      .scale = {lerp(from.scale.x, to.scale.x), lerp(from.scale.y, to.scale.y), lerp(from.scale.z, to.scale.z)},
  };
}

Mat4 mat4_look_at(Vec3 eye, Vec3 target, Vec3 up) {
  const Vec3 f = normalize(target - eye);
  const Vec3 s = normalize(cross(f, up));
  const Vec3 u = cross(s, f);
  Mat4 r;
  r.m = {
      s.x, u.x, -f.x, 0.0f,  //
      s.y, u.y, -f.y, 0.0f,  //
      s.z, u.z, -f.z, 0.0f,  //
      -dot(s, eye), -dot(u, eye), dot(f, eye), 1.0f,
  };
  return r;
}

}  // namespace vesk_math
