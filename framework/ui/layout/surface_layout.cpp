#include "framework/ui/layout/surface_layout.h"

#include <algorithm>

#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "framework/ui/layout/geometry_projection.h"
#include "framework/ui/layout/laid_match.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_utilities.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {
namespace {

constexpr float kOverlayInset = 4.0f;
constexpr float kMeasureWidth = 1'000'000.0f;

bool is_cover(const Element& element) { return element.style.box_style().position == PositionMode::Cover; }

// Cover children are laid apart from the flow, so they have no node among the flow's laid children.
const SharedText* flow_key(const Element& element) { return is_cover(element) ? nullptr : &element.name; }

// Where the node's key first names one of the element's children; unmatched nodes go last.
std::size_t element_position_of(const Element& element, const LayoutNode& node) {
  for (std::size_t i = 0; i < element.children.size(); ++i) {
    if (element.children[i].name_text() == text_of(node.key)) return i;
  }
  return std::numeric_limits<std::size_t>::max();
}

// The rectangle of the anchor's target: a point, the first node with the target key in the latest
// root that has it, or the viewport.
ViewportRect anchor_target_rect(const Anchor& anchor, std::span<const LayoutNode> roots, const ViewportRect& viewport) {
  if (anchor.point) return {(*anchor.point)[0], (*anchor.point)[1], (*anchor.point)[0], (*anchor.point)[1]};
  if (anchor.target) {
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
      if (const LayoutNode* found = find_layout_node_by_key(*it, *anchor.target)) {
        return {found->x0, found->y0, found->x1, found->y1};
      }
    }
  }
  return viewport;
}

enum class Side : std::uint8_t { Top, Bottom, Left, Right };

Side opposite(Side side) {
  switch (side) {
    case Side::Top: return Side::Bottom;
    case Side::Bottom: return Side::Top;
    case Side::Left: return Side::Right;
    case Side::Right: return Side::Left;
  }
  return side;
}

Side physical_side(std::uint8_t side, bool rtl) {
  switch (side) {
    case 0: return Side::Top;
    case 1: return Side::Bottom;
    case 2: return rtl ? Side::Right : Side::Left;
    default: return rtl ? Side::Left : Side::Right;
  }
}

