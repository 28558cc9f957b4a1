/*
 * Appends the ops for an element's own content, such as its text, icon, image, list markers or
 * control parts. text_attributes resolves the node's colour and type settings;
 * paint_element_content passes them to paint_kind, which picks a painter by element kind, and then
 * writes the shared type settings into the text ops that were added. Painters can therefore leave
 * weight, tracking and the like unset and decide only string, position, size and colour. Ops
 * already in the caller's list are left alone. kind_paints_content tells by kind alone whether
 * there is a painter.
 */
#include "framework/paint/element_content_paint.h"

#include <cmath>
#include <string>
#include <utility>

#include "framework/paint/text_paint.h"
#include "framework/ui/element/style_builders.h"
#include "framework/ui/layout/item_queries.h"
#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_paint {
namespace {

using vesk_math::Srgba;
using vesk_ui::ElementKind;
using vesk_ui::LayoutNode;
using vesk_ui::PaintOp;
using vesk_ui::theme::Theme;

// The chevron a select box shows at its end, and what it reads with no value.
constexpr std::string_view kSelectChevron = "\u25BE";
constexpr std::string_view kSelectPlaceholder = "Select\u2026";
constexpr Srgba kSwitchKnob{0.98f, 0.98f, 1.0f, 1.0f};

void push_icon(std::string_view name, Srgba color, float x, float y, float side, std::vector<PaintOp>& ops) {
  ops.push_back(vesk_ui::icon_paint_op(name, color, x, y, side).op);
}

// Three layouts: the icon alone when there is no label or no room for it beside the icon, the icon
// above its label, or both side by side as one centred group.
void paint_icon_button(const LayoutNode& node, const ElementKind::IconButton& button, const TextAttributes& text,
                       std::vector<PaintOp>& ops) {
  const vesk_ui::Style& style = node.style;
  const vesk_ui::Edges& padding = style.padding();  // left, top, right, bottom
  const float x0 = node.x0, y0 = node.y0, w = node.width(), h = node.height(), fs = text.size;
  const float pad_v = padding[1] + padding[3];
  const auto icon_alone = [&] {
    // The icon takes the height left inside the vertical padding, held between 16 and 28; a 40
    // high button with 8 above and below gives 24.
    const float d = vesk_ui::clamp_extent(h - pad_v, 16.0f, 28.0f);
    push_icon(button.icon, text.color, x0 + (w - d) / 2.0f, y0 + (h - d) / 2.0f, d, ops);
  };
  if (button.label.empty()) {
    icon_alone();
    return;
  }
  if (style.label_below()) {
    // A gap of 0 or less counts as unset and falls back to 4 here, or to 6 side by side.
    const float g = style.gap() > 0.0f ? style.gap() : 4.0f;
    const float d = vesk_ui::clamp_extent(h - pad_v - g - fs, 16.0f, 22.0f);
    push_icon(button.icon, text.color, x0 + (w - d) / 2.0f, y0 + padding[1], d, ops);
    ops.push_back(text_op(button.label, x0 + w / 2.0f, y0 + padding[1] + d + g + 0.35f * fs, std::min(fs, 12.0f), 1,
                           text.color));
    return;
  }
  const float g = style.gap() > 0.0f ? style.gap() : 6.0f;
  const float d = vesk_ui::clamp_extent(h - pad_v, 16.0f, 28.0f);
  // The label is measured with the node's own font request and tracking, since
  // paint_element_content later puts the node's type settings on the op.
  const float group = d + g + vesk_ui::measure_text_run(button.label, style.font_request(fs)).width +
                      vesk_ui::tracking_extent(button.label, style.tracking(), fs);
  // Also true when either width is NaN, so a label without a usable width falls back to the icon.
  if (!(w >= group)) {
    icon_alone();
    return;
  }
  // With a 20 wide icon, a gap of 6 and a 60 wide label the group is 86; in a 100 wide button the
  // icon starts 7 in and the label 33 in.
  const float sx = x0 + (w - group) / 2.0f;
  push_icon(button.icon, text.color, sx, y0 + (h - d) / 2.0f, d, ops);
  ops.push_back(text_op(button.label, sx + d + g, y0 + h / 2.0f + 0.35f * fs, fs, 0, text.color));
}

void paint_icon(const LayoutNode& node, const ElementKind::Icon& icon, const TextAttributes& text,
                std::vector<PaintOp>& ops) {
  const float w = node.width();
  // With a NaN height the width stands in for it, so the icon becomes a square as wide as the
  // node.
  const float h = std::isnan(node.height()) ? w : node.height();
  const float d = std::max(std::min(w, h), 0.0f);
  push_icon(icon.name, text.color, node.x0 + (w - d) / 2.0f, node.y0 + (h - d) / 2.0f, d, ops);
}

void paint_image(const LayoutNode& node, const ElementKind::Image& image, float alpha, std::vector<PaintOp>& ops) {
  const vesk_ui::Style& style = node.style;
  PaintOp::ImageRect op;
  op.x = node.x0;
  op.y = node.y0;
  op.w = node.width();
  op.h = node.height();
  op.sx = image.sx;
  op.sy = image.sy;
  op.sw = image.sw;
  op.sh = image.sh;
  op.opacity = alpha;
  op.rotation_deg = 0.0f;
  op.scale_x = 1.0f;
  op.src = image.src;
  const Srgba tint = style.image_tint().color;
  const bool all_one = tint.r == 1.0f && tint.g == 1.0f && tint.b == 1.0f && tint.a == 1.0f;
  const bool all_zero = tint.r == 0.0f && tint.g == 0.0f && tint.b == 0.0f && tint.a == 0.0f;
  // An all-zero tint is an unset one: it would otherwise draw the image invisible.
  op.tint = all_one || all_zero ? Srgba{1.0f, 1.0f, 1.0f, 1.0f} : tint;
  op.slice = style.image_slice();
  op.nearest = 0;
  op.slice_fill = static_cast<std::uint8_t>(style.image_fill());
  const vesk_ui::BoxStyle& box = style.box_style();
  op.fit = static_cast<std::uint8_t>(box.object_fit.value_or(vesk_ui::ObjectFit::Fill));
  const vesk_ui::ObjectPosition position = box.object_position.value_or(vesk_ui::ObjectPosition{0.5f, 0.5f});
  // A position outside 0 to 1 is pulled back to the nearest end; an undeclared one is the middle,
  // 0.5.
  op.position = {vesk_ui::clamp_extent(position.x, 0.0f, 1.0f), vesk_ui::clamp_extent(position.y, 0.0f, 1.0f)};
  ops.push_back(std::move(op));
}

void paint_radial_rect(const LayoutNode& node, const vesk_ui::RadialRectSpec& given, std::vector<PaintOp>& ops) {
  // Works on a copy, so the node's spec keeps its centre relative to the node: a cx of 10 in a
  // node at x 100 becomes 110 in the op alone.
  vesk_ui::RadialRectSpec spec = given;
  spec.x = node.x0;
  spec.y = node.y0;
  spec.w = node.width();
  spec.h = node.height();
  spec.cx += node.x0;
  spec.cy += node.y0;
  ops.push_back(PaintOp::radial_rect(std::move(spec)));
}

void paint_list_markers(const LayoutNode& node, std::optional<std::uint32_t> ordered_start, const TextAttributes& text,
                        std::vector<PaintOp>& ops) {
  const vesk_ui::Style& style = node.style;
  const std::optional<vesk_ui::ListMarker>& declared = style.box_style().list_marker;
  if (!(style.padding()[0] > 0.0f) || declared == vesk_ui::ListMarker::None) return;
  // A declared marker wins over the kind of list, so an unordered list declared Decimal counts
  // from 1.
  const vesk_ui::ListMarker marker =
      declared.value_or(ordered_start ? vesk_ui::ListMarker::Decimal : vesk_ui::ListMarker::Disc);
  const float ms = text.size;
  const float gap = 0.4f * ms;
  const vesk_text::FontRequest request = style.font_request(ms);
  // Wider than the 32-bit start, so counting on from its largest value does not wrap.
  std::uint64_t number = ordered_start.value_or(1);
  for (const LayoutNode& item : node.children) {
    // Other children get no marker and use up no number.
    if (!std::holds_alternative<ElementKind::ListItem>(item.kind.value)) continue;
    std::string label = marker == vesk_ui::ListMarker::Disc ? std::string("\u2022") : std::to_string(number) + ".";
    ++number;
    vesk_ui::FirstTextBaseline baseline{item};
    vesk_ui::visit_text_nodes(item, baseline);
    // The marker sits on the baseline of the item's first text; an item without text uses the
    // marker's size as the distance from its top.
    const float b = baseline.found ? baseline.offset : ms;
    // Measured before the label is moved away below. The marker ends 0.4 of the font size left of
    // the item: at size 16 and a width of 12 it starts 18.4 to the left.
    const float width = vesk_ui::measure_text_run(label, request).width;
    ops.push_back(text_op(std::move(label), item.x0 - width - gap, item.y0 + b, ms, 0, text.color));
  }
}

void paint_select(const LayoutNode& node, const ElementKind::Select& select, const Theme& theme,
                  const std::optional<NodeVisualState>& state, float alpha, const TextAttributes& text,
                  std::vector<PaintOp>& ops) {
  const bool empty = select.value.empty();
  const vesk_ui::ColorRole role = empty ? vesk_ui::ColorRole::OnSurfaceVariant : vesk_ui::ColorRole::OnSurface;
  // The colour is worked out again rather than taken from `text`, because the placeholder starts
  // from a different theme role; alpha must therefore be applied here too.
  const Srgba color = times_alpha(state_text_color(node, theme, state, srgba_of(theme.color(role))), alpha);
  const vesk_ui::Edges& padding = node.style.padding();
  const float fs = text.size;
  const float y = node.y0 + node.height() / 2.0f + 0.35f * fs;
  PaintOp::Text value = text_op(empty ? std::string(kSelectPlaceholder) : select.value, node.x0 + padding[0], y, fs,
                                 0, color);
  value.family = node.style.font_family();
  ops.push_back(std::move(value));
  PaintOp::Text chevron = text_op(std::string(kSelectChevron), node.x1 - padding[2] - 14.0f, y, 0.9f * fs, 0, color);
  chevron.family = node.style.font_family();
  ops.push_back(std::move(chevron));
}

void paint_switch(const LayoutNode& node, const ElementKind::Switch& toggle, const Theme& theme,
                  const std::optional<NodeVisualState>& state, float alpha, std::vector<PaintOp>& ops) {
  const float h = node.height();
  // Leaves 2 above and below the knob, but never makes it smaller than 12. A 24 high switch gives
  // k = 20, placed 2 from the left edge when off and 2 from the right edge when on.
  const float k = std::max(h - 4.0f, 12.0f);
  const float x = toggle.on ? node.x1 - k - 2.0f : node.x0 + 2.0f;
  Srgba knob = kSwitchKnob;
  knob.a = alpha;
  ops.push_back(PaintOp::FillRect{x, node.y0 + (h - k) / 2.0f, k, k, k / 2.0f, knob});
  if (!toggle.on) return;
  const Srgba outline =
      times_alpha(state_text_color(node, theme, state, srgba_of(theme.color(vesk_ui::ColorRole::Primary))), alpha);
  ops.push_back(PaintOp::StrokeRect{node.x0, node.y0, node.width(), h, h / 2.0f, 1.5f, outline});
}

// Kinds without a branch add nothing. The kinds tested here are the ones listed in
// kind_paints_content, and the two lists must change together.
void paint_kind(const LayoutNode& node, std::vector<PaintOp>& ops, const Theme& theme, float alpha,
                const std::optional<NodeVisualState>& state, const TextAttributes& text) {
  const auto& kind = node.kind.value;
  if (std::holds_alternative<ElementKind::Text>(kind) || std::holds_alternative<ElementKind::Heading>(kind) ||
      std::holds_alternative<ElementKind::TableHeader>(kind) || std::holds_alternative<ElementKind::TableCell>(kind)) {
    paint_text_lines(node, text.color, ops);
  } else if (const auto* button = std::get_if<ElementKind::Button>(&kind)) {
    ops.push_back(text_op(button->label, node.x0 + node.width() / 2.0f, node.y0 + node.height() / 2.0f, text.size, 1,
                           text.color));
  } else if (const auto* icon_button = std::get_if<ElementKind::IconButton>(&kind)) {
    paint_icon_button(node, *icon_button, text, ops);
  } else if (const auto* icon = std::get_if<ElementKind::Icon>(&kind)) {
    paint_icon(node, *icon, text, ops);
  } else if (const auto* leaf = std::get_if<ElementKind::Leaf>(&kind)) {
    if (leaf->widget) paint_custom_widget(node, *leaf->widget, theme, state, alpha, ops);
  } else if (std::holds_alternative<ElementKind::Link>(kind)) {
    // A link without children draws its own label; one with children adds only the underline here.
    if (node.children.empty()) {
      paint_link_label(node, theme, state, alpha, ops);
    } else {
      paint_inline_decorations(node, InlineLine::Underline, text.color, theme, alpha, ops);
    }
  } else if (const auto* inline_run = std::get_if<ElementKind::Inline>(&kind)) {
    if (inline_run->mark == vesk_ui::InlineMark::Strikethrough && !node.children.empty()) {
      paint_inline_decorations(node, InlineLine::Strike, text.color, theme, alpha, ops);
    }
  } else if (const auto* image = std::get_if<ElementKind::Image>(&kind)) {
    paint_image(node, *image, alpha, ops);
  } else if (const auto* radial = std::get_if<ElementKind::RadialRect>(&kind)) {
    paint_radial_rect(node, radial->value, ops);
  } else if (std::holds_alternative<ElementKind::List>(kind)) {
    paint_list_markers(node, std::nullopt, text, ops);
  } else if (const auto* ordered = std::get_if<ElementKind::OrderedList>(&kind)) {
    paint_list_markers(node, ordered->start, text, ops);
  } else if (const auto* select = std::get_if<ElementKind::Select>(&kind)) {
    paint_select(node, *select, theme, state, alpha, text, ops);
  } else if (const auto* toggle = std::get_if<ElementKind::Switch>(&kind)) {
    paint_switch(node, *toggle, theme, state, alpha, ops);
  }
}

}  // namespace

