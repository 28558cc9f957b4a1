#pragma once
// The constraint a style puts on a box, the order siblings are laid out in, right-to-left
// mirroring and the small measures the flow passes take of laid-out nodes.
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/style/enums.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

// The constraint narrowed by the style's sizes, percentages, minimums, maximums and aspect ratio.
// The minimums must not exceed the maximums and no bound may be a NaN (see ordered_constraint).
LayoutConstraint constrain_by_style(const Style& style, LayoutConstraint constraint);

// What `constrain_by_style` reads of a style, each read once (every read searches the style's
// properties): a pass narrowing many constraints by one style keeps these.
struct StyleBounds {
  std::optional<float> width;
  std::optional<float> width_percent;
  std::optional<float> min_width;
  std::optional<float> max_width;  // as `max_width_of` gives it
  std::optional<float> height;
  std::optional<float> max_height;
  std::optional<float> min_height;
  std::optional<float> min_height_percent;
  float aspect_ratio = 0.0f;
  // Whether `constrain_by_bounds` may take its short steps (see `takes_short_steps`), as
  // `style_bounds` sets it; a record filled in otherwise takes the full steps.
  bool short_steps = false;
};
// No percentage and no ratio, and every bound set positive.
bool takes_short_steps(const StyleBounds& bounds);
StyleBounds style_bounds(const Style& style);
// The entries a layout reads of a style before its pass, found in one walk over its list (sorted by
// id) rather than a search per property: each points into that list, or at the schema's default.
struct StyleEntries {
  const Edges* padding;
  const Edges* margin;
  const std::optional<float>* width;
  const std::optional<float>* height;
  const std::optional<float>* min_height;
  const std::optional<float>* max_height;
  const std::optional<float>* max_width;  // the plain one; `style_bounds` also reads one in `ch`
  const bool* wrap;
  const std::uint8_t* direction;
  const float* aspect_ratio;
  const BoxStyle* box;
  const ThemeHandle* theme;
  // What decides whether the font resolution and the surface state have anything to do.
  const PayloadOf<23>* family;
  const PayloadOf<24>* font_stack;
  const PayloadOf<85>* states;
  const PayloadOf<88>* a11y_state;
  // What only the flex pass reads of an item.
  const float* flex;
  const std::optional<float>* basis_percent;
};
StyleEntries style_entries(const Style& style);
// What the flex pass reads of each item's own style, among the entries `style_entries` finds: a
// line asks these of every item twice or more per layout, and each read alone would search the
// list again.
struct FlexItemEntries {
  const Edges* margin;
  const std::optional<float>* width;
  const std::optional<float>* height;
  const float* flex;
  const float* aspect_ratio;
  const BoxStyle* box;
  const std::optional<float>* basis_percent;
};
FlexItemEntries flex_item_entries(const StyleEntries& entries);
// The bounds of `style`, whose entries `entries` are.
StyleBounds style_bounds(const Style& style, const StyleEntries& entries);
// `constrain_by_style` for the style the bounds were read from, every step of it.
LayoutConstraint constrain_by_all_bounds(const StyleBounds& bounds, LayoutConstraint constraint);
// The same. Inline, with the steps a style without percentages or a ratio skips left out: the
// driver narrows a constraint by a style at nearly every call, and most styles set none of those.
// Taken only for bounds that take short steps, positive maximums and minimums that are numbers:
// then every step compares two numbers at least one of which is positive, so neither a NaN nor
// two zeros of opposite signs (which `max_extent` and `min_extent` leave to the library, and g++
// settles differently from one inlined copy to the next) can meet, and a plain comparison gives
// the bits the full steps give.
[[gnu::always_inline]] inline LayoutConstraint constrain_by_bounds(const StyleBounds& s, LayoutConstraint constraint) {
  float mw = constraint.min_width;
  float Mw = constraint.max_width;
  float mh = constraint.min_height;
  float Mh = constraint.max_height;
  if (!(s.short_steps && Mw > 0.0f && Mh > 0.0f && mw <= Mw && mh <= Mh)) {
    return constrain_by_all_bounds(s, constraint);
  }
  const auto larger = [](float a, float b) { return a > b ? a : b; };
  const auto smaller = [](float a, float b) { return a < b ? a : b; };
  // Each bound is positive, so taking it up to 0 first, as the full steps do, leaves it as it is.
  if (s.width) mw = Mw = smaller(Mw, larger(mw, *s.width));
  if (s.min_width) mw = larger(mw, smaller(*s.min_width, Mw));
  if (s.max_width) {
    Mw = smaller(Mw, *s.max_width);
    mw = smaller(mw, Mw);
  }
  if (s.height) mh = Mh = smaller(Mh, larger(mh, *s.height));
  if (s.max_height) {
    Mh = smaller(Mh, *s.max_height);
    mh = smaller(mh, Mh);
  }
  if (s.min_height) {
    mh = larger(mh, *s.min_height);
    Mh = larger(Mh, mh);
  }
  return {mw, Mw, mh, Mh};
}

