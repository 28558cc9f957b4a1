/*
 * Lays out a run of inline content by flattening the element's children into a list of items,
 * placing those items on lines, then rebuilding a node tree shaped like the children. Placement
 * works in coordinates relative to the content box, and the rebuild adds the content box's corner.
 * The item list and the position list share one index, and the rebuild walks the children in the
 * order they were collected, so the two walks must agree on which children yield items. Placement
 * has to come first, because the rebuild moves the items' contents out.
 */
#include "framework/ui/layout/layout_inline.h"

#include <cmath>
#include <type_traits>

#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/ui/layout/layout_text.h"
#include "framework/ui/layout/text_caches.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace {

// Keeps the offset just past the last character that is not white space, so "ab  " gives "ab" and
// an all-white text gives an empty view. Decoding forward by whole characters means a multi-byte
// one is never cut.
std::string_view without_trailing_white_space(std::string_view text) {
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = vesk::next_char(text, pos);
    if (!vesk::is_white_space(c)) end = pos;
  }
  return text.substr(0, end);
}

bool ends_in_white_space(std::string_view text) {
  return !text.empty() && without_trailing_white_space(text).size() != text.size();
}

// The width a item needs to join a line: a one-line run may hang its trailing white space past
// the line's end.
float fit_width(const InlineItem& item, float width) {
  // Only the test for joining a line uses this narrower width; the pen still advances by the
  // item's full width.
  const auto* run = std::get_if<InlineItem::TextRun>(&item.value);
  if (run == nullptr || run->lines.size() != 1 || !ends_in_white_space(run->lines.front())) return width;
  return measure_text_run(without_trailing_white_space(run->lines.front()), run->font).width;
}

LayoutConstraint own_box(float width, float height) {
  return LayoutConstraint{0.0f, std::fmax(width, 0.0f), 0.0f, std::fmax(height, 0.0f)};
}

void set_rect(LayoutNode& node, float x0, float y0, float x1, float y1) {
  node.x0 = x0;
  node.y0 = y0;
  node.x1 = x1;
  node.y1 = y1;
  node.constraint = own_box(x1 - x0, y1 - y0);
  node.origin_x = x0;
  node.origin_y = y0;
}

LayoutNode empty_child(const Element& child, float x, float y) {
  return empty_layout_node(child.kind, child.name, child.style, own_box(0.0f, 0.0f), x, y);
}

LayoutNode node_from_item(const Element& child, InlineItem&& item, InlinePosition at, float ox, float oy,
                          float inherited_size) {
  return std::visit(
      [&](auto&& value) -> LayoutNode {
        using T = std::decay_t<decltype(value)>;
        const float x = ox + at.x;
        const float y = oy + at.y;
        if constexpr (std::is_same_v<T, InlineItem::TextRun>) {
          LayoutNode node = empty_child(child, x, y);
          node.lines = std::move(value.lines);
          node.style = std::move(value.style);
          // A run whose style carries no positive size records the size inherited from its
          // surroundings.
          if (!(node.style.font_size() > 0.0f)) node.style.font_size_mut() = inherited_size;
          set_rect(node, x, y, x + value.width, y + value.height);
          return node;
        } else if constexpr (std::is_same_v<T, InlineItem::InlineBox>) {
          LayoutNode node = std::move(value.node);
          const Edges& m = node.style.margin();
          // The box was laid out before its place was known, so its whole subtree shifts. With x
          // 40, a left margin of 5 and x0 at 5, the shift is 40 and the box's left edge lands at
          // 45.
          node.offset_subtree(x + m[0] - node.x0, y + m[1] - node.y0);
          return node;
        } else {
          return empty_child(child, x, y);
        }
      },
      std::move(item.value));
}

}  // namespace

InlineLines place_inline_items(const InlineItems& items, bool wraps, float line_width, float strut) {
  InlineLines placed;
  placed.positions.resize(items.size());
  float x = 0.0f;
  std::vector<std::size_t> line;
  // Items get their y only here, since the baseline depends on everything on the line. With a
  // baseline of 12, an item of ascent 8 and height 10 drops by 4 and needs 14 of line height. An
  // empty line adds no height.
  const auto finish_line = [&] {
    const float baseline = line_baseline(items, line);
    float line_height = 0.0f;
    for (const std::size_t index : line) {
      const float drop = baseline - inline_item_ascent(items[index]);
      placed.positions[index].y = placed.height + drop;
      line_height = std::fmax(line_height, drop + inline_item_extent(items[index]).second);
    }
    placed.height += line_height;
    line.clear();
  };

  for (std::size_t i = 0; i < items.size(); ++i) {
    const InlineItem& item = items[i];
    if (std::holds_alternative<InlineItem::LineBreak>(item.value)) {
      // The break sits at the end of the line it closes, so this must be read before the pen and
      // height move on.
      placed.positions[i] = {x, placed.height};
      if (line.empty()) {
        // A break with nothing before it on its line still takes up a blank line's height. A
        // single break after text only ends that line.
        placed.height += strut;
      } else {
        finish_line();
      }
      x = 0.0f;
      continue;
    }
    const float width = inline_item_extent(item).first;
    const auto* run = std::get_if<InlineItem::TextRun>(&item.value);
    const bool multi = run != nullptr && run->lines.size() > 1;
    // The first item of a line is never moved down, even when wider than the line; moving it would
    // gain no room.
    if (wraps && !line.empty()) {
      // With a line width of 100 and the pen at 80, a run 25 wide but 20 without its trailing
      // space stays, leaving the pen at 105. A run of several lines starts on a fresh line when
      // wrapping.
      if (multi || x + fit_width(item, width) > line_width) {
        finish_line();
        x = 0.0f;
      }
    }
    placed.positions[i].x = x;
    line.push_back(i);
    x += width;
    placed.max_x = std::fmax(placed.max_x, x);
    // Nothing may follow a run of several lines on its last line, whether or not the content
    // wraps.
    if (multi) {
      finish_line();
      x = 0.0f;
    }
  }
  finish_line();
  return placed;
}

