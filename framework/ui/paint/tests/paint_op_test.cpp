// Paint operations: equality as the renderer's frame diff sees it, the kind names, translation by
// the table of moved fields, and the sharing of paths between an op and its clone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/ui/paint/paint_op.h"
#include "framework/ui/tests/special_floats.h"

namespace {

using namespace vesk_ui;

using vesk_ui_test_floats::kNaN;
constexpr Srgba kRedPaint{1.0f, 0.0f, 0.0f, 1.0f};

// Holds one element of each of five kinds, so comparing two triangles compares every one of those
// payloads. The sharing test expects exactly five elements.
VectorPath triangle() {
  return VectorPath({PathEl{PathEl::MoveTo{{0.0f, 0.0f}}}, PathEl{PathEl::LineTo{{10.0f, 0.0f}}},
                     PathEl{PathEl::QuadTo{{10.0f, 5.0f}, {5.0f, 10.0f}}},
                     PathEl{PathEl::CubicTo{{4.0f, 9.0f}, {1.0f, 6.0f}, {0.0f, 0.0f}}}, PathEl{PathEl::Close{}}});
}

PathDraw stroked(VectorPath path) {
  PathDraw draw;
  draw.path = std::move(path);
  Stroke stroke;
  stroke.width = 2.0f;
  stroke.dash = Dash{{3.0f, 1.0f}, 0.5f};
  draw.style.value = PathStyle::Stroke{stroke};
  draw.paint.value = PathPaint::Solid{kRedPaint};
  // A scale of 2 beside a translation lets the translation test tell whether the move is applied
  // before or after this transform.
  draw.transform = Affine2d{{2.0f, 0.0f}, {0.0f, 2.0f}, {5.0f, 6.0f}};
  return draw;
}

// Takes the path by value: a temporary is moved in, while a named path is copied and so adds one
// reference to the shared elements. The sharing test counts that reference.
vesk_ui::ClipPath clip_of(VectorPath path) {
  vesk_ui::ClipPath clip;
  clip.path = std::move(path);
  clip.rule = FillRule::EvenOdd;
  clip.transform = Affine2d{{1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 2.0f}};
  clip.rounded = RoundedRect{1.0f, 2.0f, 3.0f, 4.0f, 0.5f};
  return clip;
}

// The translation rows rely on these positions: (1, 2) must become (6, 0) and the centre (11, 12)
// must become (16, 10), with sizes, radii and slices unchanged.
RadialRectSpec radial_spec() {
  RadialRectSpec spec;
  spec.x = 1.0f;
  spec.y = 2.0f;
  spec.w = 30.0f;
  spec.h = 40.0f;
  spec.cx = 11.0f;
  spec.cy = 12.0f;
  spec.rx = 5.0f;
  spec.ry = 6.0f;
  spec.slices = 3;
  return spec;
}

PaintOp text_op() {
  PaintOp::Text text;
  text.x = 3.0f;
  text.y = 4.0f;
  text.size = 16.0f;
  text.text = "hello";
  text.family = "Inter";
  text.color = kRedPaint;
  // An optional record that is present here, so that a text op without it can be compared against
  // this one.
  GlyphMotion motion;
  motion.variant = 2;
  motion.amplitude = 1.5f;
  text.text_motion = Boxed<GlyphMotion>(motion);
  return text;
}

EffectGroup lit_group() {
  CanvasLighting lighting;
  lighting.transform = Affine2d{{1.0f, 0.0f}, {0.0f, 1.0f}, {7.0f, 8.0f}};
  EffectGroup group;
  // The order matters: the translation rows reach the lighting as effects[1], and std::get would
  // throw if the blur stood there.
  group.effects = {Effect{Effect::Blur{4.0f}}, Effect{Effect::Lighting2d{lighting}}};
  group.x = 10.0f;
  group.y = 20.0f;
  group.w = 30.0f;
  group.h = 40.0f;
  return group;
}

// The rectangle is fixed at (1, 2, 100, 50) for each transition built here, nested ones included,
// so a row that expects a moved transition has to set x and y itself.
TransitionOp transition_of(std::vector<PaintOp> outgoing, std::vector<PaintOp> incoming) {
  TransitionOp t;
  t.name = "screen";
  t.outgoing = std::move(outgoing);
  t.incoming = std::move(incoming);
  t.mode.value = TransitionMode::MaskWipe{"mask.png", 0.25f};
  t.x = 1.0f;
  t.y = 2.0f;
  t.w = 100.0f;
  t.h = 50.0f;
  t.progress = 0.5f;
  return t;
}

// One op of every kind, in kind order.
std::vector<PaintOp> every_kind() {
  // An op's position here must equal its kind(), because the tests below compare the two and line
  // the names up by index. A new kind goes in at its own place, not at the end.
  std::vector<PaintOp> ops;
  ops.push_back(PaintOp::FillRect{1.0f, 2.0f, 3.0f, 4.0f, 0.5f, kRedPaint});
  ops.push_back(PaintOp::StrokeRect{1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 1.0f, kRedPaint});
  ops.push_back(PaintOp::GradientRect{0, 0, 10, 10, 2, 0, 0, 10, 10, 1, {{0.0f, kRedPaint}, {1.0f, Srgba{}}}});
  ops.push_back(PaintOp::Elevation{0, 0, 10, 10, 2, 3, 4, 1, kRedPaint});
  ops.push_back(PaintOp::radial_rect(radial_spec()));
  ops.push_back(PaintOp::BackdropBlur{0, 0, 10, 10, 2, 8});
  ops.push_back(PaintOp::TiltShift{0, 0, 10, 10, vesk_ui::TiltShift{{5.0f, 5.0f}, 30.0f, 2.0f, 3.0f, 4.0f}});
  ops.push_back(text_op());
  ops.push_back(PaintOp::Line{0, 0, 10, 10, 1, kRedPaint, {2.0f, 1.0f}});
  ops.push_back(PaintOp::path(stroked(triangle())));
  ops.push_back(PaintOp::Icon{1, 2, 24, "close", kRedPaint, {{"M6 6 L18 18", 1, 2.0f}}, {0, 0, 24, 24}});
  PaintOp::ImageRect image;
  image.src = "photo";
  image.tint = Srgba{1, 1, 1, 1};
  ops.push_back(image);
  PaintOp::ImageTri tri;
  tri.src = "atlas";
  ops.push_back(tri);
  ops.push_back(PaintOp::ClipPush{0, 0, 10, 10, 1});
  ops.push_back(PaintOp::ClipPop{});
  ops.push_back(PaintOp::clip_path(clip_of(triangle())));
  ops.push_back(PaintOp::SoftClipPush{0, 0, 10, 10, 1, 2});
  ops.push_back(PaintOp::SoftClipPop{});
  ops.push_back(PaintOp::BlendPush{BlendMode::Add});
  ops.push_back(PaintOp::BlendPop{});
  // The nested lists hold one op each, so copying and comparing this entry also goes through both
  // of them.
  ops.push_back(PaintOp::transition(transition_of({PaintOp::FillRect{}}, {PaintOp::EffectPop{}})));
  ops.push_back(PaintOp::EmissivePush{2.0f});
  ops.push_back(PaintOp::EmissivePop{});
  ops.push_back(PaintOp::PostBypassPush{});
  ops.push_back(PaintOp::PostBypassPop{});
  ops.push_back(PaintOp::effect_push(lit_group()));
  ops.push_back(PaintOp::EffectPop{});
  return ops;
}

TEST(PaintOp, EveryOpIsOfItsKindAndOneSmallSize) {
  const std::vector<PaintOp> ops = every_kind();
  // Stops the test when a kind is missing from the list or added twice; otherwise the index
  // comparison would report every later entry.
  ASSERT_EQ(ops.size(), PaintOp::kKindCount);
  for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(ops[i].kind(), i);
  // The boxed payloads keep the record at the size of its largest inline kind.
  EXPECT_LE(sizeof(PaintOp), 160u);
}

TEST(PaintOp, AListEndingWithAKindWithoutPayloadEqualsItsCopy) {
  const std::vector<PaintOp> ops = every_kind();
  // With kinds numbered from 0, 26 is the last of the 27. This pins the case in the test's name:
  // the list has to end with an op that has no payload to compare.
  ASSERT_EQ(ops.back().kind(), 26);
  std::vector<PaintOp> copy;
  for (const PaintOp& op : ops) copy.push_back(op.clone());
  // An assertion that ends the test, since the loop below indexes both lists with the same i.
  ASSERT_EQ(copy.size(), ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_TRUE(ops_equal(ops[i], copy[i])) << i;
  // The same comparison through the vector's own equality, which also checks operator== on the ops
  // and not just ops_equal.
  EXPECT_EQ(ops, copy);
  // Unequal kinds never compare equal, even without payloads.
  EXPECT_FALSE(ops_equal(PaintOp::ClipPop{}, PaintOp::SoftClipPop{}));
  EXPECT_TRUE(ops_equal(PaintOp::EffectPop{}, PaintOp::EffectPop{}));
}

TEST(PaintOp, AFillRectHoldingANaNAnywhereIsUnequalToItself) {
  using Fill = PaintOp::FillRect;
  // One entry for each of the nine numbers in a fill: five for the geometry, four for the colour.
  // The index printed on failure is the position here, so 5 means color.r.
  const std::vector<std::function<void(Fill&)>> poison = {
      [](Fill& f) { f.x = kNaN; },       [](Fill& f) { f.y = kNaN; },       [](Fill& f) { f.w = kNaN; },
      [](Fill& f) { f.h = kNaN; },       [](Fill& f) { f.radius = kNaN; }, [](Fill& f) { f.color.r = kNaN; },
      [](Fill& f) { f.color.g = kNaN; }, [](Fill& f) { f.color.b = kNaN; }, [](Fill& f) { f.color.a = kNaN; },
  };
  for (std::size_t i = 0; i < poison.size(); ++i) {
    // A fresh fill in each round, so that exactly one field is NaN and a comparison skipping that
    // field would be caught.
    Fill fill{1, 2, 3, 4, 5, kRedPaint};
    poison[i](fill);
    const PaintOp op(fill);
    // Both arguments are the same object, so equality must come from the fields and never from
    // identity.
    EXPECT_FALSE(ops_equal(op, op)) << "field " << i;
  }
  // Numbers, not bits: -0 equals 0.
  EXPECT_TRUE(ops_equal(PaintOp::FillRect{-0.0f, 0, 0, 0, 0, kRedPaint}, PaintOp::FillRect{0.0f, 0, 0, 0, 0, kRedPaint}));
}

TEST(PaintOp, PayloadsAndPathsCompareByContent) {
  // Two paths built apart from identical elements.
  const PaintOp a = PaintOp::path(stroked(triangle()));
  const PaintOp b = PaintOp::path(stroked(triangle()));
  EXPECT_TRUE(ops_equal(a, b));
  EXPECT_TRUE(ops_equal(PaintOp::clip_path(clip_of(triangle())), PaintOp::clip_path(clip_of(triangle()))));

  PathDraw bent = stroked(triangle());
  // The appended element makes six against five. Op a was built from a triangle of its own, so
  // this push cannot reach it.
  bent.path.push(PathEl{PathEl::LineTo{{1.0f, 1.0f}}});
  EXPECT_FALSE(ops_equal(a, PaintOp::path(bent)));
  PathDraw dashed = stroked(triangle());
  // Changes only the dash offset, 0.5 to 0.75, the deepest value in the stroke, to show that the
  // comparison goes down through the optional dash.
  std::get<PathStyle::Stroke>(dashed.style.value).value.dash->offset = 0.75f;
  EXPECT_FALSE(ops_equal(a, PaintOp::path(dashed)));

  // Nested lists op by op, and a NaN inside one makes the whole transition unequal to itself.
  const PaintOp t1 = PaintOp::transition(transition_of({text_op()}, {PaintOp::ClipPop{}}));
  EXPECT_TRUE(ops_equal(t1, PaintOp::transition(transition_of({text_op()}, {PaintOp::ClipPop{}}))));
  // Only the incoming list differs, and by two ops without payload, so their kinds alone have to
  // make the transitions unequal.
  EXPECT_FALSE(ops_equal(t1, PaintOp::transition(transition_of({text_op()}, {PaintOp::BlendPop{}}))));
  const PaintOp poisoned = PaintOp::transition(transition_of({PaintOp::FillRect{kNaN, 0, 0, 0, 0, kRedPaint}}, {}));
  EXPECT_FALSE(ops_equal(poisoned, poisoned));

  // The text op's optional records take part: present against absent differs.
  PaintOp plain = text_op();
  // Assigning an empty value removes the motion record; all other fields still match those of a
  // new text_op().
  std::get<PaintOp::Text>(plain.value).text_motion = {};
  EXPECT_FALSE(ops_equal(plain, text_op()));
}

// For most kinds the name depends on the kind alone, but a blend push also carries its mode. The
// list from every_kind() pushes Add, which is why entry 18 reads blend_push_add.
TEST(PaintOp, KindNamesFollowTheListAndNameBlendScopesByMode) {
  const std::vector<std::string_view> expected = {
      "fill_rect",     "stroke_rect",      "gradient_rect",   "elevation",      "radial_rect",   "backdrop_blur",
      "tilt_shift",    "text",             "line",            "path",           "icon",          "image_rect",
      "image_tri",     "clip_push",        "clip_pop",        "clip_path",      "soft_clip_push", "soft_clip_pop",
      "blend_push_add", "blend_pop",       "transition",      "emissive_push",  "emissive_pop",  "post_bypass_push",
      "post_bypass_pop", "effect_push",    "effect_pop"};
  EXPECT_EQ(paint_op_kind_names(every_kind()), expected);
  const std::vector<PaintOp> blends = {PaintOp::BlendPush{BlendMode::Normal}, PaintOp::BlendPush{BlendMode::Add},
                                       PaintOp::BlendPush{BlendMode::Multiply}, PaintOp::BlendPush{BlendMode::Screen}};
  EXPECT_EQ(paint_op_kind_names(blends), (std::vector<std::string_view>{"blend_push_normal", "blend_push_add",
                                                                        "blend_push_multiply", "blend_push_screen"}));
  EXPECT_TRUE(paint_op_kind_names({}).empty());
}

// One row per line of the table of moved fields: the op, and what it must become after (5, -2).
struct TranslationRow {
  // Printed when a row fails; it takes no part in the comparison, which is why several rows can
  // share the name "unmoved".
  const char* kind;
  PaintOp before;
  PaintOp after;
};

// Each expected op is written out by hand instead of being computed, with x + 5 and y - 2 applied
// to the position fields: (1, 2) becomes (6, 0). All the numbers are exact in a float, so the rows
// can be compared without a tolerance.
std::vector<TranslationRow> translation_rows() {
  std::vector<TranslationRow> rows;
  const Srgba c = kRedPaint;
  rows.push_back({"fill_rect", PaintOp::FillRect{1, 2, 3, 4, 5, c}, PaintOp::FillRect{6, 0, 3, 4, 5, c}});
  rows.push_back({"stroke_rect", PaintOp::StrokeRect{1, 2, 3, 4, 5, 6, c}, PaintOp::StrokeRect{6, 0, 3, 4, 5, 6, c}});
  rows.push_back({"elevation", PaintOp::Elevation{1, 2, 3, 4, 5, 6, 7, 8, c}, PaintOp::Elevation{6, 0, 3, 4, 5, 6, 7, 8, c}});
  rows.push_back({"backdrop_blur", PaintOp::BackdropBlur{1, 2, 3, 4, 5, 6}, PaintOp::BackdropBlur{6, 0, 3, 4, 5, 6}});
  const vesk_ui::TiltShift shift{{10.0f, 20.0f}, 30.0f, 1.0f, 2.0f, 3.0f};
  // The focus centre stays where it is.
  rows.push_back({"tilt_shift", PaintOp::TiltShift{1, 2, 3, 4, shift}, PaintOp::TiltShift{6, 0, 3, 4, shift}});
  rows.push_back({"icon", PaintOp::Icon{1, 2, 24, "x", c, {}, {0, 0, 24, 24}},
                  PaintOp::Icon{6, 0, 24, "x", c, {}, {0, 0, 24, 24}}});
  // The source offsets sx and sy and the fractional position get values other than zero, so that
  // moving them by mistake would show; only x and y may change.
  PaintOp::ImageRect image;
  image.x = 1;
  image.y = 2;
  image.sx = 7;
  image.sy = 8;
  image.position = {0.5f, 0.5f};
  PaintOp::ImageRect image_after = image;
  image_after.x = 6;
  image_after.y = 0;
  rows.push_back({"image_rect", image, image_after});
  rows.push_back({"clip_push", PaintOp::ClipPush{1, 2, 3, 4, 5}, PaintOp::ClipPush{6, 0, 3, 4, 5}});
  rows.push_back({"soft_clip_push", PaintOp::SoftClipPush{1, 2, 3, 4, 5, 6}, PaintOp::SoftClipPush{6, 0, 3, 4, 5, 6}});
  // The gradient's two end points move with the rectangle, (10, 20) to (15, 18) and (30, 40) to
  // (35, 38). Left behind, they would make the colours slide across the moved box.
  rows.push_back({"gradient_rect", PaintOp::GradientRect{1, 2, 3, 4, 5, 10, 20, 30, 40, 0, {{0.0f, c}}},
                  PaintOp::GradientRect{6, 0, 3, 4, 5, 15, 18, 35, 38, 0, {{0.0f, c}}}});
  RadialRectSpec moved_spec = radial_spec();
  moved_spec.x = 6;
  moved_spec.y = 0;
  moved_spec.cx = 16;
  moved_spec.cy = 10;
  rows.push_back({"radial_rect", PaintOp::radial_rect(radial_spec()), PaintOp::radial_rect(moved_spec)});
  PaintOp moved_text = text_op();
  std::get<PaintOp::Text>(moved_text.value).x = 8;
  std::get<PaintOp::Text>(moved_text.value).y = 2;
  rows.push_back({"text", text_op(), moved_text});
  // Both ends move, (1, 2) to (6, 0) and (3, 4) to (8, 2), which keeps the line's length and
  // direction.
  rows.push_back({"line", PaintOp::Line{1, 2, 3, 4, 1, c, {}}, PaintOp::Line{6, 0, 8, 2, 1, c, {}}});
  // The translation comes after the existing transform: only e and f change, by exactly (dx, dy).
  PathDraw moved_draw = stroked(triangle());
  // From (5, 6) to (10, 4). Applied before the scale of 2, the same move would be doubled and give
  // (15, 2).
  moved_draw.transform.translation = {10.0f, 4.0f};
  rows.push_back({"path", PaintOp::path(stroked(triangle())), PaintOp::path(moved_draw)});
  vesk_ui::ClipPath moved_clip = clip_of(triangle());
  // The rounded rectangle inside the clip keeps its (1, 2); only the transform's translation takes
  // the move, from (1, 2) to (6, 0).
  moved_clip.transform.translation = {6.0f, 0.0f};
  rows.push_back({"clip_path", PaintOp::clip_path(clip_of(triangle())), PaintOp::clip_path(moved_clip)});
  PaintOp::ImageTri tri;
  tri.p0 = {1, 2};
  tri.p1 = {3, 4};
  tri.p2 = {5, 6};
  tri.uv0 = {7, 8};
  tri.uv1 = {9, 10};
  tri.uv2 = {11, 12};
  PaintOp::ImageTri tri_after = tri;
  // The three corners move, while the uv coordinates keep 7 to 12: they pick the part of the image
  // to draw, not the place on screen.
  tri_after.p0 = {6, 0};
  tri_after.p1 = {8, 2};
  tri_after.p2 = {10, 4};
  rows.push_back({"image_tri", tri, tri_after});
  // Translation goes down into both lists at every depth, and each level moves by the same (5, -2)
  // once. The blend push among them has no position and comes out as it went in.
  TransitionOp moved_transition =
      transition_of({PaintOp::FillRect{6, 0, 3, 4, 5, c}, PaintOp::BlendPush{BlendMode::Screen}},
                    {PaintOp::transition(transition_of({PaintOp::ClipPush{6, 0, 3, 4, 5}}, {}))});
  moved_transition.x = 6;
  moved_transition.y = 0;
  // The nested transition was built at (1, 2) by the helper, so its expected position is put in by
  // hand, as for the outer one.
  std::get<PaintOp::Transition>(moved_transition.incoming[0].value).transition->x = 6;
  std::get<PaintOp::Transition>(moved_transition.incoming[0].value).transition->y = 0;
  rows.push_back({"transition",
                  PaintOp::transition(
                      transition_of({PaintOp::FillRect{1, 2, 3, 4, 5, c}, PaintOp::BlendPush{BlendMode::Screen}},
                                    {PaintOp::transition(transition_of({PaintOp::ClipPush{1, 2, 3, 4, 5}}, {}))})),
                  PaintOp::transition(moved_transition)});
  EffectGroup moved_group = lit_group();
  moved_group.x = 15;
  moved_group.y = 18;
  // The light's transform moves with the group, (7, 8) to (12, 6), while the blur beside it has no
  // position to change.
  std::get<Effect::Lighting2d>(moved_group.effects[1].value).value.transform.translation = {12.0f, 6.0f};
  rows.push_back({"effect_push", PaintOp::effect_push(lit_group()), PaintOp::effect_push(moved_group)});
  // Each element is wrapped in PaintOp because a braced list in a range-for needs one common
  // element type.
  for (const PaintOp& unmoved : {PaintOp(PaintOp::BlendPush{BlendMode::Multiply}), PaintOp(PaintOp::ClipPop{}),
                                 PaintOp(PaintOp::EmissivePush{3.0f}), PaintOp(PaintOp::EffectPop{})}) {
    rows.push_back({"unmoved", unmoved, unmoved});
  }
  return rows;
}

TEST(PaintOp, TranslationMovesExactlyThePositionFieldsOfTheTable) {
  for (const TranslationRow& row : translation_rows()) {
    // The offset has to stay (5, -2), since the expected ops in the rows were worked out for it.
    const PaintOp moved = row.before.translated(5.0f, -2.0f);
    EXPECT_TRUE(ops_equal(moved, row.after)) << row.kind;
    EXPECT_EQ(paint_op_kind_name(moved), paint_op_kind_name(row.before)) << row.kind;
  }
}

TEST(PaintOp, AClonedPathOpSharesItsPathAndTheLastReleaseFreesIt) {
  // Held in an optional so that reset() can release each op at a chosen moment and the counts can
  // be checked in between.
  std::optional<PaintOp> op = PaintOp::path(stroked(triangle()));
  // Refers into op and dangles once op is reset; from then on the checks go through the copy's
  // path.
  const VectorPath& held = std::get<PaintOp::Path>(op->value).draw->path;
  EXPECT_EQ(held.use_count(), 1);
  std::optional<PaintOp> copy = op->clone();
  const VectorPath& shared = std::get<PaintOp::Path>(copy->value).draw->path;
  EXPECT_EQ(held.use_count(), 2);
  // Equal data pointers show that the elements themselves are shared, which equal contents alone
  // would not.
  EXPECT_EQ(held.elements().data(), shared.elements().data());
  // The box is the copy's own; only the path is shared.
  EXPECT_NE(std::get<PaintOp::Path>(op->value).draw.get(), std::get<PaintOp::Path>(copy->value).draw.get());

  // The clip's path is a copy of the shared one, so the op, its clone and the clip now hold three
  // references. Each reset below takes away one.
  std::optional<PaintOp> clip = PaintOp::clip_path(clip_of(shared));
  EXPECT_EQ(shared.use_count(), 3);
  op.reset();
  EXPECT_EQ(shared.use_count(), 2);
  EXPECT_EQ(shared.elements().size(), 5u);
  copy.reset();
  // The clip op holds the last reference; releasing it frees the path (the sanitizer build checks).
  EXPECT_EQ(std::get<PaintOp::ClipPath>(clip->value).clip->path.use_count(), 1);
  clip.reset();
}

}  // namespace
