/*
 * Works out which shadows a node has and turns them into paint ops. `node_shadows` gathers those
 * of the surface role, the lip and the elevation, with alpha already applied; `paint_shadows` then
 * draws either the outer or the inset ones, so one gathered result serves both passes. The
 * elevation it takes is an amount such as `node_elevation` returns, which it sorts into levels 1
 * to 4. Each listed shadow becomes a self-contained run of ops whose clip and blur group are
 * closed again before the next one starts.
 */
#include "framework/paint/node_shadows.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/paint/box_shadow.h"
#include "framework/ui/paint/effect_ops.h"
#include "framework/vector/path_builder.h"

namespace vesk_paint {
namespace {

using vesk_ui::LayoutNode;
using vesk_ui::PaintOp;
using vesk_ui::ShadowSpec;

// A level past the end of the table gets the last amount, 16.
float elevation_amount(vesk_ui::Elevation level) {
  static constexpr std::array<float, 5> kAmounts{0.0f, 1.0f, 4.0f, 8.0f, 16.0f};
  return kAmounts[std::min<std::size_t>(static_cast<std::size_t>(level), 4)];
}

// Only lengths shrink; the colour and its alpha stay as they were.
ShadowSpec reduced(ShadowSpec s) {
  s.dx *= 0.9f;
  s.dy *= 0.9f;
  s.blur *= 0.9f;
  s.spread *= 0.9f;
  return s;
}

vesk_ui::VectorPath rounded_box(float x, float y, float w, float h, float r) {
  CornerBox box;
  box.x = x;
  box.y = y;
  box.w = w;
  box.h = h;
  box.radii.fill(CornerRadii{r, r});
  return box_shadow(box);
}

PaintOp fill_path(vesk_ui::VectorPath path, vesk_ui::FillRule rule, vesk_math::Srgba color) {
  vesk_ui::PathDraw draw;
  draw.path = std::move(path);
  draw.style = vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{rule}};
  draw.paint = vesk_ui::PathPaint{vesk_ui::PathPaint::Solid{color}};
  return PaintOp::path(std::move(draw));
}

PaintOp clip(vesk_ui::VectorPath path, vesk_ui::FillRule rule) {
  vesk_ui::ClipPath c;
  c.path = std::move(path);
  c.rule = rule;
  return PaintOp::clip_path(std::move(c));
}

}  // namespace

float node_elevation(const LayoutNode& node, const std::optional<NodeVisualState>& state) {
  const float base = node.style.prop_30();
  if (!state) return base;
  // A state without a level of its own counts as the node's base amount, not as 0, so blending to
  // or from it starts or ends at the resting depth.
  const auto level = [base](const std::optional<vesk_ui::SurfaceState>& look) {
    return look && look->elevation ? elevation_amount(*look->elevation) : base;
  };
  const float from = level(state->previous), to = level(state->current);
  // From 4 to 16 at t = 0.25 this gives 4 + 12 * 0.25 = 7, which `node_shadows` sorts into level
  // 3.
  return from + (to - from) * state->t;
}

// Without a state, or under reduced motion, the drop is the plain offset, never below 0. A
// translation alone is taken off it: offset 4 with the node moved down by 3 leaves a drop of 1.
float lip_drop(const LayoutNode& node, const std::optional<NodeVisualState>& state, float offset) {
  float ty = 0.0f, sc = 1.0f;
  if (state && !state->reduced_motion) {
    const auto dy = [](const std::optional<vesk_ui::SurfaceState>& l) { return l && l->translate ? (*l->translate)[1] : 0.0f; };
    const auto s = [](const std::optional<vesk_ui::SurfaceState>& l) { return l && l->scale ? *l->scale : 1.0f; };
    ty = dy(state->previous) + (dy(state->current) - dy(state->previous)) * state->t_raw;
    // The floor of 0.01 keeps the divisions by `sc` below finite when a blended scale reaches 0 or
    // less.
    sc = std::max(0.01f, s(state->previous) + (s(state->current) - s(state->previous)) * state->t_raw);
  }
  return std::max(0.0f, (1.0f / sc - 1.0f) * (-node.height() / 2.0f) + (offset - ty) / sc);
}

std::optional<std::vector<ShadowSpec>> theme_elevation_shadows(const vesk_ui::theme::Theme& theme, int level) {
  // Guards the index below: level 0 would wrap round to a huge value in the cast.
  if (level < 1 || level > 4) return std::nullopt;
  return theme.elevation_shadows[static_cast<std::size_t>(level - 1)];
}

