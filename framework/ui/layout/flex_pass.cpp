#include "framework/ui/layout/flex_pass.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "framework/ui/layout/container_node.h"
#include "framework/ui/layout/item_queries.h"
#include "framework/ui/layout/node_measures.h"
#include "framework/ui/layout/spare_buffers.h"

namespace vesk_ui {
namespace {

bool is_horizontal(Axis axis) { return axis == Axis::Horizontal; }

// A Stack that fixes its own main size keeps it, whatever its flex factor says. `style` holds the
// child's own style's entries.
bool is_flexible(const Element& child, const FlexItemEntries& style, Axis axis) {
  if (!(*style.flex > 0.0f)) return false;
  const bool sized = is_horizontal(axis) ? style.width->has_value() : style.height->has_value();
  return !(sized && std::holds_alternative<ElementKind::Stack>(child.kind.value));
}

// The auto margins along the main axis: left and right of a row, top and bottom of a column. Both
// come from one read of the style's box, which is a search of its properties.
struct MainAutoMargins {
  bool start = false;
  bool end = false;
};
MainAutoMargins main_auto_margins(const BoxStyle& box, Axis axis) {
  const Sides& sides = box.margin_auto;
  return is_horizontal(axis) ? MainAutoMargins{sides.left, sides.right} : MainAutoMargins{sides.top, sides.bottom};
}

// What the line reads of one flow child, each read once: its style's entries (every read alone a
// search of the style's properties, asked by several steps) among the reads the driver keeps of
// the style for the pass, and the answers the later steps take from its measure.
struct FlexLineItem {
  // Each field takes its own default only: a line's list is resized to its count at every call,
  // and value-initialised items would first be cleared whole. The entries are the reads' own,
  // written for every item before anything reads them.
  FlexLineItem() {}

  const StyleReads* reads = nullptr;
  FlexItemEntries style;
  float cross_minimum = 0.0f;  // the stretch the child lays out under
  float measured_outer = 0.0f;  // the measure's main size, margins included
  float measured_border = 0.0f;  // and without them
  float baseline = 0.0f;
  // The laid node's margins, read once its node is laid: placement reads them again.
  Edges margin{};
  AlignItems alignment = AlignItems::Start;
  bool flexible = false;
  // How the measure's node was laid out: the final layout is often that node again.
  LaidMeasure measured;
};

// The items of one line, in a list lent by the thread for the length of the line's layout (see
// SpareBuffers): a line's list is already too large for the allocator's fast lists.
class LineItems {
 public:
  explicit LineItems(std::size_t count) : items_(SpareBuffers<FlexLineItem>::take()) { items_.resize(count); }
  ~LineItems() { SpareBuffers<FlexLineItem>::give(items_); }
  LineItems(const LineItems&) = delete;
  LineItems& operator=(const LineItems&) = delete;

