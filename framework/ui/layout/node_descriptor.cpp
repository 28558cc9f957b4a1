#include "framework/ui/layout/node_descriptor.h"

#include <algorithm>
#include <limits>
#include <map>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "framework/base/prefetch.h"
#include "framework/ui/element/geometry.h"
#include "framework/ui/layout/node_signature.h"

namespace vesk_ui {
namespace {


NodeChange raised(NodeChange running, NodeChange by) { return std::max(running, by); }

// Whether the descriptor's own element is a Cover or a child's subtree may hold one. Asked of each
// descriptor as it is built, while its element's style was just read for its signatures, rather
// than of every element a tree hash meets: most frames build few descriptors and hash every element.
bool holds_cover_below(const NodeDescriptor& descriptor) {
  if (lays_out_as_cover(descriptor.element)) return true;
  return std::any_of(descriptor.children.begin(), descriptor.children.end(),
                     [](const NodeDescriptor& child) { return child.may_hold_cover; });
}

using ChildKey = std::pair<ScopeNumbers, std::string>;

// A projected node's element is already a childless copy with no one-shot part, which is all the
// conversion for layout would make of it: a node the build owns gives its element up instead.
Element element_of(const ProjectedNode& node) { return projected_element(node); }
Element&& element_of(ProjectedNode& node) { return std::move(node.element_mut()); }

// The room of a child list of projected nodes that a build no longer reads, for the next node it
// expands to project its children into.
using SpareChildren = std::vector<ProjectedNode>;

template <class Node>
NodeDescriptor build_descriptor(std::optional<NodeDescriptor> previous, Node& node, SpareChildren& spare);

// A node the build owns is read for nothing below it once its children are described: their list
// is emptied and its room kept for the next node expanded, instead of the whole projected tree
// being held until the build ends, or a list freed and another taken for every node.
template <class Node>
void release_children(Node& node, SpareChildren& spare) {
  if constexpr (!std::is_const_v<Node>) {
    node.children.clear();
    if (node.children.capacity() > spare.capacity()) std::swap(node.children, spare);
  }
}

template <class Node>
void expand(Node& node, SpareChildren& spare) {
  if constexpr (!std::is_const_v<Node>) expand_projected(node, spare);
}

// Each node's child count, in pre-order, appended as a fresh subtree is built (or nothing).
using ShapeOut = std::vector<std::uint32_t>*;

template <class Node>
void build_fresh_into(std::vector<NodeDescriptor>& out, Node& node, SpareChildren& spare, ShapeOut shape);

// The signatures a descriptor keeps of its node.
struct NodeSignatures {
  StyleSignatureParts parts;
  std::uint64_t layout_hash = 0;
  std::uint64_t style_hash = 0;
};

// The signatures of a node met for the first time, whose element is `element` wherever it is held
// now (in the node, or already in its descriptor); counted as one descriptor built.
NodeSignatures fresh_signatures(const Element& element, std::span<const ProjectedNode> children) {
  ++descriptor_build_counts().built;
  const StyleSignatureParts parts = style_signature_parts(element);
  return {parts, layout_signature_value(element, children, parts), style_signature_value(element, parts)};
}

// The descriptor of a node met for the first time, written into one made with the node's element.
// Its children are built in their places: a descriptor holds a whole element, which a move would
// carry over.
template <class Node>
void fill_fresh(NodeDescriptor& descriptor, Node& node, const NodeSignatures& signatures, SpareChildren& spare,
                ShapeOut shape) {
  descriptor.hashed_style = NodeDescriptor::HashedStyle{descriptor.element.style, signatures.parts};
  // Assigned straight from the node's path, moved when the build owns the node.
  if constexpr (std::is_const_v<Node>) {
    descriptor.path = node.path;
  } else {
    descriptor.path = std::move(node.path);
  }
  // A leaf, most nodes of a tree, takes no room for children.
  if (!node.children.empty()) descriptor.children.reserve(node.children.size());
  if (shape != nullptr) shape->push_back(static_cast<std::uint32_t>(node.children.size()));
  for (auto& child : node.children) build_fresh_into(descriptor.children, child, spare, shape);
  release_children(node, spare);
  descriptor.may_hold_cover = holds_cover_below(descriptor);
  // Only an element taken over from the projection is its source's own fields; a copy is converted.
  if constexpr (!std::is_const_v<Node>) {
    descriptor.source_as_is =
        node.source_as_is && std::all_of(descriptor.children.begin(), descriptor.children.end(),
                                         [](const NodeDescriptor& child) { return child.source_as_is; });
  }
  descriptor.scope = node.scope;
  descriptor.source = node.source;
  descriptor.layout_hash = signatures.layout_hash;
  descriptor.style_hash = signatures.style_hash;
  descriptor.change = NodeChange::Relayout;
  descriptor.same_shape = false;
  descriptor.children_paths_unique = false;
}

// `build_descriptor` with no previous descriptor, appended to `out` (which has room for it).
// A pending node's element copy is made for the descriptor, not written over the node's first and
// then moved on.
template <class Node>
void build_fresh_into(std::vector<NodeDescriptor>& out, Node& node, SpareChildren& spare, ShapeOut shape) {
  NodeDescriptor& descriptor = [&]() -> NodeDescriptor& {
    if constexpr (!std::is_const_v<Node>) {
      if (node.pending) return out.emplace_back(expand_projected_element(node, spare));
    }
    return out.emplace_back(element_of(node));
  }();
  fill_fresh(descriptor, node, fresh_signatures(descriptor.element, node.children), spare, shape);
}

bool same_extent(const OptionalFloat& a, const OptionalFloat& b) { return a == b; }

// How far ahead of a walk over a list of descriptors their leading lines are asked for.
constexpr std::size_t kLookAhead = 8;

// The lines holding the members before the cached node (the identity, the source, the counts and
// marks), which the walks over many descriptors read.
void prefetch_leading_lines(const NodeDescriptor& descriptor) {
  const char* const first = reinterpret_cast<const char*>(&descriptor);
  vesk::prefetch_lines(first, static_cast<std::size_t>(reinterpret_cast<const char*>(&descriptor.cached_node) - first));
}

// Whether the previous children and the projected ones have the same identities in the same
// order, none of them repeated (a repeated identity matches only once by key). `previous_unique`
// says the previous paths are known to have no repeats.
bool same_identities_in_place(const std::vector<NodeDescriptor>& previous, const std::vector<ProjectedNode>& now,
                              bool previous_unique) {
  if (previous.empty() || previous.size() != now.size()) return false;
  for (std::size_t i = 0; i < now.size(); ++i) {
    // Each previous descriptor is first touched here since the last build, and they lie far apart:
    // their leading lines, which the build's loop over the children reads next, are asked for ahead.
    if (i + kLookAhead < now.size()) prefetch_leading_lines(previous[i + kLookAhead]);
    if (previous[i].scope != now[i].scope || previous[i].path != now[i].path) return false;
  }
  if (previous_unique) return true;
  // A short list is searched pair by pair, with no set to allocate.
  constexpr std::size_t kPairwiseLimit = 16;
  if (now.size() <= kPairwiseLimit) {
    for (std::size_t i = 1; i < now.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (now[i].path == now[j].path) return false;
      }
    }
    return true;
  }
  std::unordered_set<std::string_view> seen;
  seen.reserve(now.size());
  for (const ProjectedNode& child : now) {
    if (!seen.insert(child.path).second) {
      // The same path twice may still differ by scope: leave such lists to the keyed match.
      return false;
    }
  }
  return true;
}

// A pending node's descriptor subtree, found under the node's identity (its scope and path), is the
// last build's when it was built from an equal source: the full build would find every node in it
// unchanged.
bool stands_for_whole(NodeDescriptor& previous, const ProjectedNode& node) {
  if (!node.source || !previous.source || *previous.source != *node.source) return false;
  std::uint32_t nodes = 0;
  return settled_unchanged(previous, nodes);
}

template <class Node>
NodeDescriptor build_descriptor(std::optional<NodeDescriptor> previous, Node& node, SpareChildren& spare) {
  expand(node, spare);
  ++descriptor_build_counts().built;
  const bool reusable = previous && previous->scope == node.scope && previous->path == node.path;
  // A rebuilt tree that copied its elements shares their style lists: their parts are known.
  const StyleSignatureParts parts = reusable && previous->hashed_style &&
                                            previous->hashed_style->style.shares_list_with(node.element_or_box().style)
                                        ? previous->hashed_style->parts
                                        : style_signature_parts(node.element_or_box());
  const std::uint64_t layout_hash = layout_signature_value(node, parts);
  const std::uint64_t style_hash = style_signature_value(node, parts);
  if (!reusable) {
    previous.reset();
    NodeDescriptor descriptor(element_of(node));
    fill_fresh(descriptor, node, NodeSignatures{parts, layout_hash, style_hash}, spare, nullptr);
    return descriptor;
  }

  NodeDescriptor descriptor = std::move(*previous);
  descriptor.settled_nodes = 0;
  descriptor.source_as_is = false;
  NodeChange change = NodeChange::Unchanged;
  if (layout_hash != descriptor.layout_hash) {
    change = NodeChange::Relayout;
  } else if (style_hash != descriptor.style_hash) {
    change = NodeChange::Restyle;
  }
  descriptor.layout_hash = layout_hash;
  descriptor.style_hash = style_hash;
  Element element = element_of(node);
  descriptor.hashed_style = NodeDescriptor::HashedStyle{element.style, parts};
  // Properties outside both signatures (opacity, a progress basis, a transform ...) would keep the
  // old style in the cached node and never show, so changing any of them lays the node out again.
  if (change != NodeChange::Relayout && differs_outside_signatures(element.style, descriptor.element.style)) {
    change = NodeChange::Relayout;
  }
  descriptor.element = std::move(element);
  descriptor.source = node.source;
  const bool own_relayout = change == NodeChange::Relayout;

  // Children mostly come back in their places: when every one does, under identities that are
  // not repeated, each takes the previous descriptor at its index without building a map of them,
  // and the list is updated where it is: a child taken whole is not moved at all.
  std::vector<NodeDescriptor> children;
  std::map<ChildKey, NodeDescriptor> previous_children;
  const bool in_place = same_identities_in_place(descriptor.children, node.children, descriptor.children_paths_unique);
  // A subtree taken whole is the last build's: only the children built again can change the shape.
  bool same_shape = in_place || (descriptor.children.empty() && node.children.empty());
  if (in_place) {
    children = std::move(descriptor.children);
  } else {
    for (NodeDescriptor& child : descriptor.children) {
      ChildKey key{child.scope, child.path};
      previous_children.insert_or_assign(std::move(key), std::move(child));
    }
    children.reserve(node.children.size());
  }
  descriptor.children.clear();
  bool structure_changed = !in_place && previous_children.size() != node.children.size();

  for (std::size_t index = 0; index < node.children.size(); ++index) {
    auto& child = node.children[index];
    if constexpr (!std::is_const_v<Node>) {
      // A list in place has each child's identity at its index (`same_identities_in_place`).
      if (in_place && child.pending && stands_for_whole(children[index], child)) {
        ++descriptor_build_counts().taken_whole;
        continue;
      }
    }
    std::optional<NodeDescriptor> matched;
    if (in_place) {
      matched = std::move(children[index]);
    } else if (auto found = previous_children.find(ChildKey{child.scope, child.path}); found != previous_children.end()) {
      matched = std::move(found->second);
      previous_children.erase(found);
    }
    if constexpr (!std::is_const_v<Node>) {
      if (!in_place && child.pending && matched && stands_for_whole(*matched, child)) {
        ++descriptor_build_counts().taken_whole;
        children.push_back(std::move(*matched));
        continue;
      }
      expand_projected(child, spare);
    }
    bool resized = false;
    if (!matched) {
      structure_changed = true;
    } else {
      if (matched->element.name_text() != child.element_or_box().name_text()) structure_changed = true;
      const Style& before = matched->element.style;
      const Style& now = child.element_or_box().style;
      resized = !same_extent(before.width(), now.width()) || !same_extent(before.height(), now.height());
    }
    NodeDescriptor built = build_descriptor(std::move(matched), child, spare);
    same_shape = same_shape && built.same_shape;
    if (built.change == NodeChange::Restyle) {
      change = raised(change, NodeChange::Restyle);
    } else if (built.change == NodeChange::Relayout) {
      // A fixed-size child is laid out again at its remembered origin and constraint without its
      // parent, which holds only while its size stays: a new width or height moves its siblings.
      if (!has_fixed_size(built.element.style) || resized) change = NodeChange::Relayout;
    }
    if (in_place) {
      children[index] = std::move(built);
    } else {
      children.push_back(std::move(built));
    }
  }
  release_children(node, spare);
  if (structure_changed || !previous_children.empty()) change = NodeChange::Relayout;
  descriptor.changed_itself = own_relayout || structure_changed || !previous_children.empty();

  descriptor.children = std::move(children);
  descriptor.may_hold_cover = holds_cover_below(descriptor);
  descriptor.change = change;
  descriptor.same_shape = same_shape;
  descriptor.children_paths_unique = in_place;
  return descriptor;
}

}  // namespace

