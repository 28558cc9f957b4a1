// The CPU side of the damage tracking: pairing, full-redraw rules, damage rectangles, merging,
// extra damage and the op selection; and the effect capture's margins and surface keys. No GPU.
#include "framework/gpu_render/ui_damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/gpu_render/effect_extents.h"
#include "framework/gpu_render/ui_surfaces.h"

namespace vesk_render {
namespace {

using vesk_ui::Effect;
using vesk_ui::PaintOp;

// The frame size used by the damage tests; a full redraw shows up as the single rectangle 0, 0,
// 200, 100.
constexpr std::uint32_t W = 200, H = 100;

PaintOp fill_at(float x, float y, float w = 10, float h = 10, vesk_math::Srgba c = {1, 0, 0, 1}) {
  return PaintOp::FillRect{x, y, w, h, 0, c};
}
// The group covers the whole frame, so damage narrower than the frame must come from the group's
// contents and not from its declared size.
PaintOp group_of(std::vector<Effect> effects) {
  vesk_ui::EffectGroup group;
  group.effects = std::move(effects);
  group.w = 200;
  group.h = 100;
  return PaintOp::effect_push(std::move(group));
}
Effect blur(float r) { return Effect{Effect::Blur{r}}; }
Effect shadow() { return Effect{Effect::DropShadow{vesk_ui::Shadow{5, 5, 8, {}}}}; }

// A record as the diff leaves it after drawing `ops`.
RetainedFrame record_of(std::vector<PaintOp> ops, const DamageKey& key = {}) {
  RetainedFrame frame;
  // The bounds have to be taken before the ops are moved away. The null argument is the text
  // source, so text ops get no extent.
  frame.bounds = op_pixel_bounds(nullptr, ops, key.scale);
  frame.ops = std::move(ops);
  frame.clear_color = key.clear_color;
  frame.width = key.width;
  frame.height = key.height;
  frame.font_fingerprint = key.font_fingerprint;
  frame.image_revision = key.image_revision;
  frame.scale = key.scale;
  return frame;
}

// Font fingerprint 7 and image revision 3 are arbitrary; the tests below only need values to
// differ from.
const DamageKey kKey{{0, 0, 0, 1}, W, H, 7, 3, 1.0f};

// Plans the step from one op list to another under the same key, so only the ops and the changed
// images can cause damage.
DamagePlan plan(const std::vector<PaintOp>& old_ops, const std::vector<PaintOp>& new_ops,
                const std::set<std::string>& changed = {}) {
  const RetainedFrame previous = record_of(old_ops, kKey);
  return plan_damage(&previous, new_ops, kKey, nullptr, changed);
}

// A changed op damages its place in both frames. Moving the blurred fill from x 50 to 52 gives
// bounds of 49 to 61 and 51 to 63; widened by 12, three times the radius, they unite to 37 to 75.
// In the group with only a drop shadow nothing is widened, so the move in y gives just 49 to 63.
TEST(UiDamage, TheDamageOfEachKindOfChange) {
  const std::vector<PaintOp> base{fill_at(0, 0, 200, 100, {0, 0, 0, 1}), fill_at(10, 10), fill_at(100, 50)};
  std::vector<PaintOp> recoloured = base;
  std::get<PaintOp::FillRect>(recoloured[1].value).color = {0, 1, 0, 1};
  std::vector<PaintOp> nan_colour = base;
  // NaN is not equal to itself, so this op differs from its own copy and can never count as
  // unchanged.
  std::get<PaintOp::FillRect>(nan_colour[2].value).color.r = std::nanf("");

  const std::vector<PaintOp> blurred{fill_at(0, 0, 1, 1), group_of({blur(4)}), fill_at(50, 50), PaintOp::EffectPop{}};
  std::vector<PaintOp> blurred_moved = blurred;
  blurred_moved[2] = fill_at(52, 50);
  const std::vector<PaintOp> shadowed{group_of({shadow()}), fill_at(50, 50), PaintOp::EffectPop{}};
  std::vector<PaintOp> shadowed_moved = shadowed;
  shadowed_moved[1] = fill_at(50, 52);
  std::vector<PaintOp> reblurred = blurred;
  // The old blur reaches 12 and the new one 6, so the union is the old extent, 37 to 73; using
  // only the new effect would leave the old blur's edge on screen.
  reblurred[1] = group_of({blur(2)});

  const std::vector<PaintOp> blended{fill_at(10, 10), PaintOp::BlendPush{vesk_ui::BlendMode::Multiply}, fill_at(50, 50),
                                     PaintOp::BlendPop{}};
  // Blend state reaches ops that are themselves unchanged, so losing the push can't be limited to
  // one op's bounds.
  const std::vector<PaintOp> unblended{fill_at(10, 10), fill_at(50, 50), PaintOp::BlendPop{}};
  std::vector<PaintOp> emissive = base;
  // The insertion shifts the ops behind it by one, yet they still pair up with their old places
  // and add no damage.
  emissive.insert(emissive.begin() + 1, PaintOp::EmissivePush{1.0f});
  std::vector<PaintOp> with_text = base;
  with_text.push_back(PaintOp::Text{});  // without a text source a text op has no extent
  std::vector<PaintOp> grown_group = blurred;
  // The extra push changes which effects apply to the ops after it, so their old bounds no longer
  // tell what has to be redrawn.
  grown_group.insert(grown_group.begin() + 1, group_of({blur(1)}));

  const struct {
    std::string name;
    std::vector<PaintOp> old_ops, new_ops;
    bool changed, full;
    std::vector<PixelRect> damage;
  } cases[] = {
      {"identical lists: nothing to draw", base, base, false, false, {}},
      {"one colour changed: its bounds grown by one pixel", base, recoloured, true, false, {{9, 9, 21, 21}}},
      {"an op whose colour is NaN is damaged every frame", nan_colour, nan_colour, true, false, {{99, 49, 111, 61}}},
      {"a change inside a blur of radius 4: the group's extent widened by 12, plus 1",
       blurred, blurred_moved, true, false, {{37, 37, 75, 73}}},
      {"a change inside a group with only a drop shadow: not widened by the shadow",
       shadowed, shadowed_moved, true, false, {{49, 49, 61, 63}}},
      {"an effect replaced at the same index: damage from both group extents", blurred, reblurred, true, false,
       {{37, 37, 73, 73}}},
      {"a removed blend_push redraws everything", blended, unblended, true, true, {{0, 0, W, H}}},
      {"an added effect_push (lengths differ) redraws everything", blurred, grown_group, true, true, {{0, 0, W, H}}},
      {"an inserted emissive marker damages nothing", base, emissive, true, false, {}},
      {"an op without extent redraws everything", base, with_text, true, true, {{0, 0, W, H}}},
      {"a removed op damages where it was", base, {base[0], base[2]}, true, false, {{9, 9, 21, 21}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DamagePlan p = plan(c.old_ops, c.new_ops);
    // A changed list and damage are separate results: the emissive marker changes the list without
    // damage, and a redrawn image can do the reverse.
    EXPECT_EQ(p.list_changed, c.changed);
    EXPECT_EQ(p.full_redraw, c.full);
    EXPECT_EQ(p.damage, c.damage);
  }
}

// A record is usable only if each input matches the key exactly, since pixels kept from the last
// frame would otherwise be mixed with ones drawn under other conditions.
TEST(UiDamage, AnUnusableRecordRedrawsEverything) {
  const std::vector<PaintOp> ops{fill_at(10, 10)};
  // Starts from a record that matches and applies one change, so each case has a single reason to
  // be refused.
  const auto with = [&](auto change) {
    RetainedFrame frame = record_of(ops, kKey);
    change(frame);
    return frame;
  };
  const struct {
    std::string name;
    RetainedFrame frame;
    bool usable;
  } cases[] = {
      {"the same inputs", with([](RetainedFrame&) {}), true},
      {"the scale changed by the least amount",
       with([](RetainedFrame& f) { f.scale = std::nextafter(1.0f, 2.0f); }), false},
      {"the font stack changed", with([](RetainedFrame& f) { f.font_fingerprint = 8; }), false},
      {"an image registered, replaced or removed", with([](RetainedFrame& f) { f.image_revision = 4; }), false},
      {"another clear colour", with([](RetainedFrame& f) { f.clear_color[3] = 0.5f; }), false},
      {"another size", with([](RetainedFrame& f) { f.height = 99; }), false},
      {"bounds missing", with([](RetainedFrame& f) { f.bounds.clear(); }), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(retained_frame_usable(c.frame, kKey), c.usable);
  }
  // Without a previous frame there is nothing to compare, but the plan still returns bounds for
  // each op, which the next frame's record needs.
  const DamagePlan none = plan_damage(nullptr, ops, kKey, nullptr, {});
  EXPECT_TRUE(none.full_redraw);
  EXPECT_EQ(none.damage, (std::vector<PixelRect>{{0, 0, W, H}}));
  EXPECT_EQ(none.bounds.size(), ops.size());
}

TEST(UiDamage, PairingByIndexAndByPrefixAndSuffix) {
  std::vector<PaintOp> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(fill_at(static_cast<float>(i * 12), 0));
  std::vector<PaintOp> front = ten;
  front.insert(front.begin(), fill_at(0, 80));
  // Nothing matches at the front because the new op stands there, so all ten old ops are found
  // from the end, each new index i paired with old index i - 1.
  const PrefixSuffixMatch inserted = match_by_prefix_suffix(ten, front);
  EXPECT_EQ(inserted.prefix, 0u);
  EXPECT_EQ(inserted.suffix, 10u);
  EXPECT_FALSE(inserted.matches[0].matched);
  for (std::size_t i = 1; i < front.size(); ++i) EXPECT_EQ(inserted.matches[i], (OpMatch{true, i - 1}));
  // Only the inserted op is damaged. Its bounds would begin at x -1 and are cut to 0 at the
  // frame's edge. Pairing by index would have compared each op with its neighbour and damaged the
  // whole row.
  EXPECT_EQ(plan(ten, front).damage, (std::vector<PixelRect>{{0, 79, 11, 91}}));

  // Removal from the middle: the prefix and suffix never overlap.
  std::vector<PaintOp> middle = ten;
  middle.erase(middle.begin() + 4);
  const PrefixSuffixMatch removed = match_by_prefix_suffix(ten, middle);
  // Ops 0 to 3 match from the front and the last five from the end, which leaves just old op 4
  // without a partner.
  EXPECT_EQ(removed.prefix, 4u);
  EXPECT_EQ(removed.suffix, 5u);
  // Turns the pairing round to be indexed by old op, which is how removed ops are found; old op 9
  // now sits at new index 8.
  const std::vector<OpMatch> old = old_side_matches(removed.matches, ten.size());
  EXPECT_FALSE(old[4].matched);
  EXPECT_EQ(old[9], (OpMatch{true, 8}));

  // All equal ops of one kind: the prefix takes the shorter list whole.
  const std::vector<PaintOp> same(3, fill_at(0, 0)), more(5, fill_at(0, 0));
  const PrefixSuffixMatch repeated = match_by_prefix_suffix(same, more);
  // Every op here equals every other, so both scans could claim the same ones. The sum may not
  // exceed the shorter list's three.
  EXPECT_EQ(repeated.prefix + repeated.suffix, 3u);

  std::vector<PaintOp> changed = ten;
  changed[3] = fill_at(0, 90);
  // Pairing by index keeps later ops at their own place, so a replacement in the middle leaves
  // only itself unmatched.
  const std::vector<OpMatch> by_index = match_by_index(ten, changed);
  EXPECT_FALSE(by_index[3].matched);
  EXPECT_EQ(by_index[4], (OpMatch{true, 4}));
}

// Merging trades a larger redrawn area for fewer rectangles. Those that touch are joined first,
// then the cheapest pair until eight are left, and a very long list collapses to one box at once.
TEST(UiDamage, MergingLeavesAtMostEightRectanglesApart) {
  {
    SCOPED_TRACE("65 disjoint rectangles: one bounding box");
    std::vector<PixelRect> many;
    // Each rectangle is one pixel wide with gaps of two, so none touch and only the count can
    // cause the merge; the last ends at x 193 and y 65.
    for (int i = 0; i < 65; ++i) many.push_back({i * 3, 0, i * 3 + 1, 1 + i});
    merge_damage_rects(many);
    EXPECT_EQ(many, (std::vector<PixelRect>{{0, 0, 193, 65}}));
  }
  {
    SCOPED_TRACE("touching pairs merge in scan order, the last moved into the gap");
    // The first and third share the edge x = 10, which already counts as touching. The last
    // rectangle fills the freed slot, so the order of the list is not kept.
    std::vector<PixelRect> r{{0, 0, 10, 10}, {50, 50, 60, 60}, {10, 0, 20, 10}, {100, 0, 110, 10}};
    merge_damage_rects(r);
    EXPECT_EQ(r, (std::vector<PixelRect>{{0, 0, 20, 10}, {50, 50, 60, 60}, {100, 0, 110, 10}}));
  }
  {
    SCOPED_TRACE("9 apart: the cheapest pair merges, the first on ties");
    std::vector<PixelRect> nine;
    for (int i = 0; i < 9; ++i) nine.push_back({i * 20, 0, i * 20 + 10, 10});
    nine[5] = {100, 0, 110, 10};
    // Joining these two adds 2 x 10 = 20 pixels, while the usual gap of 10 would add 100.
    nine[6] = {112, 0, 122, 10};  // 2 apart from 5: the cheapest union
    merge_damage_rects(nine);
    ASSERT_EQ(nine.size(), 8u);
    EXPECT_EQ(nine[5], (PixelRect{100, 0, 122, 10}));
    // The former last rectangle, starting at x 160, has taken the slot of the one merged away.
    EXPECT_EQ(nine[6], (PixelRect{160, 0, 170, 10}));
    for (std::size_t a = 0; a < nine.size(); ++a) {
      for (std::size_t b = a + 1; b < nine.size(); ++b) {
        // All rectangles span the same rows, so comparing x alone is enough; equal edges count as
        // touching.
        EXPECT_FALSE(nine[a].x0 <= nine[b].x1 && nine[b].x0 <= nine[a].x1) << a << " touches " << b;
      }
    }
  }
}

TEST(UiDamage, ImagesAndBackdropsAddDamage) {
  PaintOp::ImageRect scene;
  scene.x = 120, scene.y = 10, scene.w = 30, scene.h = 20, scene.src = "scene", scene.opacity = 1;
  const std::vector<PaintOp> ops{fill_at(10, 10), scene, fill_at(60, 60)};
  {
    SCOPED_TRACE("an unchanged list whose scene image was redrawn draws the image's bounds");
    // The ops are the same, but the pixels behind the name "scene" are new, which comparing ops
    // can't show.
    const DamagePlan p = plan(ops, ops, {"scene"});
    EXPECT_FALSE(p.list_changed);
    EXPECT_EQ(p.damage, (std::vector<PixelRect>{op_pixel_bounds(nullptr, ops, 1.0f)[1].rect}));
    EXPECT_EQ(p.damage, (std::vector<PixelRect>{{119, 9, 151, 31}})) << "the image's bounds, not grown again";
    EXPECT_EQ(p.expanded.size(), ops.size());
    // A redrawn image that no op refers to adds nothing.
    EXPECT_TRUE(plan(ops, ops, {"other"}).damage.empty());
  }
  {
    SCOPED_TRACE("images are not added to a full redraw");
    std::vector<PixelRect> full{{0, 0, W, H}};
    // The damage already covers the frame, so the image's rectangle would only cause the same
    // pixels to be drawn twice.
    add_extra_damage(full, ops, op_pixel_bounds(nullptr, ops, 1.0f), {"scene"}, W, H);
    EXPECT_EQ(full, (std::vector<PixelRect>{{0, 0, W, H}}));
  }
  {
    // A backdrop reads the pixels behind it, so damage below it changes its whole result. The
    // first overlaps the damage, the second only the first, so the search has to repeat until
    // nothing new is found; the third lies apart and stays out.
    SCOPED_TRACE("a backdrop over the damage, and a second over the first, the second in the next pass");
    const std::vector<PaintOp> backdrops{fill_at(0, 0, 10, 10), PaintOp::BackdropBlur{5, 5, 30, 10, 0, 4},
                                         PaintOp::BackdropBlur{30, 12, 40, 40, 0, 4},
                                         PaintOp::BackdropBlur{150, 60, 20, 20, 0, 4}};
    const std::vector<OpBounds> bounds = op_pixel_bounds(nullptr, backdrops, 1.0f);
    const PixelRect first = bounds[1].rect, second = bounds[2].rect;
    std::vector<PixelRect> damage{{0, 0, 8, 8}};
    // A single pass finds only the first backdrop, as the second begins well beyond x 8.
    EXPECT_EQ(uncovered_overlapping_rects(std::vector{first, second}, damage), (std::vector{first}));
    add_extra_damage(damage, backdrops, bounds, {}, W, H);
    EXPECT_EQ(damage, (std::vector<PixelRect>{united(united({0, 0, 8, 8}, first), second)}));
  }
  {
    SCOPED_TRACE("a backdrop inside one damage rectangle adds nothing");
    EXPECT_TRUE(uncovered_overlapping_rects(std::vector<PixelRect>{{2, 2, 4, 4}}, std::vector<PixelRect>{{0, 0, 8, 8}})
                    .empty());
    // Sharing the edge x = 8 is no overlap here, unlike in merging, where touching is enough.
    EXPECT_TRUE(uncovered_overlapping_rects(std::vector<PixelRect>{{8, 0, 9, 8}}, std::vector<PixelRect>{{0, 0, 8, 8}})
                    .empty());
  }
}

// State ops are kept wherever they lie, because pushes and pops must stay balanced and later ops
// depend on them. The fill at x 180 is kept too, though it is far from the damage: an effect works
// on its group's whole content. The indices stay in paint order.
TEST(UiDamage, OnlyOpsTouchingTheDamageAreEncodedAgainBesideTheStateOps) {
  const std::vector<PaintOp> ops{
      fill_at(10, 10),                                     // 0 damaged
      fill_at(100, 60),                                    // 1 elsewhere
      PaintOp::ClipPush{150, 0, 10, 10, 0},             // 2
      PaintOp::BlendPush{vesk_ui::BlendMode::Screen},   // 3
      PaintOp::PostBypassPush{},                        // 4
      fill_at(160, 80),                                    // 5 elsewhere
      PaintOp::PostBypassPop{},                         // 6
      PaintOp::BlendPop{},                              // 7
      PaintOp::ClipPop{},                               // 8
      group_of({blur(1)}),                              // 9
      fill_at(180, 0),                                     // 10 inside a group
      PaintOp::EffectPop{},                             // 11
      fill_at(15, 15),                                     // 12 overlaps the damage
      PaintOp::EmissivePush{1},                         // 13 not a state op of the selection
  };
  // The selection takes bounds already widened by the effects around each op, since a blur can
  // carry an op into damage that its own bounds miss.
  const std::vector<OpBounds> expanded = effect_expanded_bounds(ops, op_pixel_bounds(nullptr, ops, 1.0f), 1.0f);
  EXPECT_EQ(damaged_op_selection(ops, expanded, std::vector<PixelRect>{{9, 9, 21, 21}}),
            (std::vector<std::size_t>{0, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
}

// A blur needs pixels from beyond the frame's edge, so the capture surface may get a margin of
// three times the radius, 12 for a radius of 4. It is dropped when the blurred content fits: 100 -
// 12 is still inside, while 2 - 12 is not, and then all four sides get it.
TEST(UiCapture, MarginsAndTheFitTest) {
  const auto blurred_at = [](float x, float y) {
    return std::vector<PaintOp>{group_of({blur(4)}), fill_at(x, y, 20, 20), PaintOp::EffectPop{}};
  };
  const std::vector<PaintOp> inside = blurred_at(100, 100), near_left = blurred_at(2, 100);
  std::vector<PaintOp> with_transition = inside;
  vesk_ui::TransitionOp t;
  t.name = "t";
  with_transition.push_back(PaintOp::transition(t));
  const struct {
    std::string name;
    std::vector<PaintOp> ops;
    std::uint8_t mode;
    EffectMargins margins;
  } cases[] = {
      {"100 px inside every edge: margins dropped", inside, 1, {}},
      {"2 px from the left edge: margins kept", near_left, 1, {12, 12, 12, 12}},
      {"a transition keeps them without a fit test", with_transition, 1, {12, 12, 12, 12}},
      {"render mode 2 never drops them", inside, 2, {12, 12, 12, 12}},
      {"no blur: no margins", {fill_at(0, 0)}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto captured = capture_input({.ops = c.ops,
                                         .clear_color = {1, 1, 1, 1},
                                         .viewport_width = 320,
                                         .viewport_height = 240,
                                         .scale = 1.0f,
                                         .ui_render_mode = c.mode});
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->margins, c.margins);
    // The surface grows by both sides, so margins of 12 turn 320 x 240 into 344 x 264.
    EXPECT_EQ(captured->input.width, 320 + c.margins.left + c.margins.right);
    EXPECT_EQ(captured->input.height, 240 + c.margins.top + c.margins.bottom);
    EXPECT_EQ(captured->input.ops.size(), c.ops.size());
    EXPECT_EQ(captured->input.clear_color, (std::array<float, 4>{1, 1, 1, 1}));
    if (c.margins.any()) {
      ASSERT_TRUE(captured->scaled_ops);
      // Moving the ops by the left and top margin keeps them at the same place relative to the
      // frame inside the larger surface.
      EXPECT_EQ(captured->input.ops[1], c.ops[1].scaled(1, 1, 12, 12)) << "moved into the enlarged surface";
    } else {
      // Equal data pointers show that nothing is copied without margins, so the frame's op list
      // has to outlive the captured input.
      EXPECT_EQ(captured->input.ops.data(), c.ops.data()) << "the frame's ops used in place";
    }
  }
  {
    SCOPED_TRACE("the scale: ops and reach in device pixels; under scene viewports a transparent clear");
    const auto captured = capture_input({.ops = near_left,
                                         .clear_color = {1, 1, 1, 1},
                                         .scene_viewports = true,
                                         .viewport_width = 320,
                                         .viewport_height = 240,
                                         .scale = 2});
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->input.clear_color, (std::array<float, 4>{0, 0, 0, 0})) << "scenes show through";
    EXPECT_EQ(captured->margins, (EffectMargins{24, 24, 24, 24}));
    // The ops are already multiplied by 2, so the input's own scale must be 1 or they would be
    // scaled twice. The reach of 12 becomes 24 in the same way.
    EXPECT_EQ(captured->input.scale, 1.0f);
    EXPECT_EQ(captured->input.ops[1], near_left[1].scaled(2, 2, 24, 24));
  }
}

// The limit applies to the surface with its margins: 4080 alone fits into 4096, but 4080 + 24 =
// 4104 does not.
TEST(UiCapture, TheDeviceLimitBoundsTheCaptureSurface) {
  const std::vector<PaintOp> near_left{group_of({blur(4)}), fill_at(2, 10, 20, 20), PaintOp::EffectPop{}};
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  const struct {
    std::string name;
    std::vector<PaintOp> ops;
    std::uint32_t width, limit;
    std::string message;
  } cases[] = {
      {"a viewport wider than the limit, without effects", {fill_at(0, 0)}, 4097, 4096,
       "effect input surface 4097x240 exceeds device limit 4096"},
      {"the margins push it over", near_left, 4080, 4096, "effect input surface 4104x264 exceeds device limit 4096"},
      {"a sum past u32 is the largest u32", near_left, kMax - 10, kMax - 1,
       "effect input surface 4294967295x264 exceeds device limit 4294967294"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto captured =
        capture_input({.ops = c.ops, .viewport_width = c.width, .viewport_height = 240, .device_limit = c.limit});
    ASSERT_FALSE(captured);
    EXPECT_EQ(captured.error(), RenderError(Backend{"capture UI effects", c.message}));
  }
}

TEST(UiSurfaceKeys, NestedKeysAndThePrune) {
  vesk_ui::TransitionOp inner;
  inner.name = "b";
  inner.incoming = {fill_at(0, 0)};
  vesk_ui::TransitionOp outer;
  outer.name = "a";
  outer.outgoing = {PaintOp::transition(inner)};
  const std::vector<PaintOp> ops{PaintOp::transition(outer)};
  // A key is the path of transitions down to a surface, with side 0 written as "out" and side 1 as
  // "in", so equal names in different places stay apart.
  EXPECT_EQ(nested_surface_key(nested_surface_key("", "a", 0), "b", 1), "/a/out/b/in");
  std::set<std::string> keys;
  collect_surface_keys("", ops, keys);
  // Both sides are listed for each transition even when one has no ops, such as the outer one's
  // incoming side.
  EXPECT_EQ(keys, (std::set<std::string>{"/a/in", "/a/out", "/a/out/b/in", "/a/out/b/out"}));

  RetainedSurfaces surfaces;
  for (const char* key : {"", "/a/in", "/a/out", "/a/out/b/in", "/a/out/b/out", "/gone/in", "/gone/out"}) {
    surfaces.emplace(key, RetainedSurface{});
  }
  // Pruning drops surfaces whose transition is no longer in the ops; of the seven, only the two
  // under "/gone" have none.
  prune_surfaces(surfaces, ops);
  EXPECT_EQ(surfaces.size(), 5u);
  EXPECT_FALSE(surfaces.contains("/gone/in"));
  prune_surfaces(surfaces, {});
  ASSERT_EQ(surfaces.size(), 1u) << "the root surface is never pruned";
  EXPECT_TRUE(surfaces.contains(""));
}

}  // namespace
}  // namespace vesk_render