  FlexLineItem& operator[](std::size_t i) { return items_[i]; }
  const FlexLineItem& operator[](std::size_t i) const { return items_[i]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<FlexLineItem> items_;
};

float border_main_size(const LayoutNode& node, Axis axis) {
  return is_horizontal(axis) ? node.width() : node.height();
}

// A laid child's margins: those of its own style when the node kept that style's list, as a node
// laid out through the driver most often does, else its node's.
const Edges& laid_margin(const LayoutNode& node, const Element& child, const FlexItemEntries& style) {
  return node.style.shares_list_with(child.style) ? *style.margin : node.style.margin();
}

struct Justification {
  float lead = 0.0f;
  float spacing = 0.0f;
};

Justification justify(Justify main, float remaining, std::size_t items) {
  switch (main) {
    case Justify::Start: return {};
    case Justify::Center: return {remaining * 0.5f, 0.0f};
    case Justify::End: return {remaining, 0.0f};
    case Justify::SpaceBetween:
      return {0.0f, items >= 2 ? remaining / static_cast<float>(items - 1) : 0.0f};
    case Justify::SpaceAround: {
      if (items == 0) return {};
      const float share = remaining / static_cast<float>(items);
      return {share * 0.5f, share};
    }
  }
  return {};
}

// `order_children` of the element's children, each child's box read from the style reads the line
// takes next rather than searched for in its style.
void read_flow(const PassRequest& request, FlexContent& content) {
  const std::vector<Element>& all = request.element.children;
  content.children.reserve(all.size());
  content.reads.reserve(all.size());
  bool in_order = true;
  std::int16_t last_order = 0;
  for (const Element& child : all) {
    const StyleReads& reads = style_reads_of(request.cache, child.style);
    const BoxStyle& box = *reads.item.box;
    if (box.position == PositionMode::Cover) continue;
    if (!content.children.empty() && box.order < last_order) in_order = false;
    last_order = box.order;
    content.children.push_back(&child);
    content.reads.push_back(&reads);
  }
  if (in_order) return;
  std::vector<std::size_t> order(content.children.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto earlier = [&](std::size_t a, std::size_t b) {
    return content.reads[a]->item.box->order < content.reads[b]->item.box->order;
  };
  std::stable_sort(order.begin(), order.end(), earlier);
  std::vector<const Element*> children(order.size());
  std::vector<const StyleReads*> reads(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    children[i] = content.children[order[i]];
    reads[i] = content.reads[order[i]];
  }
  content.children = std::move(children);
  content.reads = std::move(reads);
}

// Whether `kept` was read off the element's children as they are now.
bool flow_answers(const LayoutCache& cache, const KeptFlow& kept, const std::vector<Element>& all) {
  if (kept.first_child != all.data() || kept.count != all.size()) return false;
  const void* const* styles = cache.flow_styles.data() + kept.styles_at;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (styles[i] != all[i].style.identity()) return false;
  }
  return true;
}

// The flow of the element's children: the one an earlier layout of the element in this pass read,
// while it answers for them, else read now and kept.
void order_flow(const PassRequest& request, FlexContent& content) {
  const std::vector<Element>& all = request.element.children;
  LayoutCache& cache = request.cache;
  const Element* element = &request.element;
  const std::uint64_t hash = cache.flows.hash_of(element);
  const KeptFlow* kept = cache.flows.find_stored(element, hash);
  if (kept != nullptr && flow_answers(cache, *kept, all)) {
    const auto children = cache.flow_children.begin() + static_cast<std::ptrdiff_t>(kept->flow_at);
    const auto reads = cache.flow_reads.begin() + static_cast<std::ptrdiff_t>(kept->flow_at);
    const auto count = static_cast<std::ptrdiff_t>(kept->flow_count);
    content.children.assign(children, children + count);
    content.reads.assign(reads, reads + count);
    return;
  }
  read_flow(request, content);
  KeptFlow read{all.data(), all.size(), cache.flow_styles.size(), cache.flow_children.size(),
                content.children.size()};
  for (const Element& child : all) cache.flow_styles.push_back(child.style.identity());
  cache.flow_children.insert(cache.flow_children.end(), content.children.begin(), content.children.end());
  cache.flow_reads.insert(cache.flow_reads.end(), content.reads.begin(), content.reads.end());
  cache.flows.insert_hashed(std::move(element), hash, std::move(read));
}

LayoutNode layout_single_line(const PassRequest& request, const FlexContent& content) {
  const ContainerParams::Flex& params = content.params;
  const Axis axis = params.axis;
  const bool horizontal = is_horizontal(axis);
  const float W = content.max_width;
  const float H = content.max_height;
  const std::vector<const Element*>& children = content.children;
  const std::size_t count = children.size();
  // A line with nothing in the flow (most often a leaf box) is its padding within its constraint:
  // the steps below would measure, place and total nothing.
  if (count == 0) return empty_flex_line_node(request);

  // Step 1: a tight cross axis stretches the children that may be stretched while they lay out.
  const bool stretching = params.cross == AlignItems::Stretch &&
                          (horizontal ? is_tight(content.min_height, H) : is_tight(content.min_width, W));
  // Step 2: a column grows only when its height is fixed; a row also when it is bounded and has
  // something to grow.
  // Found once per child: the measure and the final layout both ask them.
  const auto cross_code = static_cast<std::uint8_t>(axis);
  LineItems items(count);
  bool any_flexible = false;
  for (std::size_t i = 0; i < count; ++i) {
    FlexLineItem& item = items[i];
    item.reads = content.reads[i];
    const FlexItemEntries& style = item.style = item.reads->item;
    if (stretching && may_stretch_across(*style.box, *style.width, *style.height, axis)) {
      item.cross_minimum = horizontal ? H : W;
    }
    any_flexible |= (item.flexible = is_flexible(*children[i], style, axis));
    item.alignment = effective_cross_alignment(*style.box, cross_code, params.cross);
  }
  const bool growing = horizontal ? is_tight(content.min_width, W) || (W < kUnboundedExtent && any_flexible)
                                  : is_tight(content.min_height, H);

  // Steps 6 and 7 for one child: its main size, and the constraint of its final layout under it.
  // `free` and `total_flex` are read only for a child that grows.
  const auto final_constraint = [&](std::size_t i, float total_flex, float free) {
    const FlexLineItem& item = items[i];
    const FlexItemEntries& style = item.style;
    const bool keeps_ratio = *style.aspect_ratio > 0.0f;
    float main_size = 0.0f;
    if (item.flexible && growing) {
      main_size = total_flex > 0.0f ? *style.flex / total_flex * free : 0.0f;
    } else if (horizontal && std::isfinite(W) && W < kUnboundedExtent && style.basis_percent->has_value() &&
               !style.width->has_value() && !(*style.flex > 0.0f)) {
      main_size = **style.basis_percent * W / 100.0f;
    } else if (keeps_ratio) {
      main_size = item.measured_border;
    } else {
      main_size = item.measured_outer;
    }
    const float stretch = item.cross_minimum;
    LayoutConstraint constraint;
    if (horizontal) {
      constraint = keeps_ratio ? LayoutConstraint{0.0f, W, stretch, H} : LayoutConstraint{main_size, main_size, stretch, H};
    } else {
      constraint = keeps_ratio ? LayoutConstraint{stretch, W, 0.0f, H} : LayoutConstraint{stretch, W, main_size, main_size};
    }
    return constraint;
  };
  std::vector<LayoutNode> nodes;
  nodes.reserve(count);
  // With no child waiting for the free space, a child's final constraint is known once it is
  // measured, and it is laid out then, while what its measure read is still at hand: a large pass
  // that measured every child first would fetch all of it again for the final layouts. Each
  // child's own calls are the ones, in the order, the two loops would make.
  const bool lay_out_as_measured = !(growing && any_flexible);

  // Step 3: measure everything that does not wait for the free space.
  float total_flex = 0.0f;
  float fixed_total = 0.0f;
  std::size_t counted = 0;
  // Only their sizes are read (the cache's entries where they serve), and kept.
  for (std::size_t i = 0; i < count; ++i) {
    const Element& child = *children[i];
    FlexLineItem& item = items[i];
    if (item.flexible) total_flex += max_extent(*item.style.flex, 0.0f);
    if (item.flexible && growing) {
      ++counted;
      continue;
    }
    const float stretch = item.cross_minimum;
    const LayoutConstraint constraint =
        horizontal ? LayoutConstraint{0.0f, W, stretch, H} : LayoutConstraint{stretch, W, 0.0f, H};
    const StoredMeasure measured = measure_child(request, child, constraint, item.reads);
    const LayoutNode& node = measured.laid();
    item.measured_outer = outer_main_size(node, laid_margin(node, child, item.style), axis);
    item.measured_border = border_main_size(node, axis);
    item.measured = measured.inputs;
    fixed_total += item.measured_outer;
    if (!is_collapsed(node)) ++counted;
    if (lay_out_as_measured) {
      // No child grows on this path, so the flex total and the free space are not read yet.
      const LayoutConstraint final = final_constraint(i, 0.0f, 0.0f);
      nodes.emplace_back(MadeInPlace{[&] { return layout_child_measured(request, child, final, item.measured); }});
    }
  }

  // Steps 4 and 5: nothing shrinks; past the maximum the flexible children get nothing.
  const float g = content.gap;
  const float gaps = counted > 1 ? g * static_cast<float>(counted - 1) : 0.0f;
  const float main_maximum = horizontal ? W : H;
  const float free = growing ? max_extent(main_maximum - fixed_total - gaps, 0.0f) : 0.0f;

  // Steps 6 and 7, once the free space is known, for a line with a child that grows.
  if (!lay_out_as_measured) {
    for (std::size_t i = 0; i < count; ++i) {
      const LayoutConstraint constraint = final_constraint(i, total_flex, free);
      nodes.emplace_back(
          MadeInPlace{[&] { return layout_child_measured(request, *children[i], constraint, items[i].measured); }});
    }
  }

  // Steps 8 and 9: the container takes its content's size within its constraint.
  float main_total = gaps;
  float cross_total = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const LayoutNode& node = nodes[i];
    const Edges& m = items[i].margin = laid_margin(node, *children[i], items[i].style);
    main_total += outer_main_size(node, m, axis);
    cross_total = max_extent(cross_total, outer_cross_size(node, m, axis));
  }
  const LayoutConstraint& f = request.constraint;
  const Edges& p = request.padding;
  const float content_width_total = horizontal ? main_total : cross_total;
  const float content_height_total = horizontal ? cross_total : main_total;
  const float width = flex_line_extent(content_width_total, p[0], p[2], f.min_width, f.max_width);
  const float height = flex_line_extent(content_height_total, p[1], p[3], f.min_height, f.max_height);
  const float content_width = max_extent(width - p[0] - p[2], 0.0f);
  const float content_height = max_extent(height - p[1] - p[3], 0.0f);
  const float content_main = horizontal ? content_width : content_height;
  const float content_cross = horizontal ? content_height : content_width;