// The size the style's aspect ratio gives under the constraint, by the cases of the style
// constraint's ratio step; none without a positive finite ratio or when no case applies.
std::optional<std::pair<float, float>> fit_aspect_ratio(const Style& style, const LayoutConstraint& constraint);

// The style's maximum width: `max_width_ch` times the width of "0" in the node's font (its size,
// or 16 when not positive), else `max_width` when set.
std::optional<float> max_width_of(const Style& style);

// The children the flow passes lay out, covering children left out, stably sorted by `order`.
std::vector<const Element*> order_children(const std::vector<Element>& children);

// While the thread's direction byte is non-zero, reflects every direct child (with its subtree)
// inside the node's rectangle.
void mirror_children_rtl(LayoutNode& node);

// Whether a child with this style may be stretched across the container's axis.
bool may_stretch_across(const Style& style, Axis axis);
// The same from the style's box, width and height, read once by a pass that asks them several
// questions. Inline, as are the sizes below: a line asks them of every item, several times.
inline bool may_stretch_across(const BoxStyle& box, const std::optional<float>& width,
                               const std::optional<float>& height, Axis axis) {
  if (box.hidden) return false;
  if (box.align_self.has_value() && *box.align_self != AlignItems::Stretch) return false;
  if (axis == Axis::Vertical) {
    if (width.has_value() || box.width_percent.has_value() || box.margin_auto.left) return false;
    return !box.margin_auto.right;
  }
  if (height.has_value() || box.margin_auto.top) return false;
  return !box.margin_auto.bottom;
}
// The node's size along the axis (and across it), margins included.
float outer_main_size(const LayoutNode& node, Axis axis);
float outer_cross_size(const LayoutNode& node, Axis axis);
// The same with the node's margins (its style's) read once by the caller.
inline float outer_main_size(const LayoutNode& node, const Edges& m, Axis axis) {
  if (axis == Axis::Horizontal) return node.width() + m[0] + m[2];
  return node.height() + m[1] + m[3];
}
inline float outer_cross_size(const LayoutNode& node, const Edges& margin, Axis axis) {
  return outer_main_size(node, margin, axis == Axis::Horizontal ? Axis::Vertical : Axis::Horizontal);
}
// Whether the node's margins (its style's) are all zero.
bool has_zero_margins(const LayoutNode& node);
// No size and no margins: such a child takes no gap in the flex and wrap passes. The box first,
// inline: most nodes have one, and their margins need not be looked up.
inline bool is_collapsed(const LayoutNode& node) {
  return node.width() <= 0.0f && node.height() <= 0.0f && has_zero_margins(node);
}

struct KeyedRect {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  bool operator==(const KeyedRect&) const = default;
};
using KeyedRects = std::unordered_map<std::string, KeyedRect>;

// Every node's rectangle under its key, in pre-order: of nodes sharing a key, the last one wins.
void collect_keyed_rects(const LayoutNode& node, KeyedRects& rects);

}  // namespace vesk_ui
