/*
 * Turns a laid-out node tree into one list of paint ops, where later ops land over earlier ones.
 * paint_root_into picks the theme and starts paint_subtree, which works out the node's transform
 * and hands the node to paint_node_in_look; that emits the node's own ops and calls paint_subtree
 * again for its children. Alpha and theme travel down as arguments, and ops of a transformed node
 * collect in a local list first. Scopes are push and pop ops that must nest, so whatever a
 * function opens it closes in reverse before returning. PaintOpIter paints roots one at a time as
 * its caller asks for ops.
 */
#include "framework/paint/paint_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "framework/math/oklch.h"
#include "framework/paint/decoration_paint_ops.h"
#include "framework/paint/element_content_paint.h"
#include "framework/paint/node_shadows.h"
#include "framework/paint/paint_op_transform.h"
#include "framework/paint/scroll_bar_paint.h"
#include "framework/ui/layout/hit_test.h"
#include "framework/ui/layout/node_transform.h"
#include "framework/ui/layout/surface_state.h"
#include "framework/ui/paint/effect_ops.h"
#include "framework/ui/theme/color_resolution.h"

namespace vesk_paint {
namespace {

using vesk_math::Srgba;
using vesk_ui::LayoutNode;
using vesk_ui::PaintOp;
using vesk_ui::SurfaceState;
using vesk_ui::theme::Theme;

// What a theme token with no entry in the theme fills with.
constexpr Srgba kDefaultTokenFill{0.5f, 0.5f, 0.5f, 1.0f};

Srgba to_srgba(const vesk_ui::theme::Rgba& c) { return {c[0], c[1], c[2], c[3]}; }

// Maps a surface state number to its look; 0 and unlisted numbers share one static empty look. The
// result is a reference, mostly into `states`, which must therefore outlive it.
const std::optional<SurfaceState>& look_for(const vesk_ui::SurfaceStates& states, std::uint8_t index) {
  static const std::optional<SurfaceState> none;
  switch (index) {
    case 1: return states.selected;
    case 2: return states.hover;
    case 3: return states.focus_visible;
    // A pressed node without an active look keeps its hover look. Both arms are lvalues of one
    // type, so the conditional yields a reference and not a temporary.
    case 4: return states.active ? states.active : states.hover;
    case 5: return states.disabled;
    default: return none;
  }
}

// A theme set on the node replaces the inherited one. paint_node_in_look passes the result to the
// children, so it holds for the subtree until another node sets its own.
const Theme& own_theme(const LayoutNode& node, const Theme& given) {
  const vesk_ui::ThemeHandle& handle = node.style.theme();
  return handle ? *handle : given;
}

// Kinds that are clipped to their bounds even when the style does not ask for it. A leaf leaves
// the choice to its widget, and one without a widget is not clipped.
bool clips_content(const vesk_ui::ElementKind& kind) {
  using K = vesk_ui::ElementKind;
  if (const auto* leaf = std::get_if<K::Leaf>(&kind.value)) return leaf->widget && leaf->widget->clips_content();
  return std::holds_alternative<K::Text>(kind.value) || std::holds_alternative<K::Heading>(kind.value) ||
         std::holds_alternative<K::Button>(kind.value) || std::holds_alternative<K::IconButton>(kind.value) ||
         std::holds_alternative<K::Link>(kind.value) || std::holds_alternative<K::Image>(kind.value) ||
         std::holds_alternative<K::RadialRect>(kind.value) || std::holds_alternative<K::Slot>(kind.value) ||
         std::holds_alternative<K::TableHeader>(kind.value) || std::holds_alternative<K::TableCell>(kind.value);
}

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// True only for the theme's SurfaceFill colour, which paint_background leaves out of the elevation
// lift.
bool is_role_surface_fill(const vesk_ui::ColorValue& value) {
  const auto* themed = std::get_if<vesk_ui::ColorValue::Theme>(&value.value);
  return themed && std::holds_alternative<vesk_ui::ThemeColor::SurfaceFill>(themed->value.value);
}

// Moves each channel towards white by a share k that grows with elevation and stops at 0.12,
// reached at about 10.2. Elevation 4 gives k = 0.058, so a channel of 0.2 becomes 0.2 x 0.942 +
// 0.058 = 0.2464. Alpha is kept, and the negated test also returns the colour unchanged for NaN.
Srgba lightened_by_elevation(Srgba c, float elevation) {
  if (!(elevation > 0.01f)) return c;
  const float k = std::min(std::clamp(elevation, 0.5f, 16.0f) * 0.01f + 0.018f, 0.12f);
  const auto lift = [k](float channel) { return std::clamp(channel, 0.0f, 1.0f) * (1.0f - k) + k; };
  return {lift(c.r), lift(c.g), lift(c.b), c.a};
}

void paint_gradient(const vesk_ui::BackgroundFill::TwoColor& fill, const LayoutNode& node, float alpha,
                    std::vector<PaintOp>& ops) {
  const float x0 = node.x0, y0 = node.y0, x1 = node.x1, y1 = node.y1, w = node.width();
  PaintOp::GradientRect rect;
  rect.x = x0;
  rect.y = y0;
  rect.w = w;
  rect.h = node.height();
  rect.radius = node.style.radius();
  // The two points are the gradient's axis: 1 runs left to right, 2 from the bottom right corner
  // to the top left, 3 from the top centre to the bottom centre with the radial flag set, and any
  // other value top to bottom.
  switch (fill.direction) {
    case 1: rect.x0 = x0, rect.y0 = y0, rect.x1 = x1, rect.y1 = y0; break;
    case 2: rect.x0 = x1, rect.y0 = y1, rect.x1 = x0, rect.y1 = y0; break;
    case 3: rect.x0 = x0 + w / 2.0f, rect.y0 = y0, rect.x1 = x0 + w / 2.0f, rect.y1 = y1, rect.radial = 1; break;
    default: rect.x0 = x0, rect.y0 = y0, rect.x1 = x0, rect.y1 = y1; break;
  }
  if (fill.start == fill.end) {
    rect.stops = {{0.0f, times_alpha(fill.start, alpha)}, {1.0f, times_alpha(fill.end, alpha)}};
  } else {
    const float m = fill.midpoint;
    // The exponent is chosen so that the midpoint position gets the even mix: for m = 0.25 it is
    // 0.5, and pow(0.25, 0.5) = 0.5. At m = 0 or 1 the logarithms give no usable exponent, so
    // those values, like 0.5 itself, mix linearly.
    const bool curved = m > 0.0f && m < 1.0f && m != 0.5f;
    const float exponent = curved ? std::log(0.5f) / std::log(m) : 1.0f;
    // Nine stops at steps of one eighth carry the OKLCH curve as plain colours. The last one takes
    // fill.end directly, so the end colour is exact and not the result of a conversion there and
    // back.
    for (int i = 0; i <= 8; ++i) {
      const float x = static_cast<float>(i) / 8.0f;
      const Srgba c = i == 8 ? fill.end : vesk_math::mix_colors_oklch(fill.start, fill.end, curved ? std::pow(x, exponent) : x);
      rect.stops.push_back({x, times_alpha(c, alpha)});
    }
  }
  ops.push_back(std::move(rect));
}

// A gradient-style fill takes precedence and ends the function, so the background colour, the
// state fill and the elevation lift apply only when the style has none.
void paint_background(const LayoutNode& node, const Theme& theme, const std::optional<NodeVisualState>& vs,
                      float alpha, std::vector<PaintOp>& ops) {
  const vesk_ui::Style& style = node.style;
  const float w = node.width(), h = node.height();
  if (const auto& fill = style.gradient()) {
    if (!(w > 0.0f && h > 0.0f)) return;
    if (const auto* solid = std::get_if<vesk_ui::BackgroundFill::Solid>(&fill->value)) {
      ops.push_back(PaintOp::FillRect{node.x0, node.y0, w, h, style.radius(), times_alpha(solid->color, alpha)});
    } else if (const auto* token = std::get_if<vesk_ui::BackgroundFill::Token>(&fill->value)) {
      const vesk_ui::theme::RoleStyleRef role = theme.lookup_class_token(token->token.text());
      // A token the theme does not know still paints, in the neutral default fill.
      const Srgba color = role ? to_srgba(role.get()->fill) : kDefaultTokenFill;
      ops.push_back(PaintOp::FillRect{node.x0, node.y0, w, h, style.radius(), times_alpha(color, alpha)});
    } else {
      paint_gradient(std::get<vesk_ui::BackgroundFill::TwoColor>(fill->value), node, alpha, ops);
    }
    return;
  }
  const vesk_ui::ColorValue& background = style.background();
  if (!background.is_set()) return;
  // The state blend comes before the lift, so a fill supplied by a hover or pressed look is lifted
  // by elevation as well.
  Srgba color = state_blended(vs, to_srgba(vesk_ui::theme::resolve_color_value(background, theme)), &SurfaceState::fill);
  if (!is_role_surface_fill(background)) color = lightened_by_elevation(color, style.prop_30());
  ops.push_back(PaintOp::FillRect{node.x0, node.y0, w, h, style.radius(), times_alpha(color, alpha)});
}

void paint_border(const LayoutNode& node, const Theme& theme, const std::optional<NodeVisualState>& vs, float alpha,
                  std::vector<PaintOp>& ops) {
  const vesk_ui::Style& style = node.style;
  if (!style.border_color().is_set()) return;
  const Srgba color = times_alpha(
      state_blended(vs, to_srgba(vesk_ui::theme::resolve_color_value(style.border_color(), theme)),
                    &SurfaceState::border_color),
      alpha);
  // A border colour alone is enough to get a border: a width of zero or less becomes 1.
  const float bw = style.border_width() > 0.0f ? style.border_width() : 1.0f;
  const float x0 = node.x0, y0 = node.y0, w = node.width(), h = node.height();
  const auto& sides = style.prop_61().border_sides;
  if (!sides) {
    ops.push_back(PaintOp::StrokeRect{x0, y0, w, h, style.radius(), bw, color});
    return;
  }
  // Chosen sides are separate square-cornered strips laid inside the bounds; the style's radius
  // counts only for the full stroke above.
  if (sides->top) ops.push_back(PaintOp::FillRect{x0, y0, w, bw, 0.0f, color});
  if (sides->bottom) ops.push_back(PaintOp::FillRect{x0, node.y1 - bw, w, bw, 0.0f, color});
  if (sides->left) ops.push_back(PaintOp::FillRect{x0, y0, bw, h, 0.0f, color});
  if (sides->right) ops.push_back(PaintOp::FillRect{node.x1 - bw, y0, bw, h, 0.0f, color});
}

void paint_focus(const LayoutNode& node, const std::optional<NodeVisualState>& vs, float alpha,
                 std::vector<PaintOp>& ops) {
  const float radius = node.style.radius();
  // Grows the node's rectangle by `by` on every side, and the radius by the same amount so that
  // the corners stay concentric with the node's.
  const auto grown = [&](float by, float width, Srgba color) {
    ops.push_back(PaintOp::StrokeRect{node.x0 - by, node.y0 - by, node.width() + 2.0f * by, node.height() + 2.0f * by,
                                      radius + by, width, times_alpha(color, alpha)});
  };
  // An outline in the current look replaces the ring. It is not blended with the previous look, so
  // it shows as soon as the state changes. Offset 2 and width 3 grow the rectangle by 5 on each
  // side, adding 10 to its width and height.
  if (vs && vs->current && vs->current->outline) {
    const vesk_ui::Outline& outline = *vs->current->outline;
    grown(outline.offset + outline.width, outline.width, outline.color);
    return;
  }
  const vesk_ui::NodeSurfaceState& state = node.surface_state;
  if (state.ring_width > 0.0f) {
    grown(state.ring_width, state.ring_width,
          Srgba{state.ring_rgb[0], state.ring_rgb[1], state.ring_rgb[2], state.ring_alpha});
  }
}

// The first two children paint into separate lists inside one transition op, as the outgoing and
// incoming sides; a missing child leaves its side empty. Further children paint over the op in the
// usual way. The node's own background and border are not painted, because paint_subtree returns
// right after this call.
void paint_transition(const LayoutNode& node, const vesk_ui::ScreenTransition& transition,
                      std::vector<PaintOp>& ops, const Theme& given, float alpha) {
  const Theme& theme = own_theme(node, given);
  vesk_ui::TransitionOp op;
  if (node.key) op.name = *node.key;
  op.x = node.x0;
  op.y = node.y0;
  op.w = node.width();
  op.h = node.height();
  op.progress = transition.progress;
  op.mode = transition.mode;
  if (!node.children.empty()) paint_subtree(node.children[0], op.outgoing, theme, alpha);
  if (node.children.size() > 1) paint_subtree(node.children[1], op.incoming, theme, alpha);
  ops.push_back(PaintOp::transition(std::move(op)));
  for (std::size_t i = 2; i < node.children.size(); ++i) paint_subtree(node.children[i], ops, given, alpha);
}

}  // namespace

Srgba times_alpha(Srgba color, float alpha) {
  if (std::fabs(alpha - 1.0f) < 1e-6f) return color;
  color.a = std::clamp(color.a * alpha, 0.0f, 1.0f);
  return color;
}

// One look is enough for a result. When hover starts from a state without a look, `previous` is
// empty and state_blended fills that side with the base colour, so the change fades instead of
// jumping.
std::optional<NodeVisualState> node_visual_state(const LayoutNode& node, const Theme& theme) {
  const std::optional<vesk_ui::SurfaceStates> states = vesk_ui::resolve_surface_states(node.style, theme);
  if (!states) return std::nullopt;
  const std::optional<SurfaceState>& current = look_for(*states, node.surface_state.state);
  const std::optional<SurfaceState>& previous = look_for(*states, node.surface_state.previous_state);
  if (!current && !previous) return std::nullopt;
  const float progress = node.surface_state.progress;
  return NodeVisualState{current, previous, std::clamp(progress, 0.0f, 1.0f), progress, current.has_value(),
                         node.surface_state.reduced_motion != 0};
}

// Interpolates straight channels, alpha included, from the previous side to the current one. With
// base 0.2, no previous colour, a current colour of 0.8 and t = 0.25, the channel is 0.2 + 0.6 x
// 0.25 = 0.35.
Srgba state_blended(const std::optional<NodeVisualState>& state, Srgba base,
                    std::optional<Srgba> SurfaceState::*field) {
  if (!state) return base;
  const auto side = [&](const std::optional<SurfaceState>& look) {
    // Unary * binds tighter than .*, so this reads the member `field` points to in the look; the
    // outer * then opens that optional.
    return look && (*look.*field) ? *(*look.*field) : base;
  };
  const Srgba from = side(state->previous);
  const Srgba to = side(state->current);
  const float t = state->t;
  const auto mix = [t](float a, float b) { return a + (b - a) * t; };
  return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
}

void paint_decorations(const LayoutNode& node, bool above, std::vector<PaintOp>& ops, float alpha) {
  const float radius = node.style.radius();
  for (const vesk_ui::Effect& effect : node.style.effects()) {
    const auto* decoration = std::get_if<vesk_ui::Effect::Decoration>(&effect.value);
    if (!decoration || decoration->value.above != above) continue;
    const vesk_ui::DecorationLayer& layer = decoration->value;
    // Inset top, right, bottom, left.
    const float x0 = node.x0 + layer.inset[3], y0 = node.y0 + layer.inset[0];
    const float x1 = node.x1 - layer.inset[1], y1 = node.y1 - layer.inset[2];
    // Both skips come before any push, so a dropped layer cannot leave a scope open. The negated
    // comparisons also drop layers whose size or opacity is NaN.
    if (!(x1 - x0 > 0.0f && y1 - y0 > 0.0f)) continue;
    const float layer_alpha = std::clamp(layer.opacity * alpha, 0.0f, 1.0f);
    if (!(layer_alpha > 0.0f)) continue;
    const bool clipped = radius > 0.0f;
    const bool blended = layer.blend != vesk_ui::BlendMode::Normal;
    // The clip is the node's whole rounded rectangle, not the inset one, so a layer is cut only
    // where it would cross the node's corners.
    if (clipped) ops.push_back(PaintOp::ClipPush{node.x0, node.y0, node.width(), node.height(), radius});
    if (blended) ops.push_back(PaintOp::BlendPush{layer.blend});
    std::vector<PaintOp> paint = decoration_paint_ops(layer.paint, x0, y0, x1, y1, layer_alpha);
    ops.insert(ops.end(), std::make_move_iterator(paint.begin()), std::make_move_iterator(paint.end()));
    if (blended) ops.push_back(PaintOp::BlendPop{});
    if (clipped) ops.push_back(PaintOp::ClipPop{});
  }
}

void paint_root_into(const LayoutNode& node, std::vector<PaintOp>& ops) {
  // `theme` is a reference, so the default theme's handle has to stay in a local for as long as
  // the painting below runs.
  const vesk_ui::ThemeHandle fallback = node.style.theme() ? vesk_ui::ThemeHandle{} : vesk_ui::theme::theme_or_default();
  const Theme& theme = node.style.theme() ? *node.style.theme() : *fallback;
  paint_subtree(node, ops, theme, 1.0f);
  // Each anchored node starts afresh as a root: alpha is 1 again, and without a theme of its own
  // it takes the default one, not its ancestor's.
  for (const LayoutNode* anchored : vesk_ui::collect_anchored_descendants(node)) paint_root_into(*anchored, ops);
}

std::vector<PaintOp> paint_root(const LayoutNode& node) {
  std::vector<PaintOp> ops;
  paint_root_into(node, ops);
  return ops;
}

// Children come through here too, so their ops are already mapped when they reach the parent's
// local list; the parent's transform is then applied on top, and nested transforms compose.
void paint_subtree(const LayoutNode& node, std::vector<PaintOp>& ops, const Theme& theme, float alpha) {
  const vesk_ui::Style& style = node.style;
  if (const auto& transition = style.prop_93()) {
    paint_transition(node, *transition, ops, theme, alpha);
    return;
  }
  vesk_ui::Transform2d transform = style.transform();
  // The node's look is read once here and handed to the node's own paint, which reads it under
  // the same theme.
  const std::optional<NodeVisualState> vs = node_visual_state(node, own_theme(node, theme));
  // Reduced motion drops only the looks' movement and scaling; their colours still blend. A look
  // without a translate or scale counts as no shift and scale 1.
  if (vs && !vs->reduced_motion) {
    const auto translate = [](const std::optional<SurfaceState>& look) {
      return look && look->translate ? *look->translate : std::array<float, 2>{0.0f, 0.0f};
    };
    const auto scale = [](const std::optional<SurfaceState>& look) {
      return look && look->scale ? *look->scale : 1.0f;
    };
    const auto from = translate(vs->previous), to = translate(vs->current);
    // The unclamped progress lets a spring pass its target: from 0 to -4 at t_raw 1.1 gives -4.4.
    // The shift adds to the style's own translate, while the scale below multiplies the style's
    // scale.
    transform.translate[0] += from[0] + (to[0] - from[0]) * vs->t_raw;
    transform.translate[1] += from[1] + (to[1] - from[1]) * vs->t_raw;
    const float s0 = scale(vs->previous), s1 = scale(vs->current);
    transform.scale *= s0 + (s1 - s0) * vs->t_raw;
  }
  // Whole turns reduce to zero, so a rotation of 720 takes the cheaper unrotated path, and 450
  // becomes 90.
  transform.rotation = std::fmod(transform.rotation, 360.0f);
  const bool untransformed = transform.rotation == 0.0f && transform.scale == 1.0f && transform.translate[0] == 0.0f &&
                             transform.translate[1] == 0.0f;
  const std::optional<float>& reveal = style.prop_92();
  if (untransformed && !reveal) {
    paint_node_in_look(node, ops, theme, alpha, vs);
    return;
  }
  std::vector<PaintOp> local;
  if (reveal) {
    // Reveals from the left edge: 0.25 on a node 200 wide leaves the first 50 visible. The clip
    // sits in the local list, so it is transformed together with the content it cuts.
    local.push_back(PaintOp::ClipPush{node.x0, node.y0, std::clamp(*reveal, 0.0f, 1.0f) * node.width(), node.height(), 0.0f});
  }
  paint_node_in_look(node, local, theme, alpha, vs);
  if (reveal) local.push_back(PaintOp::ClipPop{});
  if (untransformed) {
    ops.insert(ops.end(), std::make_move_iterator(local.begin()), std::make_move_iterator(local.end()));
    return;
  }
  const vesk_math::Affine2d matrix = vesk_ui::node_transform_matrix(transform, node.x0, node.y0, node.x1, node.y1);
  ops.reserve(ops.size() + local.size());
  for (const PaintOp& op : local) {
    if (transform.rotation != 0.0f) {
      transform_paint_op(op, matrix, ops, transform.scale, transform.rotation);
    } else {
      // Without rotation the matrix is only a scale and a translation, so scaling about the origin
      // and then adding the matrix's translation gives the same result and rectangles stay
      // rectangles.
      ops.push_back(op.scaled(transform.scale, transform.scale, 0.0f, 0.0f)
                        .translated(matrix.translation.x, matrix.translation.y));
    }
  }
}

void paint_node(const LayoutNode& node, std::vector<PaintOp>& ops, const Theme& given, float alpha_in) {
  paint_node_in_look(node, ops, given, alpha_in, node_visual_state(node, own_theme(node, given)));
}

void paint_node_in_look(const LayoutNode& node, std::vector<PaintOp>& ops, const Theme& given, float alpha_in,
                        const std::optional<NodeVisualState>& vs) {
  const Theme& theme = own_theme(node, given);
  const vesk_ui::Style& style = node.style;
  const std::optional<float>& opacity = style.opacity();
  // Opacity multiplies into the alpha given to every op and child; no group is opened for it, so
  // overlapping children fade one by one.
  float alpha = std::clamp(alpha_in * opacity.value_or(1.0f), 0.0f, 1.0f);
  // Returning before the first push drops the whole subtree and keeps the list balanced.
  if (alpha < 0.001f) return;
  const vesk_ui::NodeSurfaceState& surface = node.surface_state;
  const bool moving_look = vs && vs->current && (vs->current->translate || vs->current->scale);
  // state_factor always dims state 5, the disabled one. Otherwise it steps in only when the style
  // sets no opacity and no current look shows the state, or when reduced motion suppresses the
  // movement in that look.
  if (surface.state == 5 ||
      (!opacity && (!vs || (vs->reduced_motion && moving_look) || !vs->has_current))) {
    alpha = std::clamp(alpha * surface.state_factor, 0.0f, 1.0f);
  }
  const float x0 = node.x0, y0 = node.y0, w = node.width(), h = node.height();
  const bool is_scroll = std::holds_alternative<vesk_ui::ElementKind::Scroll>(node.kind.value);
  // Emitted ahead of the node's own scopes and fill, so it works on what is already painted behind
  // the node.
  if (style.backdrop_blur() > 0.0f && w > 0.0f && h > 0.0f) {
    ops.push_back(PaintOp::BackdropBlur{x0, y0, w, h, style.radius(), style.backdrop_blur()});
  }
  const bool layer_blur = style.blur() > 0.0f;
  if (layer_blur) ops.push_back(PaintOp::effect_push(vesk_ui::EffectGroup::blur(x0, y0, w, h, style.blur())));
  // Each property read once: a read is a search of the node's style list.
  const bool clip = style.clip();
  const bool clip_shape = clips_content(node.kind) || is_scroll || clip;
  // Only scroll nodes and an explicit clip follow the corner radius; kinds clipped by nature get a
  // square clip.
  const bool clip_rounded = is_scroll || clip;
  const vesk_ui::BlendMode blend_mode = style.blend();
  const bool blend = blend_mode != vesk_ui::BlendMode::Normal;
  if (blend) ops.push_back(PaintOp::BlendPush{blend_mode});
  const vesk_ui::EffectList& effects = style.effects();
  const vesk_ui::Effect::Emissive* emissive = nullptr;
  vesk_ui::EffectGroup blurs{{}, finite_or_zero(x0), finite_or_zero(y0), w, h};
  // All Blur effects gather into one group, while of several Emissive effects the last one wins.
  for (const vesk_ui::Effect& effect : effects) {
    if (const auto* e = std::get_if<vesk_ui::Effect::Emissive>(&effect.value)) emissive = e;
    if (std::holds_alternative<vesk_ui::Effect::Blur>(effect.value)) blurs.effects.push_back(effect);
  }
  if (emissive) ops.push_back(PaintOp::EmissivePush{emissive->intensity});
  const bool post_bypass = style.post_bypass();
  if (post_bypass) ops.push_back(PaintOp::PostBypassPush{});
  const bool effect_blurs = !blurs.effects.empty();
  if (effect_blurs) ops.push_back(PaintOp::effect_push(vesk_ui::blur_only_effect_group(blurs)));
  // Computed once and painted in two passes: the first before the clip is pushed, so the bounds do
  // not cut it, the second inside the clip, over the background and under the border.
  const NodeShadows shadows = node_shadows(node, theme, vs, node_elevation(node, vs), alpha);
  paint_shadows(node, shadows, false, ops);
  if (clip_shape) ops.push_back(PaintOp::ClipPush{x0, y0, w, h, clip_rounded ? style.radius() : 0.0f});
  paint_background(node, theme, vs, alpha, ops);
  paint_shadows(node, shadows, true, ops);
  paint_border(node, theme, vs, alpha, ops);
  paint_decorations(node, false, ops, alpha);
  if (vesk_paint::kind_paints_content(node.kind)) {
    paint_element_content(node, ops, theme, alpha, vs, text_attributes(node, theme, vs, alpha));
  }
  paint_focus(node, vs, alpha, ops);
  for (const LayoutNode& child : node.children) {
    // Anchored children are left to paint_root_into; painting them here as well would draw them
    // twice.
    if (!child.style.is_anchored()) paint_subtree(child, ops, theme, alpha);
  }
  paint_decorations(node, true, ops, alpha);
  paint_scroll_bar(node, ops, theme, alpha);
  // The pops mirror the pushes above, so a new scope needs its pop at the matching place here. The
  // layer blur was opened first and closes last, which puts the tilt shift inside it.
  if (clip_shape) ops.push_back(PaintOp::ClipPop{});
  if (effect_blurs) ops.push_back(PaintOp::EffectPop{});
  if (post_bypass) ops.push_back(PaintOp::PostBypassPop{});
  if (emissive) ops.push_back(PaintOp::EmissivePop{});
  if (blend) ops.push_back(PaintOp::BlendPop{});
  if (const auto& tilt = style.tilt_shift(); tilt && w > 0.0f && h > 0.0f) {
    ops.push_back(PaintOp::TiltShift{x0, y0, w, h, *tilt});
  }
  if (layer_blur) ops.push_back(PaintOp::EffectPop{});
}

PaintOpIter::PaintOpIter(std::span<const LayoutNode> roots, std::optional<std::vector<PaintOp>> trailing)
    : roots_(roots), trailing_(std::move(trailing)) {}

std::optional<PaintOp> PaintOpIter::next() {
  // A loop and not a single test, because a root may produce no ops and the next source must then
  // be tried.
  while (cursor_ >= current_.size()) {
    if (next_root_ < roots_.size()) {
      current_ = paint_root(roots_[next_root_++]);
    } else if (trailing_ && !draining_trailing_) {
      current_ = std::move(*trailing_);
      trailing_.reset();
      draining_trailing_ = true;
    } else {
      return std::nullopt;
    }
    cursor_ = 0;
  }
  // The op is moved out; its slot is not read again, since the cursor has already passed it.
  return std::move(current_[cursor_++]);
}

void PaintOpIter::drain_into(std::vector<PaintOp>& out) {
  // The same order as `next`: the rest of the list being drained, the roots not yet painted, then
  // the trailing list; each root paints straight into `out`.
  out.insert(out.end(), std::make_move_iterator(current_.begin() + static_cast<std::ptrdiff_t>(cursor_)),
             std::make_move_iterator(current_.end()));
  // The list and the cursor are reset together: lower_size_estimate subtracts one from the other,
  // and the unsigned result would wrap if the cursor stayed ahead.
  current_.clear();
  cursor_ = 0;
  while (next_root_ < roots_.size()) paint_root_into(roots_[next_root_++], out);
  if (trailing_ && !draining_trailing_) {
    out.insert(out.end(), std::make_move_iterator(trailing_->begin()), std::make_move_iterator(trailing_->end()));
    trailing_.reset();
    draining_trailing_ = true;
  }
}

}  // namespace vesk_paint