// Answers for the kind, not the node: a Leaf gives true even when it has no widget and paint_kind
// adds nothing.
bool kind_paints_content(const ElementKind& kind) {
  using K = ElementKind;
  const auto& v = kind.value;
  return std::holds_alternative<K::Text>(v) || std::holds_alternative<K::Heading>(v) ||
         std::holds_alternative<K::TableHeader>(v) || std::holds_alternative<K::TableCell>(v) ||
         std::holds_alternative<K::Button>(v) || std::holds_alternative<K::IconButton>(v) ||
         std::holds_alternative<K::Icon>(v) || std::holds_alternative<K::Leaf>(v) || std::holds_alternative<K::Link>(v) ||
         std::holds_alternative<K::Inline>(v) || std::holds_alternative<K::Image>(v) ||
         std::holds_alternative<K::RadialRect>(v) || std::holds_alternative<K::List>(v) ||
         std::holds_alternative<K::OrderedList>(v) || std::holds_alternative<K::Select>(v) ||
         std::holds_alternative<K::Switch>(v);
}

TextAttributes text_attributes(const LayoutNode& node, const Theme& theme, const std::optional<NodeVisualState>& state,
                               float alpha) {
  const vesk_ui::Style& style = node.style;
  TextAttributes text;
  // Alpha is already in this colour, so a painter that uses it must not apply alpha again.
  text.color =
      times_alpha(state_text_color(node, theme, state, srgba_of(theme.color(vesk_ui::ColorRole::OnSurface))), alpha);
  text.size = style.font_size_or_default(16.0f);
  text.weight = style.font_weight();
  text.italic = style.italic() ? 1 : 0;
  text.tracking = style.tracking();
  text.leading = style.leading();
  text.tabular_figures = style.tabular_figures() || style.text_properties().tabular_figures ? 1 : 0;
  return text;
}

void paint_element_content(const LayoutNode& node, std::vector<PaintOp>& ops, const Theme& theme, float alpha,
                           const std::optional<NodeVisualState>& state, const TextAttributes& text) {
  // An index rather than a pointer, because pushing ops can move the vector's storage.
  const std::size_t first = ops.size();
  paint_kind(node, ops, theme, alpha, state, text);
  for (std::size_t i = first; i < ops.size(); ++i) {
    auto* op = std::get_if<PaintOp::Text>(&ops[i].value);
    // Size and colour are not touched below, which lets the select's chevron keep its 0.9 size.
    // Text ops from a custom widget are overwritten as well.
    if (op == nullptr) continue;
    op->family = node.style.font_family();
    op->weight = text.weight;
    op->italic = text.italic;
    op->tracking = text.tracking;
    op->leading = text.leading;
    op->tabular_figures = text.tabular_figures;
    op->text_paint = node.style.text_paint();
  }
}

}  // namespace vesk_paint