LayoutNode place_against_anchor(const Element& element, const Anchor& anchor, std::span<const LayoutNode> roots,
                                const ViewportRect& viewport) {
  const auto [tx0, ty0, tx1, ty1] = anchor_target_rect(anchor, roots, viewport);
  const float inner_left = viewport[0] + kOverlayInset;
  const float inner_top = viewport[1] + kOverlayInset;
  const float inner_right = viewport[2] - kOverlayInset;
  const float inner_bottom = viewport[3] - kOverlayInset;
  // At least 0, but a NaN width stays a NaN: the width bounds below read it as "no inner width".
  const auto at_least_zero = [](float v) { return std::isnan(v) ? v : std::fmax(v, 0.0f); };
  const float inner_width = at_least_zero(inner_right - inner_left);
  const float inner_height = std::fmax(inner_bottom - inner_top, 0.0f);
  const bool rtl = element.style.direction() == 1;
  const bool vertical_side = anchor.side == 0 || anchor.side == 1;

  float min_width = 0.0f;
  if (anchor.match_width && vertical_side) {
    min_width = std::isnan(inner_width) ? tx1 - tx0 : std::fmin(tx1 - tx0, inner_width);
  }
  const LayoutNode measured =
      layout_root(element, LayoutConstraint{min_width, kMeasureWidth, 0.0f, inner_height}, 0.0f, 0.0f);
  const float upper = std::isnan(inner_width) ? min_width : std::fmax(min_width, inner_width);
  const float width = std::clamp(measured.width(), min_width, upper);
  LayoutNode node = layout_root(element, LayoutConstraint{width, width, 0.0f, inner_height}, 0.0f, 0.0f);

  const auto room = [&](Side side) {
    switch (side) {
      case Side::Top: return std::fmax(ty0 - anchor.gap - inner_top, 0.0f);
      case Side::Bottom: return std::fmax(inner_bottom - ty1 - anchor.gap, 0.0f);
      case Side::Left: return std::fmax(tx0 - anchor.gap - inner_left, 0.0f);
      case Side::Right: return std::fmax(inner_right - tx1 - anchor.gap, 0.0f);
    }
    return 0.0f;
  };
  Side side = physical_side(anchor.side, rtl);
  const bool on_top_or_bottom = side == Side::Top || side == Side::Bottom;
  const float extent = on_top_or_bottom ? node.height() : node.width();
  if (extent > room(side) && room(opposite(side)) > room(side)) side = opposite(side);

  if (on_top_or_bottom && node.height() > room(side)) {
    node = layout_root(element, LayoutConstraint{width, width, 0.0f, room(side)}, 0.0f, 0.0f);
    node.style.ensure_clip();
  }
  const float w = node.width();
  const float h = node.height();

  float x = 0.0f;
  float y = 0.0f;
  if (on_top_or_bottom) {
    y = side == Side::Top ? ty0 - anchor.gap - h : ty1 + anchor.gap;
    if (anchor.align == 1) {
      x = (tx0 + tx1 - w) * 0.5f;
    } else if (anchor.align == 2) {
      x = rtl ? tx0 : tx1 - w;
    } else {
      x = rtl ? tx1 - w : tx0;
    }
  } else {
    x = side == Side::Left ? tx0 - anchor.gap - w : tx1 + anchor.gap;
    if (anchor.align == 1) {
      y = (ty0 + ty1 - h) * 0.5f;
    } else if (anchor.align == 2) {
      y = ty1 - h;
    } else {
      y = ty0;
    }
  }
  // An overlay too large for the inner box starts at its edge instead of hanging off both sides.
  x = w >= inner_width ? inner_left : std::clamp(x, inner_left, std::fmax(inner_left, inner_right - w));
  if (!on_top_or_bottom) {
    y = h >= inner_height ? inner_top : std::clamp(y, inner_top, std::fmax(inner_top, inner_bottom - h));
  }
  node.offset_subtree(x - node.x0, y - node.y0);
  return node;
}

LayoutNode place_pinned(const Element& element, const EdgePin& pin, const ViewportRect& viewport) {
  const bool top = (pin.pin_top & 1) != 0;
  const bool left = (pin.pin_left & 1) != 0;
  const bool right = (pin.pin_right & 1) != 0;
  // Codes 0 and 1 carry the bottom flag in their lowest bit; 6 never pins the bottom.
  const bool bottom = pin.code != 6 && (pin.code & 1) != 0;
  const float inset = std::fmax(static_cast<float>(pin.inset), 0.0f);
  const float left_inset = left ? inset : 0.0f;
  const float right_inset = right ? inset : 0.0f;
  const float top_inset = top ? inset : 0.0f;
  const float bottom_inset = bottom ? inset : 0.0f;

  const float x0 = viewport[0] + left_inset;
  const float x1 = x0 + std::fmax(viewport[2] - viewport[0] - left_inset - right_inset, 0.0f);
  const float y0 = viewport[1] + top_inset;
  const float y1 = y0 + std::fmax(viewport[3] - viewport[1] - top_inset - bottom_inset, 0.0f);
  LayoutNode node = layout_root(
      element, LayoutConstraint{left && right ? x1 - x0 : 0.0f, x1 - x0, top && bottom ? y1 - y0 : 0.0f, y1 - y0}, 0.0f,
      0.0f);
  const float x = left ? x0 : right ? x1 - node.width() : x0;
  const float y = top ? y0 : bottom ? y1 - node.height() : y0;
  node.offset_subtree(x - node.x0, y - node.y0);
  return node;
}

bool pins_to_edges(const EdgePin& pin) { return pin.code == 0 || pin.code == 1 || pin.code == 6; }