NodeDescriptor NodeDescriptor::build(std::optional<NodeDescriptor> previous, const ProjectedNode& node) {
  SpareChildren unused;
  return build_descriptor(std::move(previous), node, unused);
}

NodeDescriptor NodeDescriptor::build(std::optional<NodeDescriptor> previous, ProjectedNode&& node) {
  SpareChildren spare = take_projected_room();
  NodeDescriptor built = build_descriptor(std::move(previous), node, spare);
  keep_projected_room(spare);
  return built;
}

NodeDescriptor NodeDescriptor::build_fresh(ProjectedNode&& node, std::vector<std::uint32_t>& shape) {
  SpareChildren spare = take_projected_room();
  std::vector<NodeDescriptor> built;
  built.reserve(1);
  build_fresh_into(built, node, spare, &shape);
  keep_projected_room(spare);
  return std::move(built.front());
}

Element NodeDescriptor::to_element() const {
  // The element was converted when it was projected: copied as it is, rather than converted again
  // and moved out of the conversion's result, unless it holds something to convert.
  Element converted = element.children.empty() && is_plain_geometry(element) ? element.clone_without_children()
                                                                             : descriptor_from_element(element);
  converted.children.clear();
  converted.children.reserve(children.size());
  for (const NodeDescriptor& child : children) converted.children.push_back(child.to_element());
  return converted;
}