  // Step 10: auto margins share what is left, counted over every child element, flow or not.
  // With no child out of the flow, the flow children are every child (in their order), whose boxes
  // are at hand.
  std::size_t auto_margins = 0;
  const auto count_auto_margins = [&](const BoxStyle& box) {
    const MainAutoMargins sides = main_auto_margins(box, axis);
    auto_margins += static_cast<std::size_t>(sides.start) + static_cast<std::size_t>(sides.end);
  };
  if (count == request.element.children.size()) {
    for (const FlexLineItem& item : items) count_auto_margins(*item.style.box);
  } else {
    for (const Element& child : request.element.children) count_auto_margins(child.style.box_style());
  }
  const float remaining = max_extent(content_main - main_total, 0.0f);
  const float unit = auto_margins > 0 ? remaining / static_cast<float>(auto_margins) : 0.0f;

  // Step 11: auto margins take the space justification would otherwise spread.
  const Justification justification =
      justify(auto_margins > 0 ? Justify::Start : params.main, remaining, counted);

  // Step 12: the baseline the `Baseline` children of a row line up on.
  float line_baseline = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    if (horizontal && items[i].alignment == AlignItems::Baseline) {
      items[i].baseline = item_baseline(nodes[i]);
      line_baseline = max_extent(line_baseline, items[i].baseline);
    }
  }