ShadowSpec default_elevation_shadow(int level, bool reduced_shadows) {
  struct Row {
    float alpha, blur, dy;
  };
  static constexpr std::array<Row, 4> kRows{Row{0.18f, 3, 1}, Row{0.22f, 8, 3}, Row{0.28f, 18, 8}, Row{0.34f, 30, 14}};
  // Out-of-range levels are clamped here, where `theme_elevation_shadows` returns nothing for
  // them. Level 2 gives blur 8 and dy 3, or 7.2 and 2.7 when reduced, with alpha 0.22 in both
  // cases.
  const Row& row = kRows[static_cast<std::size_t>(std::clamp(level, 1, 4) - 1)];
  ShadowSpec shadow;
  shadow.dy = row.dy;
  shadow.blur = row.blur;
  shadow.color = {0.0f, 0.0f, 0.0f, row.alpha};
  return reduced_shadows ? reduced(shadow) : shadow;
}

NodeShadows node_shadows(const LayoutNode& node, const vesk_ui::theme::Theme& theme,
                         const std::optional<NodeVisualState>& state, float elevation, float alpha) {
  NodeShadows out;
  const vesk_ui::Style& style = node.style;
  if (const auto& role = style.surface_role()) {
    const vesk_ui::theme::RoleStyleRef found = theme.lookup_class_token(role->text());
    if (const vesk_ui::theme::RoleStyle* base = found.get()) {
      // The first variant for the theme's size class replaces the base list as a whole; the two
      // are not merged.
      const std::vector<ShadowSpec>* shadows = &base->shadows;
      for (const vesk_ui::theme::RoleVariant& variant : base->variants) {
        if (variant.size_class == theme.size_class()) {
          shadows = &variant.style.shadows;
          break;
        }
      }
      out.list = *shadows;
    }
  }
  // The lip and the elevation need something painted behind the content to belong to. The role's
  // shadows above are kept either way.
  if (style.background().is_set() || style.gradient() || style.surface()) {
    if (const std::optional<vesk_ui::Lip>& lip = style.lip()) {
      ShadowSpec band;
      band.dy = lip_drop(node, state, lip->offset);
      band.color = {lip->color.r, lip->color.g, lip->color.b, lip->color.a};
      out.list.push_back(band);
    }
    if (elevation > 0.01f) {
      // The limits lie between the amounts of `elevation_amount`, so 1, 4, 8 and 16 land in levels
      // 1, 2, 3 and 4, and a blend from 4 to 8 changes level once it passes 6.
      const int level = elevation <= 2.0f ? 1 : elevation <= 6.0f ? 2 : elevation <= 12.0f ? 3 : 4;
      if (auto listed = theme_elevation_shadows(theme, level)) {
        // The theme's list arrives unscaled, so the reduction is applied here; the built-in shadow
        // gets it inside its own function. A list that is present but empty means no elevation
        // shadow at all.
        for (const ShadowSpec& s : *listed) out.list.push_back(theme.reduced_shadows ? reduced(s) : s);
      } else {
        out.elevation = default_elevation_shadow(level, theme.reduced_shadows != 0);
      }
    }
  }
  if (std::fabs(alpha - 1.0f) >= 1e-6f) {
    // `out.list` is a copy, so fading it leaves the theme's own shadows untouched.
    for (ShadowSpec& s : out.list) s.color[3] = std::clamp(s.color[3] * alpha, 0.0f, 1.0f);
    if (out.elevation) out.elevation->color[3] = std::clamp(out.elevation->color[3] * alpha, 0.0f, 1.0f);
  }
  return out;
}

