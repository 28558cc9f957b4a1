/*
 * Builds small node trees by hand and checks the flat list of paint operations they turn into:
 * which kinds, in which order and with which numbers. Looks are given as numbered style entries,
 * while hover, disabled and focus ring state is written straight onto the node. Clips, effects and
 * blends come as push and pop pairs, so order matters as much as content, and a stack-based
 * checker verifies the nesting. The later tests call the shadow, transform and decoration steps
 * directly, each appending to an output list the test supplies.
 */
#include "framework/paint/paint_pass.h"

#include "framework/paint/collect_paint_ops.h"
#include "framework/paint/node_shadows.h"
#include "framework/paint/paint_op_transform.h"
#include "framework/ui/paint/effect_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/math/oklch.h"
#include "framework/paint/tests/test_colours.h"
#include "framework/ui/layout/node_transform.h"
#include "framework/ui/layout/tests/tree_fixture_nodes.h"
#include "framework/ui/theme/color_resolution.h"

namespace vesk_paint {
namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;
using vesk_math::Srgba;
using vesk_paint_testing::kBlue;
using vesk_paint_testing::kRed;

// The node's corner is at 0, 0, so x1 and y1 are also its width and height. Expected numbers
// below, such as a quarter reveal of 25, rest on the default 100 by 50.
LayoutNode box(std::vector<EntryRef> style, std::vector<LayoutNode> children = {}, float x1 = 100, float y1 = 50) {
  return laid_node(box_kind(), "n", 0, 0, x1, y1, std::move(children), std::move(style));
}
EntryRef background(Srgba c) { return style_entry<11>(ColorValue::fixed(c)); }

// EXPECT doesn't stop on a wrong count, so at() is used: on an empty list it throws, where plain
// indexing would be undefined. std::get throws too if the operation isn't a fill.
PaintOp::FillRect only_fill(const std::vector<PaintOp>& ops) {
  EXPECT_EQ(ops.size(), 1u);
  return std::get<PaintOp::FillRect>(ops.at(0).value);
}

// The node's own fill among the ops around it (shadows come first).
PaintOp::FillRect first_fill(const std::vector<PaintOp>& ops) {
  // Looks at top-level operations only; fills inside a transition's two lists are not found.
  for (const PaintOp& op : ops) {
    if (const auto* fill = std::get_if<PaintOp::FillRect>(&op.value)) return *fill;
  }
  ADD_FAILURE() << "no fill_rect";
  return {};
}

// Every push kind paired with its pop, nested strictly; nested transition lists checked too.
void expect_balanced(const std::vector<PaintOp>& ops) {
  // Holds the pop kind that each open push waits for, innermost last. After kinds 13 and 16 it
  // holds 14 and 17, so the next pop has to be 17.
  std::vector<std::uint8_t> open;
  const auto pop_of = [](std::uint8_t push) -> std::uint8_t {
    switch (push) {
      case 13: case 15: return 14;  // clip_push, clip_path -> clip_pop
      case 16: return 17;
      case 18: return 19;
      case 21: return 22;
      case 23: return 24;
      case 25: return 26;
      // 255 means the operation opens nothing. It can't be mistaken for a pop, whose kinds lie
      // between 14 and 26. A new push kind needs a case here and its pop in the test below, or its
      // nesting goes unchecked.
      default: return 255;
    }
  };
  for (const PaintOp& op : ops) {
    const std::uint8_t k = op.kind();
    if (pop_of(k) != 255) {
      open.push_back(pop_of(k));
    } else if (k == 14 || k == 17 || k == 19 || k == 22 || k == 24 || k == 26) {
      // ASSERT leaves the function at a pop without a push, because back() on an empty vector is
      // undefined.
      ASSERT_FALSE(open.empty()) << paint_op_kind_name(op);
      EXPECT_EQ(open.back(), k) << paint_op_kind_name(op);
      open.pop_back();
    } else if (const auto* t = std::get_if<PaintOp::Transition>(&op.value)) {
      // Each side of a transition has to balance by itself, so the recursion starts with a fresh
      // stack; a scope can't open in one list and close in the other.
      expect_balanced(t->transition->outgoing);
      expect_balanced(t->transition->incoming);
    }
  }
  // Catches the opposite mistake: a push that is never closed.
  EXPECT_TRUE(open.empty());
}

TEST(PaintPass, EveryScopeKindClosesInsideItsNodeInReverse) {
  EffectList effects{Effect{Effect::Blur{4.0f}}, Effect{Effect::Emissive{2.0f}}};
  TiltShift tilt;
  tilt.centre = {0.5f, 0.25f};
  Transform2d turned;
  turned.rotation = 30.0f;
  // The rotation is what turns this node's two clips into clip_path and its fill into path in the
  // list below; the root isn't turned and keeps fill_rect.
  LayoutNode inner = box({style_entry<55>(true), style_entry<89>(turned), style_entry<92>(0.5f), background(kRed)});
  LayoutNode root = box({style_entry<34>(3.0f), style_entry<35>(tilt), style_entry<39>(BlendMode::Multiply),
                         style_entry<40>(true), style_entry<41>(effects), background(kBlue)},
                        {std::move(inner)});
  const std::vector<PaintOp> ops = paint_root(root);
  expect_balanced(ops);
  // The inner node's operations lie between the root's fill and the root's pops, so the root's
  // scopes cover its child too. tilt_shift has no partner: it runs after the blend has closed but
  // still inside the outermost effect group.
  EXPECT_EQ(paint_op_kind_names(ops),
            (std::vector<std::string_view>{"effect_push", "blend_push_multiply", "emissive_push", "post_bypass_push",
                                           "effect_push", "fill_rect", "clip_path", "clip_path", "path", "clip_pop",
                                           "clip_pop", "effect_pop", "post_bypass_pop", "emissive_pop", "blend_pop",
                                           "tilt_shift", "effect_pop"}));
  const auto& shift = std::get<PaintOp::TiltShift>(ops[15].value).shift;
  EXPECT_EQ(shift.centre, (std::array<float, 2>{0.5f, 0.25f}));
}

TEST(PaintPass, AnchoredDescendantPaintsLastAtFullAlpha) {
  LayoutNode popup = box({style_entry<51>(edge_pin(0)), background(kRed)});
  LayoutNode depth2 = box({}, {std::move(popup)});
  LayoutNode depth1 = box({}, {std::move(depth2)});
  LayoutNode root = box({style_entry<64>(0.5f), background(kBlue)}, {std::move(depth1)});
  const std::vector<PaintOp> ops = paint_root(root);
  ASSERT_EQ(ops.size(), 2u);
  // The root's opacity scales its own blue to 1 * 0.5, but doesn't reach the pinned red three
  // levels down, which keeps alpha 1. The two boxes between them have no style and emit nothing,
  // hence two operations.
  EXPECT_EQ(std::get<PaintOp::FillRect>(ops[0].value).color, (Srgba{0, 0, 1, 0.5f}));
  EXPECT_EQ(std::get<PaintOp::FillRect>(ops[1].value).color, kRed);
}

TEST(PaintPass, OpacityBelowThresholdPrunesTheSubtree) {
  // The child has no opacity entry of its own, so an empty list shows that it is skipped together
  // with its parent, not judged separately.
  LayoutNode root = box({style_entry<64>(0.0005f), background(kRed)}, {box({background(kBlue)})});
  EXPECT_TRUE(paint_root(root).empty());
}

TEST(PaintPass, TransformsAndReveal) {
  Transform2d full;
  // A full turn equals no turn, so the fill has to stay a plain rectangle and not become a path.
  full.rotation = 360.0f;
  EXPECT_TRUE(std::holds_alternative<PaintOp::FillRect>(
      paint_root(box({background(kRed), style_entry<89>(full)})).at(0).value));

  Transform2d quarter;
  quarter.rotation = 90.0f;
  const std::vector<PaintOp> turned = paint_root(box({background(kRed), style_entry<89>(quarter)}));
  ASSERT_EQ(turned.size(), 1u);
  const auto& path = std::get<PaintOp::Path>(turned[0].value);
  // Other rotations draw the fill as a path that carries the node's matrix.
  EXPECT_EQ(path.draw->transform, node_transform_matrix(quarter, 0, 0, 100, 50));

  const std::vector<PaintOp> revealed = paint_root(box({background(kRed), style_entry<92>(0.25f)}));
  ASSERT_EQ(revealed.size(), 3u);
  // The clip is narrowed from the left: 100 * 0.25 = 25 wide at the full height of 50.
  EXPECT_EQ(std::get<PaintOp::ClipPush>(revealed[0].value), (PaintOp::ClipPush{0, 0, 25, 50, 0}));
  EXPECT_TRUE(std::holds_alternative<PaintOp::ClipPop>(revealed[2].value));

  Transform2d doubled;
  doubled.scale = 2.0f;
  const PaintOp::FillRect scaled = only_fill(paint_root(box({background(kRed), style_entry<89>(doubled)})));
  // Scale without rotation keeps the rectangle kind. Around the centre (50, 25) the corner moves
  // to 50 - 2 * 50 = -50 and 25 - 2 * 25 = -25, and both sides double.
  EXPECT_EQ(scaled, (PaintOp::FillRect{-50, -25, 200, 100, 0, kRed}));  // about the centre
}

TEST(PaintPass, Borders) {
  const std::vector<PaintOp> stroked = paint_root(box({style_entry<17>(ColorValue::fixed(kRed))}));
  // Only a border colour is given here, so the width falls back to 1.
  EXPECT_EQ(std::get<PaintOp::StrokeRect>(stroked.at(0).value).width, 1.0f);
  BoxStyle top;
  // With just the top side on, the border is no longer a stroked rectangle but a filled strip
  // across the node, 100 wide and 3 high.
  top.border_sides = Sides{true, false, false, false};
  const PaintOp::FillRect fill =
      only_fill(paint_root(box({style_entry<17>(ColorValue::fixed(kRed)), style_entry<18>(3.0f), style_entry<61>(top)})));
  EXPECT_EQ(fill, (PaintOp::FillRect{0, 0, 100, 3, 0, kRed}));
}

TEST(PaintPass, BackgroundElevationLightening) {
  const Srgba black{0, 0, 0, 1};
  struct Case {
    float elevation;
    float k;
  };
  // Lightening black by k leaves k in the red channel, so the factor can be read off directly. An
  // elevation of 0.01 counts as flat and changes nothing.
  for (const Case& c : {Case{20.0f, 0.12f}, Case{1.0f, 0.028f}, Case{0.01f, 0.0f}}) {
    const PaintOp::FillRect fill = first_fill(paint_root(box({background(black), style_entry<30>(c.elevation)})));
    EXPECT_NEAR(fill.color.r, c.k, 1e-6) << c.elevation;
  }
  const ColorValue role_fill = ColorValue::surface_fill(RoleId::borrowed("card"));
  const ThemeHandle theme = theme::theme_or_default();
  const theme::Rgba expected = theme::resolve_color_value(role_fill, *theme);
  // A fill that names a theme role is left as the theme resolves it: the same elevation of 20 that
  // lifts the fixed black to 0.12 has no effect here.
  const PaintOp::FillRect role = first_fill(paint_root(box({style_entry<11>(role_fill), style_entry<30>(20.0f)})));
  EXPECT_EQ(role.color, (Srgba{expected[0], expected[1], expected[2], expected[3]}));
}

TEST(PaintPass, BackgroundFills) {
  BackgroundFill missing{BackgroundFill::Token{RoleId::borrowed("no-such-token-here")}};
  // An unknown token doesn't drop the background; it paints opaque mid grey.
  EXPECT_EQ(only_fill(paint_root(box({style_entry<12>(missing)}))).color, (Srgba{0.5f, 0.5f, 0.5f, 1.0f}));

  // Equal end colours need no stops in between, so two are enough. The differing pair below gets
  // nine.
  BackgroundFill same{BackgroundFill::TwoColor{0, kRed, kRed, 0.5f}};
  const std::vector<PaintOp> two = paint_root(box({style_entry<12>(same)}));
  EXPECT_EQ(std::get<PaintOp::GradientRect>(two.at(0).value).stops.size(), 2u);

  const Srgba black{0, 0, 0, 1}, white{1, 1, 1, 1};
  BackgroundFill grey{BackgroundFill::TwoColor{1, black, white, 0.5f}};
  const std::vector<PaintOp> nine = paint_root(box({style_entry<12>(grey)}));
  const auto& rect = std::get<PaintOp::GradientRect>(nine.at(0).value);
  ASSERT_EQ(rect.stops.size(), 9u);
  EXPECT_EQ((std::array<float, 4>{rect.x0, rect.y0, rect.x1, rect.y1}), (std::array<float, 4>{0, 0, 100, 0}));
  // Nine stops make eight equal steps, so index 4 is at 4 / 8 = 0.5.
  EXPECT_EQ(rect.stops[4].offset, 0.5f);
  EXPECT_EQ(rect.stops[4].color, vesk_math::mix_colors_oklch(black, white, 0.5f));
  // A plain sRGB average of black and white would be 0.5. The gap shows that the stops really are
  // mixed in OKLCH.
  EXPECT_GT(std::fabs(rect.stops[4].color.r - 0.5f), 0.05f);
  EXPECT_EQ(rect.stops[8].color, white);
}

TEST(PaintPass, ScreenTransitionWrapsFirstTwoChildren) {
  ScreenTransition transition;
  transition.progress = 0.25f;
  LayoutNode root = box({style_entry<93>(transition), background(kRed)},
                        {box({background(kBlue)}), box({background(kRed)}), box({style_entry<17>(ColorValue::fixed(kBlue))})});
  const std::vector<PaintOp> ops = paint_root(root);
  // The first two children go into the transition's outgoing and incoming lists, and the third is
  // painted after it in the normal way. The root's own red background is not in the expected list,
  // so a fill_rect at this level would fail the test.
  ASSERT_EQ(paint_op_kind_names(ops), (std::vector<std::string_view>{"transition", "stroke_rect"}));
  const TransitionOp& op = *std::get<PaintOp::Transition>(ops[0].value).transition;
  EXPECT_EQ(op.progress, 0.25f);
  EXPECT_EQ(std::get<PaintOp::FillRect>(op.outgoing.at(0).value).color, kBlue);
  EXPECT_EQ(std::get<PaintOp::FillRect>(op.incoming.at(0).value).color, kRed);
}

TEST(PaintPass, SurfaceStatesAndFocusRing) {
  LayoutNode disabled = box({background(kRed)});
  disabled.surface_state.state = 5;
  // The factor multiplies the fill's alpha: 1 * 0.38.
  disabled.surface_state.state_factor = 0.38f;
  EXPECT_NEAR(only_fill(paint_root(disabled)).color.a, 0.38f, 1e-6);

  UiInteractionStyle interaction;
  SurfaceStates looks;
  looks.hover = SurfaceState{};
  looks.hover->fill = kBlue;
  interaction.look = looks;
  LayoutNode hovered = box({background(kRed), style_entry<64>(1.0f), style_entry<85>(interaction)});
  hovered.surface_state.state = 2;
  // Halfway from the node's red to the hover look's blue is (0.5, 0, 0.5). This mix runs channel
  // by channel, unlike the OKLCH gradient stops above.
  hovered.surface_state.progress = 0.5f;
  EXPECT_EQ(only_fill(paint_root(hovered)).color, (Srgba{0.5f, 0.0f, 0.5f, 1.0f}));

  LayoutNode ringed = box({style_entry<19>(4.0f)});
  ringed.surface_state.ring_width = 2.0f;
  ringed.surface_state.ring_alpha = 0.9f;
  ringed.surface_state.ring_rgb = {0.0f, 1.0f, 0.0f};
  const std::vector<PaintOp> ring = paint_root(ringed);
  // The ring lies outside the node by its own width: it starts at -2, -2 and measures 100 + 2 * 2
  // = 104 by 50 + 2 * 2 = 54. The radius grows as well, 4 + 2 = 6, so the ring's corners follow
  // the node's.
  EXPECT_EQ(std::get<PaintOp::StrokeRect>(ring.at(0).value),
            (PaintOp::StrokeRect{-2, -2, 104, 54, 6, 2, Srgba{0, 1, 0, 0.9f}}));
}

TEST(PaintPass, IteratorDrainsRootsInOrderThenTheTrailingList) {
  std::vector<LayoutNode> roots;
  roots.push_back(box({background(kRed)}));
  // This root paints nothing. The iterator has to pass over it to the next root instead of taking
  // it for the end.
  roots.push_back(box({}));
  roots.push_back(box({background(kBlue)}));
  PaintOpIter iter(roots, std::vector<PaintOp>{PaintOp::ClipPop{}});
  std::vector<std::string_view> names;
  while (std::optional<PaintOp> op = iter.next()) names.push_back(paint_op_kind_name(*op));
  EXPECT_EQ(names, (std::vector<std::string_view>{"fill_rect", "fill_rect", "clip_pop"}));
  // Calling next() again after the end keeps returning nothing.
  EXPECT_FALSE(iter.next());
}

TEST(PaintPass, CollectingSizesTheListFromTheLowerEstimate) {
  std::vector<LayoutNode> roots;
  roots.push_back(box({background(kRed)}));
  roots.push_back(box({background(kBlue)}));
  // The trailing list is known from the start; the roots are not painted yet.
  PaintOpIter iter(roots, std::vector<PaintOp>(10, PaintOp{PaintOp::ClipPop{}}));
  EXPECT_EQ(iter.lower_size_estimate(), 10u);
  ASSERT_TRUE(iter.next());
  // Still 10 after one operation: that one came from the first root, and the second root isn't
  // painted until it is reached, so it can't be counted yet.
  EXPECT_EQ(iter.lower_size_estimate(), 10u);
  // What is left after the first op: the second root, then the trailing list.
  const std::vector<PaintOp> rest = collect_paint_ops(std::move(iter));
  // One fill from the second root plus the 10 trailing pops. The estimate was 10, so it is a lower
  // bound and not the exact count.
  EXPECT_EQ(rest.size(), 11u);
  EXPECT_EQ(paint_op_kind_name(rest.front()), "fill_rect");

  const std::vector<PaintOp> ops = collect_paint_ops(PaintOpIter({}, std::vector<PaintOp>(10, PaintOp{PaintOp::ClipPop{}})));
  EXPECT_EQ(ops.size(), 10u);
  EXPECT_EQ(ops.capacity(), 11u) << "one allocation of the estimate plus one";
}

ShadowSpec shadow(float dy, float blur, float spread, std::uint8_t inset = 0) {
  ShadowSpec s;
  s.dy = dy;
  s.blur = blur;
  s.spread = spread;
  s.color = {0, 0, 0, 1};
  s.inset = inset;
  return s;
}

// Describes a node part-way between two looks that differ only in elevation. Both progress fields
// get the same value, so the result doesn't depend on which one is read.
NodeVisualState elevating(Elevation from, Elevation to, float t) {
  NodeVisualState state;
  state.previous = SurfaceState{};
  state.previous->elevation = from;
  state.current = SurfaceState{};
  state.current->elevation = to;
  state.t = state.t_raw = t;
  state.has_current = true;
  return state;
}

TEST(NodeShadows, ElevationLevelsAndTheDefaultShadow) {
  const ThemeHandle theme = theme::theme_or_default();
  LayoutNode node = laid_node(box_kind(), "n", 0, 0, 100, 100, {},
                              {style_entry<11>(ColorValue::fixed({1, 1, 1, 1})), style_entry<30>(5.0f)});
  // Halfway between the two levels is 10. The state's elevation wins over the 5 in the node's own
  // style.
  EXPECT_EQ(node_elevation(node, elevating(Elevation::E2, Elevation::E4, 0.5f)), 10.0f);
  EXPECT_FALSE(node_shadows(node, *theme, std::nullopt, 0.01f, 1.0f).elevation);
  // A theme may bring its own shadows for a level, so the default is compared only where it has
  // none. An elevation of 10 falls in level 3.
  if (!theme_elevation_shadows(*theme, 3)) {
    EXPECT_EQ(node_shadows(node, *theme, std::nullopt, 10.0f, 1.0f).elevation,
              default_elevation_shadow(3, theme->reduced_shadows != 0));
  }

  const ShadowSpec level2 = default_elevation_shadow(2, false);
  EXPECT_EQ(level2.color, (std::array<float, 4>{0, 0, 0, 0.22f}));
  EXPECT_EQ((std::array<float, 2>{level2.blur, level2.dy}), (std::array<float, 2>{8.0f, 3.0f}));
  const ShadowSpec small = default_elevation_shadow(2, true);
  // Reduced shadows shrink blur and offset to nine tenths: 8 * 0.9 = 7.2 and 3 * 0.9 = 2.7.
  EXPECT_NEAR(small.blur, 7.2f, 1e-6);
  EXPECT_NEAR(small.dy, 2.7f, 1e-6);

  // Without a background the node casts no shadow, whatever its elevation.
  LayoutNode bare = laid_node(box_kind(), "n", 0, 0, 100, 100, {}, {style_entry<30>(5.0f)});
  const NodeShadows none = node_shadows(bare, *theme, std::nullopt, 5.0f, 1.0f);
  EXPECT_TRUE(none.list.empty());
  EXPECT_FALSE(none.elevation);
}

TEST(NodeShadows, LipKeepsItsLowerEdgeWhileTheNodeMovesUp) {
  LayoutNode node = laid_node(box_kind(), "n", 0, 0, 100, 40);
  NodeVisualState raised;
  raised.current = SurfaceState{};
  raised.current->translate = std::array<float, 2>{0.0f, -2.0f};
  raised.t = raised.t_raw = 1.0f;
  // The node is drawn 2 higher, so a lip of 3 has to reach 3 + 2 = 5 below it for its lower edge
  // to stay put.
  EXPECT_EQ(lip_drop(node, raised, 3.0f), 5.0f);
}

TEST(NodeShadows, OuterAndInsetShapes) {
  struct Case {
    float radius;
    ShadowSpec spec;
    // For an outer shadow the spread adds to a rounded corner, 8 + 4 = 12, but a square corner
    // stays at 0. For an inset one it subtracts and is held at zero: 6 - 10 gives 0.
    float expected_radius;
  };
  // The radius the shape's first arc is drawn with: its start point's distance from the left edge.
  for (const Case& c : {Case{0.0f, shadow(0, 0, 4), 0.0f}, Case{8.0f, shadow(0, 0, 4), 12.0f},
                        Case{6.0f, shadow(0, 0, 10, 1), 0.0f}}) {
    LayoutNode node = laid_node(box_kind(), "n", 0, 0, 100, 100, {}, {style_entry<19>(c.radius)});
    std::vector<PaintOp> ops;
    // The flag chooses whether this call paints the inset or the outer shadows, so it is taken
    // from the spec itself.
    paint_shadows(node, NodeShadows{{c.spec}, std::nullopt}, c.spec.inset != 0, ops);
    ASSERT_EQ(paint_op_kind_names(ops), (std::vector<std::string_view>{"clip_path", "path", "clip_pop"}));
    const std::span<const PathEl> els = std::get<PaintOp::Path>(ops[1].value).draw->path.elements();
    // The shape is the last subpath of an inset ring and the whole path of an outer shadow.
    std::size_t start = 0;
    for (std::size_t i = 0; i < els.size(); ++i) {
      if (els[i].kind() == 0) start = i;
    }
    const Vector2 first = std::get<PathEl::MoveTo>(els[start].value).value;
    // The node starts at x = 0, so the shape's left edge is at -4 for an outer spread of 4 and at
    // 10 for an inset spread of 10. With radius 12 the outline starts at x = 8, and 8 - (-4) = 12.
    const float left = c.spec.inset ? c.spec.spread : -c.spec.spread;
    EXPECT_NEAR(first.x - left, c.expected_radius, 1e-4) << c.radius;
  }
}

TEST(NodeShadows, BlurredOuterShadowsDrawLastFirstInsideAnEvenOddRing) {
  LayoutNode node = laid_node(box_kind(), "n", 0, 0, 100, 100);
  std::vector<PaintOp> ops;
  ShadowSpec a = shadow(1, 8, 0), b = shadow(2, 0, 0);
  // The list is painted from back to front: b, without blur, gives the first three operations, and
  // a, the first entry, lands on top with its effect group.
  paint_shadows(node, NodeShadows{{a, b}, std::nullopt}, false, ops);
  ASSERT_EQ(paint_op_kind_names(ops), (std::vector<std::string_view>{"clip_path", "path", "clip_pop", "clip_path",
                                                                     "effect_push", "path", "effect_pop", "clip_pop"}));
  // Under the even-odd rule an outline inside another becomes a hole, which is how the clip keeps
  // the shadow out of the node's own area.
  EXPECT_EQ(std::get<PaintOp::ClipPath>(ops[3].value).clip->rule, FillRule::EvenOdd);
  const EffectGroup& group = *std::get<PaintOp::EffectPush>(ops[4].value).group;
  ASSERT_EQ(group.effects.size(), 1u);
  // The effect's radius is half the blur in the spec: 8 / 2 = 4.
  EXPECT_EQ(std::get<Effect::Blur>(group.effects[0].value).radius, 4.0f);
  // The group has to hold everything the blur spreads into, plus 2 on each side. It spans the node
  // and the shadow moved down by 1, which is why the height starts from 101 while the top stays at
  // -m.
  const float m = static_cast<float>(blur_reach(4.0f)) + 2.0f;
  EXPECT_EQ((std::array<float, 4>{group.x, group.y, group.w, group.h}),
            (std::array<float, 4>{-m, -m, 100 + 2 * m, 101 + 2 * m}));
}

TEST(TransformPaintOp, RotatedKindsKeepTheirMeaning) {
  Transform2d turn;
  turn.rotation = 90.0f;
  const vesk_math::Affine2d m = node_transform_matrix(turn, 0, 0, 100, 100);
  std::vector<PaintOp> out;
  // The last two arguments repeat the matrix's scale and rotation, so they have to agree with the
  // transform it was built from.
  transform_paint_op(PaintOp::ClipPush{10, 10, 20, 10, 8}, m, out, 1.0f, 90.0f);
  PaintOp::Text text;
  text.x = 0;
  text.y = 0;
  text.size = 10;
  transform_paint_op(text, m, out, 1.0f, 90.0f);
  transform_paint_op(PaintOp::Line{0, 0, 100, 0, 2, {}, {4, 2}}, m, out, 1.0f, 90.0f);
  transform_paint_op(PaintOp::GradientRect{}, m, out, 1.0f, 90.0f);  // no stops: nothing
  // A pop has no geometry and passes through unchanged, which keeps it paired with its push.
  transform_paint_op(PaintOp::BlendPop{}, m, out, 1.0f, 90.0f);
  ASSERT_EQ(paint_op_kind_names(out), (std::vector<std::string_view>{"clip_path", "text", "line", "blend_pop"}));
  const ClipPath& clip = *std::get<PaintOp::ClipPath>(out[0].value).clip;
  // The clip keeps its own rectangle and takes the matrix along. The text and the line below have
  // their points mapped instead.
  EXPECT_EQ(clip.transform, m);
  EXPECT_EQ(clip.rounded, (RoundedRect{10, 10, 20, 10, 5}));  // radius held to half the height
  const vesk_math::Vec2 corner = m.apply({0, 0});
  const auto& moved = std::get<PaintOp::Text>(out[1].value);
  EXPECT_NEAR(moved.x, corner.x, 1e-4);
  EXPECT_NEAR(moved.y, corner.y, 1e-4);
  const auto& line = std::get<PaintOp::Line>(out[2].value);
  EXPECT_NEAR(line.x1, m.apply({100, 0}).x, 1e-4);
  EXPECT_NEAR(line.y1, m.apply({100, 0}).y, 1e-4);
}

TEST(TransformPaintOp, RotatedEffectGroupCarriesItsLightsThroughTheMatrix) {
  Transform2d turn;
  turn.rotation = 90.0f;
  turn.scale = 2.0f;
  turn.origin = {0.5f, 0.5f};
  const vesk_math::Affine2d m = node_transform_matrix(turn, 0, 0, 100, 100);
  CanvasLighting lighting;
  // The lights' own shift of 10 makes the order visible: it has to be applied before the node's
  // matrix, and swapping the two would put them elsewhere.
  lighting.transform = vesk_math::Affine2d{{1.0f, 0.0f}, {0.0f, 1.0f}, {10.0f, 0.0f}};
  const EffectGroup group{{Effect{Effect::Lighting2d{lighting}}, Effect{Effect::Blur{3.0f}}}, 0, 0, 40, 20};
  std::vector<PaintOp> out;
  transform_paint_op(PaintOp::effect_push(group), m, out, 2.0f, 90.0f);
  ASSERT_EQ(out.size(), 1u);
  const EffectGroup& moved = *std::get<PaintOp::EffectPush>(out[0].value).group;
  // The lights land where the node's matrix puts their point in the node's frame, turned with it.
  const vesk_math::Affine2d& lights = std::get<Effect::Lighting2d>(moved.effects[0].value).value.transform;
  // Three points that don't lie on one line fix an affine map, so agreement at these means
  // agreement everywhere.
  for (const vesk_math::Vec2 p : {vesk_math::Vec2{0, 0}, vesk_math::Vec2{5, 0}, vesk_math::Vec2{0, 7}}) {
    const vesk_math::Vec2 expected = m.apply(lighting.transform.apply(p));
    EXPECT_NEAR(lights.apply(p).x, expected.x, 1e-3);
    EXPECT_NEAR(lights.apply(p).y, expected.y, 1e-3);
  }
  EXPECT_NEAR(lights.x_axis.x, 0.0f, 1e-5);  // a quarter turn: x runs down
  EXPECT_NEAR(lights.x_axis.y, 2.0f, 1e-5);
  // A radius has no direction, so it takes only the scale: 3 * 2 = 6.
  EXPECT_EQ(std::get<Effect::Blur>(moved.effects[1].value).radius, 6.0f);
  // The box is the bounds of the four mapped corners: 40 x 20 turned and doubled is 40 wide, 80 high.
  const vesk_math::Vec2 a = m.apply({0, 0}), b = m.apply({40, 20});
  // The turn decides which of the two corners ends up at the smaller coordinate, hence the
  // minimum. Two opposite corners are enough because a quarter turn keeps the box's sides parallel
  // to the axes.
  EXPECT_NEAR(moved.x, std::min(a.x, b.x), 1e-3);
  EXPECT_NEAR(moved.y, std::min(a.y, b.y), 1e-3);
  EXPECT_NEAR(moved.w, 40.0f, 1e-3);
  EXPECT_NEAR(moved.h, 80.0f, 1e-3);
}

// Each layer uses the multiply blend, so a painted one shows up as a blend push and pop around its
// content. The flag above picks the pass that paints it, under or over the node.
Effect decoration(DecorationPaint paint, bool above, float opacity, std::array<float, 4> inset = {}) {
  DecorationLayer layer;
  layer.paint = std::move(paint);
  layer.above = above;
  layer.opacity = opacity;
  layer.inset = inset;
  layer.blend = BlendMode::Multiply;
  return Effect{Effect::Decoration{std::move(layer)}};
}

TEST(PaintDecorations, LayersStayBalancedAndEmptyOnesEmitNothing) {
  DecorationPaint::Vector vector;
  vector.size = {10, 10};
  // The scene pops a clip it never pushed and then pushes one it never pops. The painted list
  // still has to balance, or the stray pop would close a scope that belongs to the node.
  vector.scene.ops.push_back(SceneOp{SceneOp::PopClip{}});
  vector.scene.ops.push_back(SceneOp{SceneOp::PushClip{ClipPath{}}});
  const DecorationPaint solid{DecorationPaint::Solid{{1, 0, 0, 1}}};
  // The third layer has opacity 0 and the fourth takes 30 + 30 = 60 from a height of 50, so
  // neither has anything to draw.
  EffectList effects{decoration(DecorationPaint{vector}, false, 1.0f), decoration(solid, true, 1.0f),
                     decoration(solid, false, 0.0f), decoration(solid, true, 1.0f, {30, 0, 30, 0})};
  LayoutNode node = laid_node(box_kind(), "n", 0, 0, 100, 50, {}, {style_entry<19>(4.0f), style_entry<41>(effects)});
  std::vector<PaintOp> below, above;
  paint_decorations(node, false, below, 1.0f);
  paint_decorations(node, true, above, 1.0f);
  expect_balanced(below);
  ASSERT_GE(below.size(), 4u);
  // One clip encloses the whole pass: it opens before the first layer and closes after the last.
  EXPECT_EQ(paint_op_kind_name(below.front()), "clip_push");
  EXPECT_EQ(paint_op_kind_name(below.back()), "clip_pop");
  // Only the first above layer: the second's inset leaves no height.
  EXPECT_EQ(paint_op_kind_names(above), (std::vector<std::string_view>{"clip_push", "blend_push_multiply", "fill_rect",
                                                                       "blend_pop", "clip_pop"}));
  // Runs the same node through the full painter, where both decoration passes have to nest
  // correctly with everything else it emits.
  expect_balanced(paint_root(node));
}

}  // namespace
}  // namespace vesk_paint
