/*
 * Tests how the bounds of single paint ops become the bounds of effect groups. The helpers build a
 * flat op list in which pushes and pops mark nested groups, take each op's pixel bounds and pass
 * them to effect_expanded_bounds, which answers with one entry per op. A second function,
 * enclosing_effects, is checked for the group that each op lies in.
 */
#include "framework/gpu_render/effect_extents.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/gpu_render/op_pixel_bounds.h"

namespace {

using namespace vesk_render;
using vesk_ui::Effect;
using vesk_ui::PaintOp;

// The group rectangle is a fixed 100 by 100, unlike the extents the cases expect, so a result
// taken from it instead of from the content would fail.
PaintOp push(std::vector<Effect> effects) {
  vesk_ui::EffectGroup group;
  group.effects = std::move(effects);
  group.w = 100;
  group.h = 100;
  return PaintOp::EffectPush{group};
}
Effect blur(float r) { return Effect{Effect::Blur{r}}; }
PaintOp fill(float x, float y, float w, float h) { return PaintOp::FillRect{x, y, w, h, 0, {}}; }

// Both steps get the same scale: the op bounds are already in scaled pixels when the blur's reach
// is added to them.
std::vector<OpBounds> expanded(const std::vector<PaintOp>& ops, float scale = 1.0f) {
  return effect_expanded_bounds(ops, op_pixel_bounds(nullptr, ops, scale), scale);
}

TEST(EffectExtents, GroupsHoldTheirContentWidenedByTheirBlurs) {
  const Effect shadow{Effect::DropShadow{vesk_ui::Shadow{5, 5, 8, {}}}};
  const struct {
    std::string name;
    std::vector<PaintOp> ops;
    std::size_t index;
    // A tag and then the left, top, right and bottom edges, whereas fill takes a width and height:
    // fill(10, 10, 10, 10) covers 10 to 20. A blur reaches three times its radius, so radius 4
    // gives -2 to 32.
    OpBounds want;
  } cases[] = {
      {"a blur of radius 4 widens by 12 per side", {push({blur(4)}), fill(10, 10, 10, 10), PaintOp::EffectPop{}}, 0,
       {1, {-2, -2, 32, 32}}},
      {"a drop shadow alone does not widen", {push({shadow}), fill(10, 10, 10, 10), PaintOp::EffectPop{}}, 0,
       {1, {10, 10, 20, 20}}},
      {"the content, not the group rectangle, is widened",
       {push({blur(1)}), fill(10, 10, 10, 10), fill(50, 0, 1, 1), PaintOp::EffectPop{}}, 0, {1, {7, -3, 54, 23}}},
      {"clip ops add nothing",
       {push({}), PaintOp::ClipPush{0, 0, 1000, 1000, 0}, fill(10, 10, 10, 10), PaintOp::ClipPop{},
        PaintOp::EffectPop{}},
       0, {1, {10, 10, 20, 20}}},
      {"an empty group: its own entry is the zero rectangle", {push({blur(4)}), PaintOp::EffectPop{}}, 0,
       {1, {0, 0, 0, 0}}},
      {"an empty group leaves the parent's content as it was",
       {push({}), fill(10, 10, 10, 10), push({blur(4)}), PaintOp::EffectPop{}, PaintOp::EffectPop{}}, 0,
       {1, {10, 10, 20, 20}}},
      {"nested groups: the inner adds its reach",
       {push({blur(1)}), push({blur(2)}), fill(10, 10, 10, 10), PaintOp::EffectPop{}, PaintOp::EffectPop{}}, 1,
       {1, {4, 4, 26, 26}}},
      {"nested groups: the outer adds its own to the inner's extent",
       {push({blur(1)}), push({blur(2)}), fill(10, 10, 10, 10), PaintOp::EffectPop{}, PaintOp::EffectPop{}}, 0,
       {1, {1, 1, 29, 29}}},
      {"groups left open are closed at the end", {push({blur(1)}), push({blur(2)}), fill(10, 10, 10, 10)}, 0,
       {1, {1, 1, 29, 29}}},
      {"the content and the reach are taken at the scale (radius 8 at scale 2)",
       {push({blur(4)}), fill(5, 5, 5, 5), PaintOp::EffectPop{}}, 0, {1, {-14, -14, 44, 44}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name selects the scale: a name containing "scale" runs at 2, all others at 1, so
    // wording a new case that way changes its numbers. There the fill becomes 10 to 20 and the
    // reach 24, hence -14 to 44.
    const float scale = c.name.find("scale") != std::string::npos ? 2.0f : 1.0f;
    EXPECT_EQ(expanded(c.ops, scale).at(c.index), c.want);
  }
}

TEST(EffectExtents, TagZeroContentIsNotFolded) {
  // A path without an outline has no extent; the group keeps only what is known, and the op
  // itself stays tag 0 so that the damage tracking redraws everything for it.
  const std::vector<PaintOp> ops{push({}), PaintOp::Path{}, fill(1, 2, 3, 4), PaintOp::EffectPop{}};
  const auto got = expanded(ops);
  EXPECT_EQ(got[0], (OpBounds{1, {1, 2, 4, 6}}));
  EXPECT_EQ(got[1], kNoExtent);
  EXPECT_EQ(got[3], kNoExtent);
}

TEST(EffectExtents, EnclosingGroups) {
  const std::vector<PaintOp> ops{push({}), push({}), fill(0, 0, 1, 1), PaintOp::EffectPop{}, fill(0, 0, 1, 1),
                                 PaintOp::EffectPop{}, fill(0, 0, 1, 1), PaintOp::EffectPop{}};
  using O = std::optional<std::size_t>;
  // A push and its matching pop both name the group outside them, not their own. The last pop has
  // no open group left and gives nullopt, as does the fill before it.
  EXPECT_EQ(enclosing_effects(ops),
            (std::vector<O>{std::nullopt, O{0}, O{1}, O{0}, O{0}, std::nullopt, std::nullopt, std::nullopt}));
}

}  // namespace
