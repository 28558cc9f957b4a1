// The wrap mode of the flex pass: a row whose children break into lines.
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/ui/layout/container_node.h"
#include "framework/ui/layout/flex_pass.h"
#include "framework/ui/layout/item_queries.h"
#include "framework/ui/layout/node_measures.h"

namespace vesk_ui {
namespace {

struct Line {
  std::size_t first = 0;
  std::size_t end = 0;  // one past the last item
};

// Items in order, a new line whenever the next one would pass W; a line always takes one item,
// and with W not positive everything stays on one line.
std::vector<Line> break_lines(const std::vector<LayoutNode>& items, float W, float g) {
  std::vector<Line> lines;
  float running = 0.0f;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float outer = outer_main_size(items[i], Axis::Horizontal);
    if (lines.empty()) {
      lines.push_back({i, i + 1});
      running = outer;
      continue;
    }
    const float gap = is_collapsed(items[i]) ? 0.0f : g;
    if (W > 0.0f && running + gap + outer > W) {
      lines.push_back({i, i + 1});
      running = outer;
    } else {
      lines.back().end = i + 1;
      running += gap + outer;
    }
  }
  return lines;
}

// The items of a line with flex share what the line leaves of W; an item whose width changes by
// more than half a point is laid out again at its new width, without its own width.
void grow_line(const PassRequest& request, const std::vector<const Element*>& children, std::vector<LayoutNode>& items,
               const Line& line, float W, float H, float g) {
  float size = 0.0f;
  float total_flex = 0.0f;
  std::size_t visible = 0;
  for (std::size_t i = line.first; i < line.end; ++i) {
    size += outer_main_size(items[i], Axis::Horizontal);
    total_flex += max_extent(children[i]->style.flex(), 0.0f);
    if (!is_collapsed(items[i])) ++visible;
  }
  if (!(total_flex > 0.0f)) return;
  const float gaps = visible > 1 ? g * static_cast<float>(visible - 1) : 0.0f;
  const float free = max_extent(W - size - gaps, 0.0f);
  for (std::size_t i = line.first; i < line.end; ++i) {
    const Element& child = *children[i];
    const float flex = child.style.flex();
    if (!(flex > 0.0f)) continue;
    const float target = min_extent(flex / total_flex * free + items[i].width(), W);
    if (!(std::fabs(target - items[i].width()) > 0.5f)) continue;
    const float width = max_extent(target, 0.0f);
    Style without_width = child.style;
    without_width.set_width(std::nullopt);
    items[i] = layout_child(request, child, without_width, LayoutConstraint{width, width, 0.0f, H});
  }
}

}  // namespace

LayoutNode layout_wrap(const PassRequest& request, const FlexContent& content) {
  const float W = content.max_width;
  const float H = content.max_height;
  const float g = content.gap;
  const std::vector<const Element*>& children = content.children;

  std::vector<LayoutNode> items;
  items.reserve(children.size());
  for (const Element* child : children) items.push_back(layout_child(request, *child, LayoutConstraint{0.0f, W, 0.0f, H}));

  const std::vector<Line> lines = break_lines(items, W, g);
  const Edges& p = request.padding;
  const float content_left = request.x + request.margin[0] + p[0];
  float line_top = request.y + request.margin[1] + p[1];
  float widest = 0.0f;
  float content_height = 0.0f;
  std::vector<AlignItems> alignment(children.size());
  std::vector<float> baselines(children.size(), 0.0f);
  for (const Line& line : lines) {
    grow_line(request, children, items, line, W, H, g);

    float line_cross = 0.0f;
    float line_baseline = 0.0f;
    for (std::size_t i = line.first; i < line.end; ++i) {
      line_cross = max_extent(line_cross, outer_cross_size(items[i], Axis::Horizontal));
      alignment[i] = effective_cross_alignment(children[i]->style, static_cast<std::uint8_t>(Axis::Horizontal),
                                               content.params.cross);
      if (alignment[i] == AlignItems::Baseline) {
        baselines[i] = item_baseline(items[i]);
        line_baseline = max_extent(line_baseline, baselines[i]);
      }
    }

    float offset = 0.0f;
    bool placed = false;
    for (std::size_t i = line.first; i < line.end; ++i) {
      LayoutNode& item = items[i];
      const Edges& m = item.style.margin();
      if (!is_collapsed(item)) {
        if (placed) offset += g;
        placed = true;
      }
      const float room = line_cross - item.height() - (m[1] + m[3]);
      float cross_offset = 0.0f;
      switch (alignment[i]) {
        case AlignItems::Center: cross_offset = max_extent(room * 0.5f, 0.0f); break;
        case AlignItems::End: cross_offset = max_extent(room, 0.0f); break;
        case AlignItems::Baseline: cross_offset = line_baseline - baselines[i]; break;
        case AlignItems::Stretch:
          if (may_stretch_across(children[i]->style, Axis::Horizontal)) {
            item.y1 = item.y0 + max_extent(line_cross - (m[1] + m[3]), 0.0f);
          }
          break;
        case AlignItems::Start: break;
      }
      move_margin_box_to(item, content_left + offset, line_top + cross_offset);
      offset += item.width() + m[0] + m[2];
    }
    widest = max_extent(widest, offset);
    content_height += line_cross;
    line_top += line_cross + g;
  }
  if (lines.size() > 1) content_height += g * static_cast<float>(lines.size() - 1);

  const LayoutConstraint& f = request.constraint;
  const float width =
      f.min_width != f.max_width ? clamp_extent(widest + p[0] + p[2], f.min_width, f.max_width) : f.max_width;
  const float height = f.min_height != f.max_height
                           ? clamp_extent(content_height + p[1] + p[3], f.min_height, f.max_height)
                           : f.max_height;

  // The node lists its children in the element's order, whatever order the flow placed them in;
  // the placed nodes are matched to the elements by key, the last of equal keys kept.
  std::unordered_map<std::string, LayoutNode> by_key;
  by_key.reserve(items.size());
  for (LayoutNode& item : items) {
    std::string key(text_of(item.key));
    by_key.insert_or_assign(std::move(key), std::move(item));
  }
  std::vector<LayoutNode> ordered;
  ordered.reserve(items.size());
  for (const Element& child : request.element.children) {
    const auto found = by_key.find(std::string(child.name_text()));
    if (found == by_key.end()) continue;
    ordered.push_back(std::move(found->second));
    by_key.erase(found);
  }
  return container_node(request, width, height, std::move(ordered));
}

}  // namespace vesk_ui
