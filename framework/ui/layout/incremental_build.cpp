#include "framework/ui/layout/incremental_build.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

#include "framework/ui/layout/descriptor_map.h"
#include "framework/ui/layout/geometry_projection.h"
#include "framework/ui/layout/laid_match.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_leaf.h"
#include "framework/ui/layout/layout_text.h"
#include "framework/ui/layout/leaf_measures.h"
#include "framework/ui/layout/layout_utilities.h"
#include "framework/ui/layout/node_measures.h"
#include "framework/ui/layout/restyle.h"
#include "framework/ui/layout/retained_pass.h"
#include "framework/ui/layout/surface_layout.h"

namespace vesk_ui {
namespace {

constexpr std::uint64_t kPassLimit = std::numeric_limits<std::uint64_t>::max();

// Differs when any value differs by bits or is a NaN: a remembered NaN always relays.
bool input_differs(const LayoutConstraint& remembered, const LayoutConstraint& given) {
  return !(remembered.min_width == given.min_width && remembered.max_width == given.max_width &&
           remembered.min_height == given.min_height && remembered.max_height == given.max_height);
}

// What a restyled node's content is laid out under: its remembered constraint without its
// margins, narrowed by its style, as the driver's prologue does.
LayoutConstraint restyle_content_constraint(const LayoutNode& node) {
  const Edges& m = node.style.margin();
  LayoutConstraint c = node.constraint;
  c.max_width = std::fmax(c.max_width - (m[0] + m[2]), 0.0f);
  c.max_height = std::fmax(c.max_height - (m[1] + m[3]), 0.0f);
  c.min_width = std::fmin(c.min_width, c.max_width);
  c.min_height = std::fmin(c.min_height, c.max_height);
  return constrain_by_style(node.style, c);
}

void reflow_text(LayoutNode& node, std::string_view text, std::uint32_t max_lines, float default_size) {
  const LayoutConstraint c = restyle_content_constraint(node);
  LayoutCache cache;
  TextBlockLines block = text_block_lines(cache, node.style, text, max_lines, default_size, c, node.style.padding());
  node.lines = std::move(block.lines);
  node.y1 = node.y0 + block.height;
}

// The node's looks and content brought up to date without laying it out again.
void restyle_node(LayoutNode& node, const Element& element) {
  resolve_style(node, element.style);
  node.kind = element.kind;
  std::visit(
      [&](const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        using K = ElementKind;
        if constexpr (std::is_same_v<T, K::Text>) {
          reflow_text(node, payload.value, payload.max_lines, kTextDefaultSize);
        } else if constexpr (std::is_same_v<T, K::Heading>) {
          reflow_text(node, payload.value, payload.max_lines, kHeadingDefaultSize);
        } else if constexpr (std::is_same_v<T, K::Button> || std::is_same_v<T, K::Link>) {
          node.lines = {payload.label};
        } else if constexpr (std::is_same_v<T, K::IconButton>) {
          node.lines = {payload.icon + ":" + payload.label};
        } else if constexpr (std::is_same_v<T, K::Leaf>) {
          if (payload.widget) node.lines = custom_widget_display_lines(*payload.widget, node.style);
        }
      },
      element.kind.value);
}

void mark_unchanged(NodeDescriptor& descriptor) {
  descriptor.change = NodeChange::Unchanged;
  descriptor.retained.reset();
  for (NodeDescriptor& child : descriptor.children) mark_unchanged(child);
}

void set_root_changes(std::vector<NodeDescriptor>& roots, NodeChange change) {
  for (NodeDescriptor& root : roots) root.change = change;
}

const SharedText* descriptor_key(const NodeDescriptor& descriptor) { return &descriptor.element.name; }

// Every descriptor path of the subtree with the element that stands for it in `element` (which
// `to_element` made, child for child). A path met twice is poisoned: it names no one element.
void record_paths(const NodeDescriptor& descriptor, const Element& element,
                  std::unordered_map<std::string, RetainedElement>& out) {
  const auto [entry, inserted] = out.try_emplace(descriptor.path, RetainedElement{&element, element.style});
  if (!inserted) entry->second.element = nullptr;
  const std::size_t count = std::min(descriptor.children.size(), element.children.size());
  for (std::size_t i = 0; i < count; ++i) record_paths(descriptor.children[i], element.children[i], out);
}

// Pairs each element whose whole subtree is unchanged since `previous` with the element that
// stood for its path there; returns whether the subtree is unchanged.
bool carry_unchanged(const NodeDescriptor& descriptor, const Element& element, const RetainedPass& previous,
                     std::unordered_map<const Element*, RetainedElement>& out) {
  bool unchanged = descriptor.change == NodeChange::Unchanged && descriptor.children.size() == element.children.size();
  const std::size_t count = std::min(descriptor.children.size(), element.children.size());
  for (std::size_t i = 0; i < count; ++i) {
    unchanged = carry_unchanged(descriptor.children[i], element.children[i], previous, out) && unchanged;
  }
  if (!unchanged) return false;
  if (const auto found = previous.by_path.find(descriptor.path); found != previous.by_path.end() && found->second.element) {
    out.emplace(&element, found->second);
  }
  return true;
}

// Lays the subtree out again. Parts unchanged since the subtree's last pass, met under the same
// constraint, are served from that pass; this pass is kept for the next.
LayoutNode relayout_subtree(NodeDescriptor& descriptor, const Element& element, LayoutConstraint constraint) {
  auto pass = std::make_shared<RetainedPass>();
  if (descriptor.retained) {
    pass->cache.previous = descriptor.retained.get();
    carry_unchanged(descriptor, element, *descriptor.retained, pass->cache.carried);
  }
  LayoutNode node = layout_root_in(pass->cache, element, constraint, descriptor.origin_x, descriptor.origin_y);
  pass->cache.previous = nullptr;
  pass->cache.carried.clear();
  record_paths(descriptor, element, pass->by_path);
  descriptor.retained = std::move(pass);
  return node;
}

}  // namespace

void store_layout(NodeDescriptor& descriptor, const LayoutNode& node) {
  descriptor.retained.reset();
  descriptor.constraint = node.constraint;
  descriptor.origin_x = node.origin_x;
  descriptor.origin_y = node.origin_y;
  descriptor.cached_node = node.clone();
  descriptor.change = NodeChange::Unchanged;
  for_each_laid_match(std::span<NodeDescriptor>(descriptor.children), std::span<const LayoutNode>(node.children),
                      descriptor_key, [](NodeDescriptor& child, const LayoutNode* match) {
                        if (match) {
                          store_layout(child, *match);
                        } else {
                          mark_unchanged(child);
                        }
                      });
}

bool update_descriptor_tree(NodeDescriptor& descriptor, LayoutPassStats& stats) {
  switch (descriptor.change) {
    case NodeChange::Unchanged: {
      stats.reused = saturating_add(stats.reused, 1);
      bool touched = false;
      for (NodeDescriptor& child : descriptor.children) touched = update_descriptor_tree(child, stats) || touched;
      // A part laid out or restyled on its own leaves the last pass from here out of date.
      if (touched) descriptor.retained.reset();
      return touched;
    }
    case NodeChange::Restyle: {
      if (descriptor.cached_node) restyle_node(*descriptor.cached_node, descriptor.element);
      descriptor.change = NodeChange::Unchanged;
      descriptor.retained.reset();
      stats.restyled = saturating_add(stats.restyled, 1);
      stats.reused = saturating_add(stats.reused, 1);
      for (NodeDescriptor& child : descriptor.children) update_descriptor_tree(child, stats);
      return true;
    }
    case NodeChange::Relayout: {
      const Element element = descriptor.to_element();
      const LayoutConstraint constraint = descriptor.constraint.value_or(LayoutConstraint{0.0f, 0.0f, 0.0f, 0.0f});
      const LayoutNode node = relayout_subtree(descriptor, element, constraint);
      std::shared_ptr<const RetainedPass> kept = std::move(descriptor.retained);
      store_layout(descriptor, node);
      descriptor.retained = std::move(kept);
      stats.relaid = saturating_add(stats.relaid, count_descriptor_nodes(descriptor));
      return true;
    }
  }
  return false;
}

void sync_cached_children(NodeDescriptor& descriptor) {
  for (NodeDescriptor& child : descriptor.children) sync_cached_children(child);
  if (!descriptor.cached_node || descriptor.children.empty()) return;
  LayoutNode& node = *descriptor.cached_node;
  if (node.children.size() != descriptor.children.size()) return;
  for_each_laid_match(std::span<NodeDescriptor>(descriptor.children), std::span<LayoutNode>(node.children),
                      descriptor_key, [](const NodeDescriptor& child, LayoutNode* match) {
                        if (match && child.cached_node) *match = child.cached_node->clone();
                      });
}

namespace {

// The sync of the rule, run only down the paths where something was restyled or laid
// out: elsewhere the parent's cached children already are copies of the children's nodes.
void sync_touched(NodeDescriptor& descriptor, bool touched) {
  if (touched) sync_cached_children(descriptor);
}

}  // namespace

SurfaceLayout build_surface_layout(SurfaceLayoutState& state, Element root, LayoutConstraint constraint,
                                   std::uint64_t generation) {
  state.generation = generation;
  const std::vector<ProjectedNode> projected = project_element_tree(root, state.scope.first, state.scope.second);

  NodeDescriptorMap previous;
  index_descriptors(std::move(state.descriptors), previous);
  state.descriptors.clear();

  std::vector<NodeDescriptor> roots;
  roots.reserve(projected.size());
  for (const ProjectedNode& node : projected) {
    std::optional<NodeDescriptor> carried;
    if (auto found = previous.find(descriptor_map_key(node.scope, node.path)); found != previous.end()) {
      carried = std::move(found->second);
      previous.erase(found);
    }
    NodeDescriptor descriptor = NodeDescriptor::build(std::move(carried), node);
    if (!descriptor.constraint || descriptor.origin_x != 0.0f || descriptor.origin_y != 0.0f ||
        input_differs(*descriptor.constraint, constraint)) {
      descriptor.change = NodeChange::Relayout;
      descriptor.constraint = constraint;
      descriptor.origin_x = 0.0f;
      descriptor.origin_y = 0.0f;
    }
    roots.push_back(std::move(descriptor));
  }
  if (state.force_relayout) {
    state.force_relayout = false;
    set_root_changes(roots, NodeChange::Relayout);
  }

  LayoutPassStats stats;
  stats.generation = generation;
  stats.pass = state.pass == kPassLimit ? kPassLimit : state.pass + 1;
  for (const NodeDescriptor& descriptor : roots) {
    stats.nodes = saturating_add(stats.nodes, count_descriptor_nodes(descriptor));
    stats.dirty = count_relayout_nodes(stats.dirty, descriptor);
  }

  const ViewportRect viewport{0.0f, 0.0f, constraint.max_width, constraint.max_height};
  // Overlays are placed against the roots laid out before them: copies of those are needed only
  // when an anchored root is still to come.
  std::size_t anchored_left = 0;
  for (const NodeDescriptor& descriptor : roots) anchored_left += descriptor.element.style.is_anchored() ? 1 : 0;
  std::vector<LayoutNode> laid;
  laid.reserve(anchored_left == 0 ? 0 : roots.size());
  for (NodeDescriptor& descriptor : roots) {
    if (descriptor.element.style.is_anchored()) {
      --anchored_left;
      const Element element = descriptor.to_element();
      const LayoutNode node = layout_anchored(element, laid, viewport);
      store_layout(descriptor, node);
      stats.relaid = saturating_add(stats.relaid, count_descriptor_nodes(descriptor));
    } else {
      // A root laid out as a whole has just stored every node from that one layout: its cached
      // children already are copies of its children's nodes.
      const bool laid_whole = descriptor.change == NodeChange::Relayout;
      const bool touched = update_descriptor_tree(descriptor, stats);
      sync_touched(descriptor, touched && !laid_whole);
    }
    if (anchored_left > 0 && descriptor.cached_node) laid.push_back(descriptor.cached_node->clone());
  }
  stats.full_relayout = stats.relaid == stats.nodes && stats.nodes != 0;

  state.graph = LayoutDependencyGraph{};
  state.further.clear();
  state.further_count = 0;
  state.next_id = 1;
  for (const NodeDescriptor& descriptor : roots) add_dependency_edges(state.graph, state.next_id, descriptor);

  state.pass = stats.pass;
  state.stats = stats;
  state.descriptors = std::move(roots);
  state.anchor_keys.clear();
  state.anchor_keys.reserve(projected.size());
  for (const ProjectedNode& node : projected) state.anchor_keys.push_back(node.anchor_key);

  // Only descriptors with a stored node give a snapshot: an empty entry would end the attachment
  // and cut off every later root.
  std::vector<LayoutSnapshot> snapshots;
  const std::size_t count = std::min(state.anchor_keys.size(), state.descriptors.size());
  snapshots.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (auto snapshot = descriptor_layout_snapshot(state.descriptors[i], state.anchor_keys[i])) {
      snapshots.push_back(std::move(*snapshot));
    }
  }
  return SurfaceLayout{attach_anchored_nodes(std::move(snapshots)), stats};
}

}  // namespace vesk_ui
