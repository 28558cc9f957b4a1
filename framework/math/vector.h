#pragma once
// Small fixed vectors and the column-major 4×4 matrix that the GPU shaders read.
#include <array>
#include <cmath>
#include <cstddef>

namespace vesk_math {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Multiplies by the reciprocal of the length; a zero vector gives non-finite components.
inline Vec3 normalize(Vec3 v) {
  const float inv = 1.0f / std::sqrt(dot(v, v));
  return {v.x * inv, v.y * inv, v.z * inv};
}

// A rotation as a quaternion (x, y, z, w).
struct Quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
  friend bool operator==(const Quat&, const Quat&) = default;
};

// Sixteen floats, column by column; the translation sits in the fourth column.
struct Mat4 {
  std::array<float, 16> m{};

  static constexpr Mat4 identity() {
    Mat4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
  }
  constexpr float at(std::size_t column, std::size_t row) const { return m[column * 4 + row]; }
  constexpr float& at(std::size_t column, std::size_t row) { return m[column * 4 + row]; }
  friend bool operator==(const Mat4&, const Mat4&) = default;
};

}  // namespace vesk_math
