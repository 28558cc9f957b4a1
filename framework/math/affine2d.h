#pragma once
// A 2D affine map as two column vectors and a translation: p ↦ x_axis·p.x + y_axis·p.y + translation.
// Effect and path records carry it; Transform2d (translation, rotation, scale) is the other form.
#include "framework/math/vector.h"

namespace vesk_math {

struct Affine2d {
  Vec2 x_axis{1.0f, 0.0f};
  Vec2 y_axis{0.0f, 1.0f};
  Vec2 translation{};

  static constexpr Affine2d identity() { return {}; }
  constexpr Vec2 apply(Vec2 p) const {
    return {x_axis.x * p.x + y_axis.x * p.y + translation.x, x_axis.y * p.x + y_axis.y * p.y + translation.y};
  }
  friend bool operator==(const Affine2d&, const Affine2d&) = default;
};

// `inner` first, then `outer`: compose_transforms(outer, inner).apply(p) == outer.apply(inner.apply(p)).
constexpr Affine2d compose_transforms(const Affine2d& outer, const Affine2d& inner) {
  const auto linear = [&outer](Vec2 v) {
    return Vec2{outer.x_axis.x * v.x + outer.y_axis.x * v.y, outer.x_axis.y * v.x + outer.y_axis.y * v.y};
  };
  return Affine2d{linear(inner.x_axis), linear(inner.y_axis), outer.apply(inner.translation)};
}

}  // namespace vesk_math
