/*
 * Narrows a layout constraint by a style's sizes and supplies the ordering, mirroring and margin
 * helpers for laid-out nodes. style_entries gathers pointers to the properties in one walk,
 * style_bounds copies the values out through them, and constrain_by_all_bounds applies those
 * values in a fixed order: width, height, then aspect ratio. Each step works on the result of the
 * one before, so the order decides which setting wins. fit_aspect_ratio shares the ratio step but
 * runs it on the constraint as given.
 */
#include "framework/ui/layout/node_measures.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "framework/ui/layout/layout_direction.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace {

// Working copy of a constraint: m is the minimum and M the maximum, w and h the axis. The order
// matches LayoutConstraint's, as both are filled by position.
struct Bounds {
  float mw, Mw, mh, Mh;
};

// The height follows from a width `w` through the ratio r = width / height.
void height_from_width(Bounds& b, float w, float r) {
  float h = max_extent(w / r, 0.0f);
  // Too tall: both sides shrink by the same factor to keep the ratio. With w = 200, r = 2 and Mh =
  // 50, h starts at 100, so w becomes 100 and h 50.
  if (h > 0.0f && h > b.Mh) {
    w = w * (b.Mh / h);
    h = b.Mh;
  }
  // Both axes end up tight. The earlier minimum height is not consulted, so the ratio can give a
  // height below it.
  b.mh = b.Mh = h;
  b.mw = b.Mw = min_extent(b.Mw, max_extent(w, 0.0f));
}

// The mirror case: h = 100 and r = 2 ask for w = 200; under Mw = 150 that gives h = 75 and w =
// 150.
void width_from_height(Bounds& b, float h, float r) {
  float w = max_extent(r * h, 0.0f);
  if (w > 0.0f && w > b.Mw) {
    h = h * (b.Mw / w);
    w = b.Mw;
  }
  b.mw = b.Mw = w;
  b.mh = b.Mh = min_extent(b.Mh, max_extent(h, 0.0f));
}

// Whether one of the ratio's cases applied.
bool apply_aspect_ratio(Bounds& b, float r, const std::optional<float>& width, const std::optional<float>& height) {
  // Written as a negation so that a NaN is turned away along with zero and negative ratios.
  if (!(r > 0.0f) || !std::isfinite(r)) return false;
  // With both sizes set the ratio has no say: each is only clamped into its bounds.
  if (width && height) {
    b.mw = b.Mw = clamp_extent(max_extent(*width, 0.0f), b.mw, b.Mw);
    b.mh = b.Mh = clamp_extent(max_extent(*height, 0.0f), b.mh, b.Mh);
  } else if (width) {
    height_from_width(b, clamp_extent(max_extent(*width, 0.0f), b.mw, b.Mw), r);
  } else if (height) {
    width_from_height(b, clamp_extent(max_extent(*height, 0.0f), b.mh, b.Mh), r);
  } else if (is_tight(b.mw, b.Mw)) {
    height_from_width(b, b.Mw, r);
  } else if (is_tight(b.mh, b.Mh)) {
    width_from_height(b, b.Mh, r);
  } else if (b.Mw > 0.0f && std::isfinite(b.Mw)) {
    // Nothing fixes either side, so the box takes the whole available width. Without a positive
    // finite one the bounds are left untouched and the caller is told so.
    height_from_width(b, b.Mw, r);
  } else {
    return false;
  }
  return true;
}

const Edges& margins_of(const LayoutNode& node) { return node.style.margin(); }  // left, top, right, bottom

}  // namespace

std::optional<float> max_width_of(const Style& style) {
  // A maximum in `ch` wins over the plain one: 40 ch with a "0" 8 wide gives 320.
  if (const auto& ch = style.box_style().max_width_ch; ch.has_value()) {
    const vesk_text::FontRequest request = style.font_request(style.font_size_or_default(16.0f));
    return *ch * measure_text_run("0", request).width;
  }
  return style.max_width();
}

// The code below addresses properties by bare number. Renumbering the schema stops the build here
// instead of letting a number pick up another property.
static_assert(PropertyField<0>::name == "padding" && PropertyField<1>::name == "margin" &&
              PropertyField<4>::name == "width" && PropertyField<5>::name == "height" &&
              PropertyField<6>::name == "min_height" && PropertyField<7>::name == "max_height" &&
              PropertyField<8>::name == "max_width" && PropertyField<43>::name == "wrap" &&
              PropertyField<46>::name == "direction" && PropertyField<50>::name == "aspect_ratio" &&
              PropertyField<61>::name == "box_style" && PropertyField<95>::name == "theme" &&
              PropertyField<23>::name == "font_family" && PropertyField<24>::name == "font_stack" &&
              PropertyField<85>::name == "states" && PropertyField<88>::name == "semantics");

static_assert(PropertyField<9>::name == "flex" && PropertyField<79>::name == "basis_percent" &&
              std::is_same_v<PropertyField<79>::type, std::optional<float>>);