// `next` is shared through the recursion: it counts the items used so far over the whole tree, so
// nested children carry on where their elder siblings stopped. Each item is moved from once.
std::vector<LayoutNode> build_inline_children(const std::vector<Element>& children, InlineItems& items,
                                              const std::vector<InlinePosition>& positions, std::size_t& next, float ox,
                                              float oy, float inherited_size) {
  std::vector<LayoutNode> nodes;
  nodes.reserve(children.size());
  for (const Element& child : children) {
    // A covering child made no item and gets no node here: the surface layout lays it over.
    if (child.style.box_style().position == PositionMode::Cover) continue;
    // A transparent child has no item of its own; its box is the union of its parts' boxes,
    // already in final coordinates.
    if (is_transparent_inline(child)) {
      const float size = child.style.font_size_or_default(inherited_size);
      LayoutNode node = empty_child(child, 0.0f, 0.0f);
      node.children = build_inline_children(child.children, items, positions, next, ox, oy, size);
      bool any = false;
      float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
      for (const LayoutNode& part : node.children) {
        // Parts with no area in either direction are left out, so they cannot stretch the union.
        if (!(part.width() > 0.0f || part.height() > 0.0f)) continue;
        // The first counted part seeds the box; parts spanning 30 to 50 and 50 to 80 give 30 to
        // 80, not 0 to 80.
        x0 = any ? std::fmin(x0, part.x0) : part.x0;
        y0 = any ? std::fmin(y0, part.y0) : part.y0;
        x1 = any ? std::fmax(x1, part.x1) : part.x1;
        y1 = any ? std::fmax(y1, part.y1) : part.y1;
        any = true;
      }
      // When every part is empty, the box takes the first one's place instead of staying at zero.
      if (!any && !node.children.empty()) {
        const LayoutNode& first = node.children.front();
        x0 = first.x0, y0 = first.y0, x1 = first.x1, y1 = first.y1;
      }
      set_rect(node, x0, y0, x1, y1);
      nodes.push_back(std::move(node));
    } else if (next < items.size()) {
      nodes.push_back(node_from_item(child, std::move(items[next]), positions[next], ox, oy, inherited_size));
      ++next;
    } else {
      nodes.push_back(empty_child(child, ox, oy));
    }
  }
  return nodes;
}

LayoutNode layout_inline(const PassRequest& request) {
  const Element& element = request.element;
  const Style& style = request.style;
  const LayoutConstraint& c = request.constraint;
  const Edges& p = request.padding;

  const float size = style.font_size_or_default(kTextDefaultSize);
  const bool wraps = !std::holds_alternative<ElementKind::CodeBlock>(element.kind.value);
  const float line_width =
      wraps ? std::fmax(c.max_width - (p[0] + p[2]), 0.0f) : std::numeric_limits<float>::infinity();

  InlineItems items;
  for (const Element& child : element.children) {
    collect_inline_items(child, request.theme, request.cache, wraps, items, size, line_width);
  }
  // The strut is the height of a sample text in the element's own font, used for blank lines.
  const float strut = cached_text_width(request.cache, "Hg", style.font_request(size)).height;
  const InlineLines placed = place_inline_items(items, wraps, line_width, strut);

  const float width = std::isfinite(c.max_width) ? std::fmax(c.max_width, c.min_width)
                                                 : clamp_extent(placed.max_x + p[0] + p[2], c.min_width, c.max_width);
  const float height = clamp_extent(p[1] + p[3] + placed.height, c.min_height, c.max_height);

  LayoutNode node =
      empty_layout_node(element.kind, element.name, element.style, request.received, request.x, request.y);
  node.x0 = request.x + request.margin[0];
  node.y0 = request.y + request.margin[1];
  node.x1 = node.x0 + width;
  node.y1 = node.y0 + height;
  std::size_t next = 0;
  node.children =
      build_inline_children(element.children, items, placed.positions, next, node.x0 + p[0], node.y0 + p[1], size);
  return node;
}

}  // namespace vesk_ui
