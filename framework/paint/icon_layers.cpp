/*
 * Turns icon path data into fill and stroke draws. `build_icon_layers` parses every entry with
 * `parse_icon_path` before it makes a layer, so one bad entry rejects the whole icon instead of
 * leaving it half drawn. Layers follow the order of the entries, and their paths stay in view-box
 * units: one shared transform carries the scale and the position.
 */
#include "framework/paint/icon_layers.h"

#include <cmath>

#include "framework/paint/svg_path_data.h"
#include "framework/vector/path_builder.h"

namespace vesk_paint {
namespace {

float narrow(double v) { return static_cast<float>(v); }

// Looks at the finished float path, not at the parsed doubles: a coordinate such as 1e39 is finite
// as a double but lies beyond the float range once narrowed.
bool finite_path(const vesk_ui::VectorPath& path) {
  bool ok = true;
  auto check = [&](vesk_math::Vec2 p) { ok = ok && std::isfinite(p.x) && std::isfinite(p.y); };
  for (const auto& el : path.elements()) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, vesk_ui::PathEl::MoveTo> || std::is_same_v<E, vesk_ui::PathEl::LineTo>) {
            check(e.value);
          } else if constexpr (std::is_same_v<E, vesk_ui::PathEl::QuadTo>) {
            check(e.control);
            check(e.to);
          } else if constexpr (std::is_same_v<E, vesk_ui::PathEl::CubicTo>) {
            check(e.control1);
            check(e.control2);
            check(e.to);
          }
        },
        el.value);
  }
  return ok;
}

}  // namespace

std::expected<ParsedIconPath, std::string> parse_icon_path(const vesk_ui::IconPath& entry) {
  auto segments = parse_svg_path_data(entry.data);
  if (!segments) return std::unexpected(segments.error());
  vesk_vector::PathBuilder b;
  for (const auto& seg : *segments) {
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, SvgSegment::Move>) {
            b.move_to(narrow(s.to.x), narrow(s.to.y));
          } else if constexpr (std::is_same_v<S, SvgSegment::Line>) {
            b.line_to(narrow(s.to.x), narrow(s.to.y));
          } else if constexpr (std::is_same_v<S, SvgSegment::Quad>) {
            b.quad_to(narrow(s.control.x), narrow(s.control.y), narrow(s.to.x), narrow(s.to.y));
          } else if constexpr (std::is_same_v<S, SvgSegment::Cubic>) {
            b.cubic_to(narrow(s.control1.x), narrow(s.control1.y), narrow(s.control2.x), narrow(s.control2.y),
                       narrow(s.to.x), narrow(s.to.y));
          } else {
            b.close();
          }
        },
        seg.value);
  }
  vesk_ui::VectorPath path = b.finish();
  if (!finite_path(path)) return std::unexpected(std::string("path data has a non-finite coordinate"));
  return ParsedIconPath{std::move(path), entry.style, entry.width};
}

std::optional<std::vector<vesk_ui::PathDraw>> build_icon_layers(vesk_math::Srgba colour,
                                                                 std::span<const vesk_ui::IconPath> paths,
                                                                 const vesk_ui::ViewBox& view_box, float x, float y,
                                                                 float size) {
  const auto [vx, vy, vw, vh] = view_box;
  // The negated comparisons also turn away NaN, which `size <= 0.0f` would let through.
  if (!(size > 0.0f) || paths.empty() || !(vw > 0.0f) || !(vh > 0.0f)) return std::nullopt;
  std::vector<ParsedIconPath> parsed;
  parsed.reserve(paths.size());
  for (const auto& entry : paths) {
    auto p = parse_icon_path(entry);
    if (!p) return std::nullopt;
    parsed.push_back(std::move(*p));
  }
  const float sx = size / vw, sy = size / vh;
  // Subtracting the scaled view-box origin puts its corner on (x, y). With vx = 4, vw = 24, size =
  // 48 and x = 10, sx is 2 and the shift is 10 - 8 = 2, so 4 lands on 10 and 28 on 58. Each axis
  // has its own scale, so a view box that is not square is stretched to the square.
  vesk_math::Affine2d transform{{sx, 0.0f}, {0.0f, sy}, {x - vx * sx, y - vy * sy}};
  const vesk_ui::PathPaint paint{vesk_ui::PathPaint::Solid{colour}};
  std::vector<vesk_ui::PathDraw> layers;
  for (const auto& p : parsed) {
    // A mode that is neither `kStroke` nor `kFill` passes both tests and gives two layers, the
    // fill first so that the stroke lies over it.
    if (p.mode != vesk_ui::IconPath::kStroke) {
      layers.push_back({p.path, {vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero}}, paint, transform});
    }
    if (p.mode != vesk_ui::IconPath::kFill && p.width > 0.0f) {
      // The width stays in view-box units like the path, since the transform goes with the draw.
      vesk_ui::Stroke stroke{p.width, vesk_ui::LineJoin::Round, 10.0f, vesk_ui::LineCap::Round, std::nullopt};
      layers.push_back({p.path, {vesk_ui::PathStyle::Stroke{stroke}}, paint, transform});
    }
  }
  return layers;
}

}  // namespace vesk_paint