bool reaches(const LayoutDependencyGraph& graph, std::uint64_t from, std::uint64_t to, std::vector<std::uint64_t>& path,
             std::set<std::uint64_t>& seen) {
  path.push_back(from);
  if (from == to) return true;
  if (seen.insert(from).second) {
    if (const auto it = graph.dependents.find(from); it != graph.dependents.end()) {
      for (const std::uint64_t next : it->second) {
        if (reaches(graph, next, to, path, seen)) return true;
      }
    }
  }
  path.pop_back();
  return false;
}

}  // namespace

bool layout_keys_match(const SharedText& a, const SharedText& b) { return a == b || text_of(a) == text_of(b); }

LayoutNode layout_root(const Element& element, LayoutConstraint constraint, float x, float y) {
  LayoutCache cache;
  return layout_root_in(cache, element, constraint, x, y);
}

LayoutNode layout_root_in(LayoutCache& cache, const Element& element, LayoutConstraint constraint, float x, float y) {
  LayoutNode node = layout_root_without_covers_in(cache, element, constraint, x, y);
  place_cover_children(element, node, ViewportRect{x, y, x + constraint.max_width, y + constraint.max_height});
  return node;
}

LayoutNode layout_root_without_covers_in(LayoutCache& cache, const Element& element, LayoutConstraint constraint,
                                         float x, float y) {
  // The process's one default theme rather than a new one each pass: the nodes a pass keeps for the
  // next are keyed by the theme's identity, and a new default would never match them.
  const ThemeHandle theme = element.style.theme() ? element.style.theme() : theme::current_theme();
  // Nothing asks this cache for the root again: a pass reads its entries for the elements below it.
  return layout_dispatch_unstored(element, element.style, theme, cache, constraint, x, y);
}

void place_cover_children(const Element& element, LayoutNode& node, const ViewportRect& containing) {
  const BoxStyle& box = element.style.box_style();
  if (box.hidden) return;
  const ViewportRect inner = box.position ? ViewportRect{node.x0, node.y0, node.x1, node.y1} : containing;
  const float width = inner[2] - inner[0];
  const float height = inner[3] - inner[1];
  // The flow's own children first, while node.children holds only them: the covers pushed below
  // would move them in memory and could share a key with them.
  // Every child is asked for its key on the way: one with none is a cover, and with none of those
  // the list is not read again.
  bool cover_child = false;
  const auto key_noting_covers = [&](const Element& child) {
    const SharedText* key = flow_key(child);
    if (key == nullptr) cover_child = true;
    return key;
  };
  for_each_laid_match(std::span<const Element>(element.children), std::span<LayoutNode>(node.children),
                      key_noting_covers, [&](const Element& child, LayoutNode* match) {
                        if (match) place_cover_children(child, *match, inner);
                      });
  if (!cover_child) return;
  bool any_cover = false;
  for (const Element& child : element.children) {
    if (!is_cover(child)) continue;
    LayoutCache cache;
    LayoutNode cover = layout_dispatch(child, child.style, ThemeHandle{}, cache,
                                       LayoutConstraint{width, width, height, height}, inner[0], inner[1]);
    place_cover_children(child, cover, inner);
    node.children.push_back(std::move(cover));
    any_cover = true;
  }
  if (!any_cover || node.children.size() < 2) return;
  std::stable_sort(node.children.begin(), node.children.end(), [&](const LayoutNode& a, const LayoutNode& b) {
    if (a.style.z_index() != b.style.z_index()) return a.style.z_index() < b.style.z_index();
    return element_position_of(element, a) < element_position_of(element, b);
  });
}

LayoutNode layout_anchored(const Element& element, std::span<const LayoutNode> roots, const ViewportRect& viewport) {
  if (const auto& anchor = element.style.anchor_target()) return place_against_anchor(element, *anchor, roots, viewport);
  if (pins_to_edges(element.style.anchor())) return place_pinned(element, element.style.anchor(), viewport);
  const float width = std::fmax(viewport[2] - viewport[0], 0.0f);
  const float height = std::fmax(viewport[3] - viewport[1], 0.0f);
  return layout_root(element, LayoutConstraint{0.0f, width, 0.0f, height}, 0.0f, 0.0f);
}

