#include "framework/math/affine2d.h"

#include <gtest/gtest.h>

namespace {

using vesk_math::Affine2d;
using vesk_math::Vec2;

TEST(Affine2d, MapsByColumnsThenTranslates) {
  EXPECT_EQ(Affine2d::identity().apply({3, -4}), (Vec2{3, -4}));
  // x' = a·x + c·y + e, y' = b·x + d·y + f with columns (a, b), (c, d) and translation (e, f).
  const Affine2d t{{1, 2}, {3, 4}, {5, 6}};
  EXPECT_EQ(t.apply({1, 0}), (Vec2{6, 8}));
  EXPECT_EQ(t.apply({0, 1}), (Vec2{8, 10}));
  EXPECT_EQ(t.apply({2, 3}), (Vec2{2 + 9 + 5, 4 + 12 + 6}));
}

TEST(Affine2d, ComposedMapAppliesTheInnerFirst) {
  // A quarter turn with a shift, and a non-uniform scale with a shift: the two orders differ.
  const Affine2d turn{{0, 1}, {-1, 0}, {10, 0}};
  const Affine2d stretch{{2, 0}, {0, 3}, {0, -5}};
  for (const Vec2 p : {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}, Vec2{2, -3}}) {
    EXPECT_EQ(compose_transforms(turn, stretch).apply(p), turn.apply(stretch.apply(p)));
    EXPECT_EQ(compose_transforms(stretch, turn).apply(p), stretch.apply(turn.apply(p)));
  }
  EXPECT_NE(compose_transforms(turn, stretch), compose_transforms(stretch, turn));
  EXPECT_EQ(compose_transforms(turn, Affine2d::identity()), turn);
  EXPECT_EQ(compose_transforms(Affine2d::identity(), turn), turn);
}

}  // namespace