void paint_shadows(const LayoutNode& node, const NodeShadows& shadows, bool inset, std::vector<PaintOp>& ops) {
  const vesk_ui::Style& style = node.style;
  const float x0 = node.x0, y0 = node.y0, w = node.width(), h = node.height();
  // This op comes before the listed shadows, so they are drawn over it.
  if (!inset && shadows.elevation) {
    const ShadowSpec& e = *shadows.elevation;
    ops.push_back(PaintOp::Elevation{x0, y0, w, h, style.radius(), e.dy, e.blur, e.spread,
                                     vesk_math::Srgba{e.color[0], e.color[1], e.color[2], e.color[3]}});
  }
  // Without listed shadows nothing below draws; most nodes have none.
  if (shadows.list.empty()) return;
  // Border widths left, top, right, bottom: what the inset pass keeps clear.
  std::array<float, 4> border{};
  if (style.border_color().is_set()) {
    const float bw = std::max(0.0f, style.border_width());
    const auto& sides = style.prop_61().border_sides;
    border = {!sides || sides->left ? bw : 0.0f, !sides || sides->top ? bw : 0.0f, !sides || sides->right ? bw : 0.0f,
              !sides || sides->bottom ? bw : 0.0f};
  }
  // Held to half the smaller side, so that opposite corners cannot overlap: a 100 by 20 box takes
  // at most 10.
  const float r = std::clamp(style.radius(), 0.0f, std::max(0.0f, std::min(w, h) / 2.0f));
  // Walked from the back, so the first listed shadow is drawn last and lies on top.
  for (auto it = shadows.list.rbegin(); it != shadows.list.rend(); ++it) {
    const ShadowSpec& s = *it;
    if ((s.inset != 0) != inset) continue;
    float sx, sy, sw, sh, sr;
    if (!inset) {
      sx = x0 + s.dx - s.spread;
      sy = y0 + s.dy - s.spread;
      sw = std::max(0.0f, w + 2.0f * s.spread);
      sh = std::max(0.0f, h + 2.0f * s.spread);
      const float g = w > 0.0f && h > 0.0f ? 2.0f * std::min(r / w, r / h) : 0.0f;
      // A plain r + spread would round nearly square corners too much once the spread reaches the
      // radius. Here radius 0 stays 0, and radius 4 with spread 8 on a 32 by 32 box gives about
      // 11.02 instead of 12. At spread equal to r the power term is 0, so both formulas meet
      // without a jump.
      const float grown = s.spread > 0.0f && g <= 1.0f && s.spread >= r
                              ? r + s.spread * (1.0f - std::pow(1.0f - r / s.spread, 3.0f) * (1.0f - g * g * g))
                              : r + s.spread;
      sr = std::max(0.0f, grown);
    } else {
      // For an inset shadow this box is the unshaded hole, so a positive spread makes it smaller
      // and its corners tighter.
      sx = x0 + border[0] + s.dx + s.spread;
      sy = y0 + border[1] + s.dy + s.spread;
      sw = std::max(0.0f, w - border[0] - border[2] - 2.0f * s.spread);
      sh = std::max(0.0f, h - border[1] - border[3] - 2.0f * s.spread);
      sr = std::max(0.0f, r - s.spread);
    }
    if (!(sw > 0.0f && sh > 0.0f)) continue;
    const float br = std::clamp(s.blur / 2.0f, 0.0f, 64.0f);
    // `extent` has to hold both the node and the shadow plus all that the blur reaches. With less
    // margin the blur would be cut off, or the outer edge of the inset ring would fade into view.
    const float m = static_cast<float>(vesk_ui::blur_reach(br)) + 2.0f;
    const float ex0 = std::min(x0, sx) - m, ey0 = std::min(y0, sy) - m;
    const float ex1 = std::max(x0 + w, sx + sw) + m, ey1 = std::max(y0 + h, sy + sh) + m;
    const vesk_ui::VectorPath extent = vesk_vector::rect_path(ex0, ey0, ex1 - ex0, ey1 - ey0);
    const vesk_ui::VectorPath shape = rounded_box(sx, sy, sw, sh, sr);
    const vesk_math::Srgba color{s.color[0], s.color[1], s.color[2], s.color[3]};
    if (!inset) {
      vesk_ui::VectorPath ring = extent;
      // Under the even-odd rule the node's own box, lying inside `extent`, counts twice and drops
      // out, so nothing is drawn beneath a translucent node.
      ring.extend(rounded_box(x0, y0, w, h, r));
      ops.push_back(clip(std::move(ring), vesk_ui::FillRule::EvenOdd));
    } else {
      const float px = x0 + border[0], py = y0 + border[1];
      const float pw = std::max(0.0f, w - border[0] - border[2]), ph = std::max(0.0f, h - border[1] - border[3]);
      ops.push_back(clip(rounded_box(px, py, pw, ph, r), vesk_ui::FillRule::NonZero));
    }
    // The blur group opens inside the clip, so the clip edge stays sharp while the shadow is
    // blurred. The pops below must run in the reverse order.
    if (br > 0.0f) ops.push_back(PaintOp::effect_push(vesk_ui::EffectGroup::blur(ex0, ey0, ex1 - ex0, ey1 - ey0, br)));
    if (!inset) {
      ops.push_back(fill_path(shape, vesk_ui::FillRule::NonZero, color));
    } else {
      vesk_ui::VectorPath ring = extent;
      // Even-odd again: the area between `extent` and the hole is filled, and the clip keeps just
      // the part inside the border.
      ring.extend(shape);
      ops.push_back(fill_path(std::move(ring), vesk_ui::FillRule::EvenOdd, color));
    }
    if (br > 0.0f) ops.push_back(PaintOp::EffectPop{});
    ops.push_back(PaintOp::ClipPop{});
  }
}

}  // namespace vesk_paint
