/*
 * Builds, compares, names and moves paint ops, which are variants whose larger payloads sit in
 * boxes. A transition op carries two lists of further ops, so comparing or moving one recurses
 * into everything nested in it. Moving starts from a clone and then edits that clone in place,
 * which leaves the source op where it was. The names come from constant tables indexed by kind and
 * blend mode, so those tables have to keep step with the variant and the mode values.
 */
#include "framework/ui/paint/paint_op.h"

#include <array>

#include "framework/base/overloaded.h"

namespace vesk_ui {

EffectGroup EffectGroup::blur(float x, float y, float w, float h, float radius) {
  return EffectGroup{{Effect{Effect::Blur{radius}}}, x, y, w, h};
}

PaintOp::PaintOp(const PaintOp&) = default;
// A std::vector moves its elements when it grows only if their move cannot throw; without noexcept
// it would copy the ops, nested lists included.
PaintOp::PaintOp(PaintOp&&) noexcept = default;
PaintOp& PaintOp::operator=(const PaintOp&) = default;
PaintOp& PaintOp::operator=(PaintOp&&) noexcept = default;
PaintOp::~PaintOp() = default;

// The factories for boxed ops take the payload by value and move it into the box, so a temporary
// is not copied on the way.
PaintOp PaintOp::radial_rect(RadialRectSpec spec) { return RadialRect{Boxed<RadialRectSpec>(std::move(spec))}; }
PaintOp PaintOp::path(PathDraw draw) { return Path{Boxed<PathDraw>(std::move(draw))}; }
// The qualified name is needed because a plain ClipPath inside a PaintOp member means the op
// alternative, not the payload.
PaintOp PaintOp::clip_path(vesk_ui::ClipPath clip) { return ClipPath{Boxed<vesk_ui::ClipPath>(std::move(clip))}; }
PaintOp PaintOp::transition(TransitionOp transition) {
  return Transition{Boxed<TransitionOp>(std::move(transition))};
}
PaintOp PaintOp::effect_push(EffectGroup group) { return EffectPush{Boxed<EffectGroup>(std::move(group))}; }

// The numbers are compared first and the nested lists last, so a differing rectangle or progress
// ends the comparison before any inner op is visited. A NaN in one of the numbers makes an op
// unequal even to itself.
bool TransitionOp::operator==(const TransitionOp& other) const {
  return x == other.x && y == other.y && w == other.w && h == other.h && progress == other.progress &&
         name == other.name && mode == other.mode && outgoing == other.outgoing && incoming == other.incoming;
}

bool ops_equal(const PaintOp& a, const PaintOp& b) { return a.value == b.value; }
bool operator==(const PaintOp& a, const PaintOp& b) { return ops_equal(a, b); }

// The kind alone decides: a transition counts whatever its lists hold, and ops nested in it are
// not looked at.
bool reads_surroundings(const PaintOp& op) {
  return std::holds_alternative<PaintOp::BackdropBlur>(op.value) || std::holds_alternative<PaintOp::TiltShift>(op.value) ||
         std::holds_alternative<PaintOp::Transition>(op.value);
}

namespace {

// The entries must stand in the order of the numbers kind() returns. The assertion below ties the
// table's length to the variant but cannot see the order, and an entry left out at the end would
// be an empty name.
constexpr std::array<std::string_view, PaintOp::kKindCount> kKindNames{
    "fill_rect", "stroke_rect",    "gradient_rect", "elevation",     "radial_rect",   "backdrop_blur",
    "tilt_shift", "text",          "line",          "path",          "icon",          "image_rect",
    "image_tri", "clip_push",      "clip_pop",      "clip_path",     "soft_clip_push", "soft_clip_pop",
    "blend_push", "blend_pop",     "transition",    "emissive_push", "emissive_pop",  "post_bypass_push",
    "post_bypass_pop", "effect_push", "effect_pop"};
static_assert(std::variant_size_v<PaintOp::Value> == PaintOp::kKindCount);

// Indexed by the numeric value of the mode, so mode 1 reads blend_push_add.
constexpr std::array<std::string_view, 4> kBlendNames{"blend_push_normal", "blend_push_add", "blend_push_multiply",
                                                       "blend_push_screen"};

// Takes the coordinates by reference so that pairs such as x0, y0 and cx, cy can share it.
void move_point(float& x, float& y, float dx, float dy) {
  x += dx;
  y += dy;
}
void move_point(Vector2& p, float dx, float dy) { move_point(p.x, p.y, dx, dy); }

}  // namespace

// The views point at string literals, so they stay valid after the op is gone. A blend push with
// mode 2 gives blend_push_multiply, and one with mode 4 falls back to blend_push.
std::string_view paint_op_kind_name(const PaintOp& op) {
  if (const auto* blend = std::get_if<PaintOp::BlendPush>(&op.value)) {
    const auto mode = static_cast<std::size_t>(blend->mode);
    // A mode byte outside the four modes keeps the plain kind name rather than reading past the table.
    return mode < kBlendNames.size() ? kBlendNames[mode] : kKindNames[op.kind()];
  }
  return kKindNames[op.kind()];
}

std::vector<std::string_view> paint_op_kind_names(const std::vector<PaintOp>& ops) {
  std::vector<std::string_view> names;
  names.reserve(ops.size());
  for (const PaintOp& op : ops) names.push_back(paint_op_kind_name(op));
  return names;
}

namespace {

// In place, so a transition's nested lists are copied once, by the clone that starts `translated`.
void translate_in_place(PaintOp& moved, float dx, float dy) {
  using P = PaintOp;
  // Fits any payload with x and y; widths and heights do not change under a move.
  const auto rect = [dx, dy](auto& op) { move_point(op.x, op.y, dx, dy); };
  // Kinds without an arm fall to the empty one at the end and stay as they are, so a new op that
  // holds a position needs its own arm or it will be left behind.
  std::visit(vesk::Overloaded{
                 [&](P::FillRect& op) { rect(op); },
                 [&](P::StrokeRect& op) { rect(op); },
                 [&](P::GradientRect& op) {
                   rect(op);
                   // The gradient's end points are positions of their own, so they move with the
                   // rectangle to keep the colours in place on it.
                   move_point(op.x0, op.y0, dx, dy);
                   move_point(op.x1, op.y1, dx, dy);
                 },
                 [&](P::Elevation& op) { rect(op); },
                 [&](P::RadialRect& op) {
                   // An empty box has nothing to move, and the other boxed kinds are tested in the
                   // same way.
                   if (!op.spec) return;
                   move_point(op.spec->x, op.spec->y, dx, dy);
                   move_point(op.spec->cx, op.spec->cy, dx, dy);
                 },
                 [&](P::BackdropBlur& op) { rect(op); },
                 // The focus centre stays: only the region moves.
                 [&](P::TiltShift& op) { rect(op); },
                 [&](P::Text& op) { rect(op); },
                 [&](P::Line& op) {
                   move_point(op.x0, op.y0, dx, dy);
                   move_point(op.x1, op.y1, dx, dy);
                 },
                 // The translation applies after the path's own transform.
                 [&](P::Path& op) {
                   if (op.draw) move_point(op.draw->transform.translation, dx, dy);
                 },
                 [&](P::Icon& op) { rect(op); },
                 [&](P::ImageRect& op) { rect(op); },
                 // Texel positions are in the image, not the surface.
                 [&](P::ImageTri& op) {
                   move_point(op.p0, dx, dy);
                   move_point(op.p1, dx, dy);
                   move_point(op.p2, dx, dy);
                 },
                 [&](P::ClipPush& op) { rect(op); },
                 [&](P::ClipPath& op) {
                   if (op.clip) move_point(op.clip->transform.translation, dx, dy);
                 },
                 [&](P::SoftClipPush& op) { rect(op); },
                 [&](P::Transition& op) {
                   if (!op.transition) return;
                   TransitionOp& t = *op.transition;
                   rect(t);
                   // Inner ops have their own positions: moving by dx = 10 takes a transition at x
                   // = 5 to 15 and a rectangle at x = 7 inside it to 17.
                   for (PaintOp& inner : t.outgoing) translate_in_place(inner, dx, dy);
                   for (PaintOp& inner : t.incoming) translate_in_place(inner, dx, dy);
                 },
                 [&](P::EffectPush& op) {
                   if (!op.group) return;
                   rect(*op.group);
                   for (Effect& effect : op.group->effects) {
                     // Of the group's effects only lighting has a position to move here.
                     if (auto* lighting = std::get_if<Effect::Lighting2d>(&effect.value)) {
                       move_point(lighting->value.transform.translation, dx, dy);
                     }
                   }
                 },
                 [](auto&) {},
             },
             moved.value);
}

}  // namespace

PaintOp PaintOp::translated(float dx, float dy) const {
  // The clone has to come first, since the move writes through the boxes and into the nested
  // lists.
  PaintOp moved = clone();
  translate_in_place(moved, dx, dy);
  return moved;
}

}  // namespace vesk_ui