SurfaceLayout layout_surface_roots(const Element& root, LayoutConstraint constraint, const ViewportRect& viewport,
                                   float x, float y) {
  const std::vector<ProjectedNode> projected = project_element_tree(root, 1, 1);
  x = std::fmax(x, 0.0f);
  y = std::fmax(y, 0.0f);
  std::vector<LayoutNode> laid;
  laid.reserve(projected.size());
  for (const ProjectedNode& node : projected) {
    const Element element = node.to_element();
    laid.push_back(element.style.is_anchored() ? layout_anchored(element, laid, viewport)
                                               : layout_root(element, constraint, x, y));
  }
  std::vector<LayoutSnapshot> snapshots;
  snapshots.reserve(laid.size());
  for (std::size_t i = 0; i < laid.size(); ++i) {
    snapshots.push_back(LayoutSnapshot{std::move(laid[i]), projected[i].anchor_key});
  }
  return SurfaceLayout{LaidRoots(attach_anchored_nodes(std::move(snapshots))), std::nullopt};
}

LaidRoots::LaidRoots(std::vector<LayoutNode> roots)
    : roots_(std::make_shared<std::vector<LayoutNode>>(std::move(roots))) {}

const std::vector<LayoutNode>& LaidRoots::nodes() const {
  static const std::vector<LayoutNode> kNone;
  return roots_ ? *roots_ : kNone;
}

LaidRoots LaidRoots::sharing_store(std::shared_ptr<std::vector<LayoutNode>> store) {
  LaidRoots laid;
  // A count of its own, which the descriptors sharing the list do not raise: `use_count` then
  // tells the holders of these roots alone.
  std::vector<LayoutNode>* roots = store.get();
  laid.roots_ = std::shared_ptr<std::vector<LayoutNode>>(roots, [keep = std::move(store)](std::vector<LayoutNode>*) {});
  laid.shares_store_ = true;
  return laid;
}

std::vector<LayoutNode>* LaidRoots::held_alone() {
  // Roots the descriptors share are written through them, never over by the state.
  return roots_ && !shares_store_ && roots_.use_count() == 1 ? roots_.get() : nullptr;
}

std::vector<LayoutNode> take_laid_roots(SurfaceLayoutState& state, SurfaceLayout& layout) {
  // Roots that are the descriptors' stored nodes are copied for a taker whoever holds them; the
  // state keeps them, for its next build to see whether another holder still has them and give its
  // descriptors copies before it writes.
  if (state.laid.shares_nodes_with(layout.roots) && !state.laid.shares_store()) state.laid = LaidRoots();
  return std::move(layout.roots).take();
}

std::vector<LayoutNode> LaidRoots::take() && {
  if (!roots_) return {};
  std::shared_ptr<std::vector<LayoutNode>> held = std::move(roots_);
  if (held.use_count() == 1 && !shares_store_) return std::move(*held);
  std::vector<LayoutNode> copy;
  copy.reserve(held->size());
  for (const LayoutNode& root : *held) copy.push_back(root.clone());
  return copy;
}