namespace {

// Every entry at the schema's default: the defaults live as long as the program, so the record is
// made once and copied for each style, which then points the entries it sets at its own.
const StyleEntries& default_style_entries() {
  static const StyleEntries defaults = [] {
    const ComputedStyle& d = ComputedStyle::shared_default();
    // Filled by position, in the order StyleEntries declares its fields. Swapping two of one type,
    // such as width and height, would still compile.
    return StyleEntries{
        &(d.*PropertyField<0>::member),  &(d.*PropertyField<1>::member),  &(d.*PropertyField<4>::member),
        &(d.*PropertyField<5>::member),  &(d.*PropertyField<6>::member),  &(d.*PropertyField<7>::member),
        &(d.*PropertyField<8>::member),  &(d.*PropertyField<43>::member), &(d.*PropertyField<46>::member),
        &(d.*PropertyField<50>::member), &(d.*PropertyField<61>::member), &(d.*PropertyField<95>::member),
        &(d.*PropertyField<23>::member), &(d.*PropertyField<24>::member), &(d.*PropertyField<85>::member),
        &(d.*PropertyField<88>::member), &(d.*PropertyField<9>::member),  &(d.*PropertyField<79>::member)};
  }();
  return defaults;
}

}  // namespace

// The pointers are borrowed from the style's list, so the result must not be used after that list
// is gone.
StyleEntries style_entries(const Style& style) {
  StyleEntries e = default_style_entries();
  for (const EntryRef& entry : style.entries()) {
    const PropertyId id = entry.id();
    // 95 is the highest id read below and the list is sorted, so nothing after it matters. Reading
    // a higher id means raising this limit.
    if (id > 95) break;
    switch (id) {
      case 9: e.flex = &entry->get<9>(); break;
      case 79: e.basis_percent = &entry->get<79>(); break;
      case 0: e.padding = &entry->get<0>(); break;
      case 1: e.margin = &entry->get<1>(); break;
      case 4: e.width = &entry->get<4>(); break;
      case 5: e.height = &entry->get<5>(); break;
      case 6: e.min_height = &entry->get<6>(); break;
      case 7: e.max_height = &entry->get<7>(); break;
      case 8: e.max_width = &entry->get<8>(); break;
      case 23: e.family = &entry->get<23>(); break;
      case 24: e.font_stack = &entry->get<24>(); break;
      case 43: e.wrap = &entry->get<43>(); break;
      case 46: e.direction = &entry->get<46>(); break;
      case 50: e.aspect_ratio = &entry->get<50>(); break;
      case 61: e.box = &entry->get<61>(); break;
      case 85: e.states = &entry->get<85>(); break;
      case 88: e.a11y_state = &entry->get<88>(); break;
      case 95: e.theme = &entry->get<95>(); break;
      default: break;
    }
  }
  return e;
}

FlexItemEntries flex_item_entries(const StyleEntries& e) {
  return FlexItemEntries{e.margin, e.width, e.height, e.flex, e.aspect_ratio, e.box, e.basis_percent};
}

bool takes_short_steps(const StyleBounds& s) {
  // A NaN fails the comparison just as zero does, so either one sends the style to the full steps.
  const auto unset_or_positive = [](const std::optional<float>& bound) { return !bound || *bound > 0.0f; };
  return !s.width_percent && !s.min_height_percent && !(s.aspect_ratio > 0.0f) && unset_or_positive(s.width) &&
         unset_or_positive(s.min_width) && unset_or_positive(s.max_width) && unset_or_positive(s.height) &&
         unset_or_positive(s.max_height) && unset_or_positive(s.min_height);
}

StyleBounds style_bounds(const Style& style, const StyleEntries& e) {
  const BoxStyle& box = *e.box;
  // Text is measured only when a `ch` maximum is set. The initializers follow the field order of
  // StyleBounds.
  StyleBounds bounds{*e.width,      box.width_percent, box.min_width,   box.max_width_ch ? max_width_of(style) : *e.max_width,
                     *e.height,     *e.max_height,     *e.min_height,   box.min_height_percent,
                     *e.aspect_ratio};
  // Comes last because it judges the fields filled in above.
  bounds.short_steps = takes_short_steps(bounds);
  return bounds;
}

StyleBounds style_bounds(const Style& style) { return style_bounds(style, style_entries(style)); }

LayoutConstraint constrain_by_style(const Style& style, LayoutConstraint constraint) {
  return constrain_by_bounds(style_bounds(style), constraint);
}