void extend_child_descriptors(std::vector<NodeDescriptor>& out, std::span<const ProjectedNode> nodes) {
  out.reserve(out.size() + nodes.size());
  for (const ProjectedNode& node : nodes) out.push_back(NodeDescriptor::build(std::nullopt, node));
}

std::optional<LayoutSnapshot> descriptor_layout_snapshot(const NodeDescriptor& descriptor, const SharedText& key) {
  if (!descriptor.cached_node) return std::nullopt;
  return LayoutSnapshot{descriptor.cached_node->clone(), key};
}

const NodeDescriptor* NodeDescriptor::find_by_key(const NodeDescriptor& descriptor, std::string_view key) {
  if (descriptor.element.name_text() == key) return &descriptor;
  for (const NodeDescriptor& child : descriptor.children) {
    if (const NodeDescriptor* found = find_by_key(child, key)) return found;
  }
  return nullptr;
}

bool settled_unchanged(NodeDescriptor& descriptor, std::uint32_t& nodes) {
  if (descriptor.settled_nodes != 0) {
    nodes = saturating_add(nodes, descriptor.settled_nodes);
    return true;
  }
  if (descriptor.change != NodeChange::Unchanged) return false;
  // Written only when it differs: a settled tree is walked every frame, and left clean in the cache.
  if (descriptor.changed_itself) descriptor.changed_itself = false;
  std::uint32_t subtree = 1;
  for (NodeDescriptor& child : descriptor.children) {
    if (!settled_unchanged(child, subtree)) return false;
  }
  descriptor.settled_nodes = subtree;
  nodes = saturating_add(nodes, subtree);
  return true;
}

DescriptorBuildCounts& descriptor_build_counts() {
  thread_local DescriptorBuildCounts counts;
  return counts;
}

std::uint32_t count_descriptor_nodes(const NodeDescriptor& descriptor) {
  if (descriptor.settled_nodes != 0) return descriptor.settled_nodes;
  std::uint32_t total = 1;
  for (const NodeDescriptor& child : descriptor.children) total = saturating_add(total, count_descriptor_nodes(child));
  return total;
}

std::uint32_t count_nodes_and_dirty(const NodeDescriptor& descriptor, std::uint32_t& dirty) {
  if (descriptor.settled_nodes != 0) return descriptor.settled_nodes;
  if (descriptor.change == NodeChange::Relayout) dirty = saturating_add(dirty, 1);
  std::uint32_t total = 1;
  for (const NodeDescriptor& child : descriptor.children) {
    total = saturating_add(total, count_nodes_and_dirty(child, dirty));
  }
  return total;
}

std::uint32_t count_relayout_nodes(std::uint32_t total, const NodeDescriptor& descriptor) {
  count_nodes_and_dirty(descriptor, total);
  return total;
}

}  // namespace vesk_ui