std::expected<void, std::string> add_dependency_edge(LayoutDependencyGraph& graph, std::uint64_t parent,
                                                     std::uint64_t child) {
  if (const auto it = graph.dependents.find(parent); it != graph.dependents.end() && it->second.contains(child)) {
    return {};
  }
  if (parent == child) return std::unexpected(fmt::format("layout dependency cycle: {} -> {}", parent, child));
  // Only a parent that something points into can be reached from the child; the build adds each
  // parent's edges before anything points into it, so it never pays for the search.
  const auto into_parent = graph.dependencies.find(parent);
  const bool reachable = into_parent != graph.dependencies.end() && !into_parent->second.empty();
  if (reachable) {
    std::vector<std::uint64_t> path{parent};
    std::set<std::uint64_t> seen;
    if (reaches(graph, child, parent, path, seen)) {
      std::string text = "layout dependency cycle: ";
      for (std::size_t i = 0; i < path.size(); ++i) {
        if (i != 0) text += " -> ";
        text += std::to_string(path[i]);
      }
      return std::unexpected(std::move(text));
    }
  }
  graph.dependents[parent].insert(child);
  graph.dependencies[child].insert(parent);
  return {};
}

namespace {

// Numbers the subtree from `next_id` with every id new to the graph and below the saturation
// point: each edge then joins two ids neither map holds, and nothing points into a parent before
// its own parent's edge, so `add_dependency_edge` would take every edge. The ids come in
// increasing order, so each entry goes in at the end of its map (or set) without a search.
void number_fresh_subtree(LayoutDependencyGraph& graph, std::uint64_t& next_id, const NodeDescriptor& descriptor,
                          std::uint64_t parent) {
  const std::uint64_t id = next_id++;
  if (parent != 0) graph.dependencies.append(id, DependencyIds(parent));
  if (descriptor.children.empty()) return;
  // Found again by its place: entries appended below it may move the list.
  const std::size_t at = graph.dependents.size();
  graph.dependents.append(id, DependencyIds{}).reserve(descriptor.children.size());
  for (const NodeDescriptor& child : descriptor.children) {
    (graph.dependents.begin() + static_cast<std::ptrdiff_t>(at))->second.insert(next_id);
    number_fresh_subtree(graph, next_id, child, id);
  }
}

// Whether every id the subtree of `count` nodes would take is above each id either map holds and
// below the saturation point.
bool takes_fresh_ids(const LayoutDependencyGraph& graph, std::uint64_t next_id, std::uint32_t count) {
  if (next_id == 0) return false;
  if (!graph.dependents.empty() && graph.dependents.rbegin()->first >= next_id) return false;
  if (!graph.dependencies.empty() && graph.dependencies.rbegin()->first >= next_id) return false;
  // A count held at its saturation point says only that the subtree is at least that large.
  return count != std::numeric_limits<std::uint32_t>::max() && count < std::numeric_limits<std::uint64_t>::max() - next_id;
}

std::uint64_t add_dependency_edges_one_by_one(LayoutDependencyGraph& graph, std::uint64_t& next_id,
                                              const NodeDescriptor& descriptor) {
  const std::uint64_t id = next_id;
  if (next_id != std::numeric_limits<std::uint64_t>::max()) ++next_id;
  for (const NodeDescriptor& child : descriptor.children) {
    const std::uint64_t child_id = add_dependency_edges_one_by_one(graph, next_id, child);
    // A refusal can only come from saturated ids; the tree's own edges never form a cycle.
    (void)add_dependency_edge(graph, id, child_id);
  }
  return id;
}

}  // namespace

std::uint64_t add_dependency_edges(LayoutDependencyGraph& graph, std::uint64_t& next_id,
                                   const NodeDescriptor& descriptor) {
  return add_dependency_edges(graph, next_id, descriptor, count_descriptor_nodes(descriptor));
}

std::uint64_t add_dependency_edges(LayoutDependencyGraph& graph, std::uint64_t& next_id,
                                   const NodeDescriptor& descriptor, std::uint32_t nodes) {
  const std::uint64_t id = next_id;
  if (nodes != 0 && takes_fresh_ids(graph, next_id, nodes)) {
    // Every node but the subtree's root takes one entry of `dependencies`.
    graph.dependencies.reserve(graph.dependencies.size() + nodes - 1);
    number_fresh_subtree(graph, next_id, descriptor, 0);
    return id;
  }
  return add_dependency_edges_one_by_one(graph, next_id, descriptor);
}

}  // namespace vesk_ui