LayoutConstraint constrain_by_all_bounds(const StyleBounds& s, LayoutConstraint constraint) {
  Bounds b{constraint.min_width, constraint.max_width, constraint.min_height, constraint.max_height};

  std::optional<float> percent_width;
  // A percentage needs a bounded maximum to refer to; otherwise it is ignored. The division by 100
  // follows below: 50 percent of 400 is kept as 20000 and becomes 200.
  if (s.width_percent.has_value() && b.Mw < kUnboundedExtent) percent_width = *s.width_percent * b.Mw;
  if (const auto& width = s.width; width || percent_width) {
    const float v = max_extent(width ? *width : *percent_width / 100.0f, 0.0f);
    b.mw = b.Mw = clamp_extent(v, b.mw, b.Mw);
  }
  // Capped by the current maximum, so a minimum cannot widen a width fixed above: width 100 with a
  // minimum of 150 stays 100.
  if (s.min_width.has_value()) b.mw = max_extent(b.mw, min_extent(*s.min_width, b.Mw));
  if (const auto& max_width = s.max_width) {
    b.Mw = min_extent(b.Mw, max_extent(*max_width, 0.0f));
    // The minimum follows the maximum down, so a maximum width beats both the width and the
    // minimum width.
    b.mw = min_extent(b.mw, b.Mw);
  }

  if (const auto& height = s.height) b.mh = b.Mh = clamp_extent(max_extent(*height, 0.0f), b.mh, b.Mh);
  if (const auto& max_height = s.max_height) {
    b.Mh = min_extent(b.Mh, max_extent(*max_height, 0.0f));
    b.mh = min_extent(b.mh, b.Mh);
  }
  std::optional<float> percent_min_height;
  // Refers to the maximum left after the height and maximum height steps, not to the incoming one.
  if (s.min_height_percent.has_value() && std::isfinite(b.Mh) && b.Mh < kUnboundedExtent) {
    percent_min_height = max_extent(*s.min_height_percent, 0.0f) * b.Mh / 100.0f;
  }
  if (const auto& min_height = s.min_height; min_height || percent_min_height) {
    const float v = max_extent(min_height ? *min_height : *percent_min_height, 0.0f);
    b.mh = max_extent(b.mh, v);
    // Unlike the minimum width, a minimum height pushes the maximum up, even past the incoming
    // constraint: height 40 with a minimum of 60 gives 60 for both.
    b.Mh = max_extent(b.Mh, b.mh);
  }

  // The result can be dropped, since a ratio that does not apply changes nothing. A percentage
  // width is not passed on, but it has already made the width tight, which the ratio step notices
  // when no height is set.
  apply_aspect_ratio(b, s.aspect_ratio, s.width, s.height);
  return {b.mw, b.Mw, b.mh, b.Mh};
}

std::optional<std::pair<float, float>> fit_aspect_ratio(const Style& style, const LayoutConstraint& constraint) {
  Bounds b{constraint.min_width, constraint.max_width, constraint.min_height, constraint.max_height};
  if (!apply_aspect_ratio(b, style.aspect_ratio(), style.width(), style.height())) return std::nullopt;
  // Each case that applies leaves both axes tight, so the maximums are the size.
  return std::pair{b.Mw, b.Mh};
}

// The pointers refer to elements of `children`, which must stay in place while the result is used.
std::vector<const Element*> order_children(const std::vector<Element>& children) {
  std::vector<const Element*> ordered;
  ordered.reserve(children.size());
  // Children are mostly in order already (most set no order at all); the stable sort would leave
  // them as they are but still take a buffer. Whether they are is seen on the way, from the one
  // read of each child's box.
  bool in_order = true;
  std::int16_t last_order = 0;
  for (const Element& child : children) {
    const BoxStyle& box = child.style.box_style();
    if (box.position == PositionMode::Cover) continue;
    // Orders 0, 2, 1 clear the flag at the last child. The first child kept has no predecessor, so
    // it is not compared.
    if (!ordered.empty() && box.order < last_order) in_order = false;
    last_order = box.order;
    ordered.push_back(&child);
  }
  if (in_order) return ordered;
  const auto earlier = [](const Element* a, const Element* b) {
    return a->style.box_style().order < b->style.box_style().order;
  };
  std::stable_sort(ordered.begin(), ordered.end(), earlier);
  return ordered;
}

void mirror_children_rtl(LayoutNode& node) {
  if (current_layout_direction() == kDirectionLtr) return;
  for (LayoutNode& child : node.children) {
    // Reflects about the node's centre: in a node from 0 to 100, a child at 10 to 30 moves by 60
    // to 70 to 90. A second call would move it back.
    child.offset_subtree((node.x0 + node.x1) - (child.x0 + child.x1), 0.0f);
  }
}

bool may_stretch_across(const Style& style, Axis axis) {
  return may_stretch_across(style.box_style(), style.width(), style.height(), axis);
}

float outer_main_size(const LayoutNode& node, Axis axis) { return outer_main_size(node, margins_of(node), axis); }

float outer_cross_size(const LayoutNode& node, Axis axis) { return outer_cross_size(node, margins_of(node), axis); }

bool has_zero_margins(const LayoutNode& node) {
  const Edges& m = margins_of(node);
  return m[0] == 0.0f && m[1] == 0.0f && m[2] == 0.0f && m[3] == 0.0f;
}

void collect_keyed_rects(const LayoutNode& node, KeyedRects& rects) {
  // The map is not cleared first, so rectangles from an earlier call remain unless their key comes
  // up again.
  rects.insert_or_assign(std::string(text_of(node.key)), KeyedRect{node.x0, node.y0, node.x1, node.y1});
  for (const LayoutNode& child : node.children) collect_keyed_rects(child, rects);
}

}  // namespace vesk_ui