  // Step 13: placement.
  const float content_left = request.x + request.margin[0] + p[0];
  const float content_top = request.y + request.margin[1] + p[1];
  float offset = justification.lead;
  bool placed = false;
  for (std::size_t i = 0; i < count; ++i) {
    LayoutNode& node = nodes[i];
    const FlexLineItem& item = items[i];
    if (!is_collapsed(node)) {
      if (placed) offset += g + justification.spacing;
      placed = true;
    }
    const MainAutoMargins auto_sides = main_auto_margins(*item.style.box, axis);
    if (auto_sides.start) offset += unit;
    const Edges& m = item.margin;
    const float outer_cross = outer_cross_size(node, m, axis);
    float cross_offset = 0.0f;
    switch (item.alignment) {
      case AlignItems::Start: break;
      case AlignItems::Center: cross_offset = max_extent((content_cross - outer_cross) * 0.5f, 0.0f); break;
      case AlignItems::End: cross_offset = max_extent(content_cross - outer_cross, 0.0f); break;
      case AlignItems::Baseline: cross_offset = horizontal ? line_baseline - item.baseline : 0.0f; break;
      case AlignItems::Stretch:
        // Widened in place: its content keeps the layout it had.
        if (may_stretch_across(*item.style.box, *item.style.width, *item.style.height, axis)) {
          if (horizontal) {
            node.y1 = node.y0 + max_extent(content_cross - (m[1] + m[3]), 0.0f);
          } else {
            float across = max_extent(content_cross - (m[0] + m[2]), 0.0f);
            if (const auto limit = max_width_of(children[i]->style)) {
              across = min_extent(across, max_extent(*limit, 0.0f));
            }
            node.x1 = node.x0 + across;
          }
        }
        break;
    }
    if (horizontal) {
      move_margin_box_to(node, content_left + offset, content_top + cross_offset);
    } else {
      move_margin_box_to(node, content_left + cross_offset, content_top + offset);
    }
    offset += outer_main_size(node, m, axis);
    if (auto_sides.end) offset += unit;
  }

  return container_node(request, width, height, std::move(nodes));
}

}  // namespace

LayoutNode empty_flex_line_node(const PassRequest& request) {
  const auto [width, height] = empty_flex_line_size(request.padding, request.constraint);
  return childless_container_node(request.element, request.received, request.margin, request.x, request.y, width,
                                  height);
}

FlexContent flex_content(const PassRequest& request) {
  FlexContent content;
  content.children = SpareBuffers<const Element*>::take();
  content.reads = SpareBuffers<const StyleReads*>::take();
  if (const auto* params = std::get_if<ContainerParams::Flex>(&request.params.value)) {
    content.params = *params;
  } else {
    content.params = std::get<ContainerParams::Flex>(ContainerParams::semantic(request.style).value);
  }
  const LayoutConstraint& f = request.constraint;
  const Edges& p = request.padding;
  const LayoutConstraint inner = inset_constraint(f, p[0] + p[2], p[1] + p[3]);
  content.max_width = inner.max_width;
  content.max_height = inner.max_height;
  content.min_width = inner.min_width;
  content.min_height = inner.min_height;
  content.gap = max_extent(request.style.gap(), 0.0f);
  order_flow(request, content);
  return content;
}

LayoutNode layout_flex(const PassRequest& request) {
  FlexContent content = flex_content(request);
  // The flow's lists go back to the thread once the line is laid out, whichever way it leaves.
  struct GiveBack {
    FlexContent& content;
    ~GiveBack() {
      SpareBuffers<const Element*>::give(content.children);
      SpareBuffers<const StyleReads*>::give(content.reads);
    }
  } give_back{content};
  if (content.params.axis == Axis::Horizontal && content.params.wrap) return layout_wrap(request, content);
  return layout_single_line(request, content);
}

}  // namespace vesk_ui
