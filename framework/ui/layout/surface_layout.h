#pragma once
// Laying out a whole surface (a window's content, a popover, an offscreen view): the records the
// surface keeps between frames, the placement of roots, Cover children, anchored overlays and
// edge-pinned panels, and the stateless path used for one-off layouts. The per-frame incremental
// build is in incremental_build.h.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/dependency_graph.h"
#include "framework/ui/layout/element_tree_hash.h"
#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/layout/node_descriptor.h"

namespace vesk_ui {

// Left, top, right, bottom.
using ViewportRect = std::array<float, 4>;

struct LayoutPassStats {
  std::uint64_t generation = 0;
  std::uint64_t pass = 0;
  std::uint32_t nodes = 0;
  std::uint32_t relaid = 0;
  std::uint32_t reused = 0;  // unchanged or restyled
  std::uint32_t restyled = 0;
  std::uint32_t dirty = 0;   // `Relayout` when the build began
  bool full_relayout = false;
  bool operator==(const LayoutPassStats&) const = default;
};

// The laid-out roots of a build, shared with the layout state that made them: a build that finds
// nothing changed hands out the roots it handed out last instead of copying every node again.
// Read in place like a vector; a reader that changes nodes takes a vector of its own (`take`).
class LaidRoots {
 public:
  using const_iterator = std::vector<LayoutNode>::const_iterator;
  using const_reverse_iterator = std::vector<LayoutNode>::const_reverse_iterator;

  LaidRoots() = default;
  explicit LaidRoots(std::vector<LayoutNode> roots);
  // The roots in `store`, the list a descriptor's stored node sits in, handed out as they are
  // rather than copied: the descriptors keep sharing them, so the state must give its descriptors
  // copies of their own before it writes to them while another holder has them, and a taker gets a
  // copy. Holders are counted apart from the descriptors sharing the list.
  static LaidRoots sharing_store(std::shared_ptr<std::vector<LayoutNode>> store);

  const std::vector<LayoutNode>& nodes() const;
  // Implicit, so that the roots are read wherever a vector of them is.
  operator const std::vector<LayoutNode>&() const { return nodes(); }
  std::size_t size() const { return nodes().size(); }
  bool empty() const { return nodes().empty(); }
  const LayoutNode& operator[](std::size_t index) const { return nodes()[index]; }
  const LayoutNode& front() const { return nodes().front(); }
  const LayoutNode& back() const { return nodes().back(); }
  const LayoutNode* data() const { return nodes().data(); }
  const_iterator begin() const { return nodes().begin(); }
  const_iterator end() const { return nodes().end(); }
  const_reverse_iterator rbegin() const { return nodes().rbegin(); }
  const_reverse_iterator rend() const { return nodes().rend(); }

  // The roots as the caller's own: moved out when nothing else holds them, copied otherwise.
  std::vector<LayoutNode> take() &&;
  // The roots themselves, for the state that made them to copy its stored nodes over in place
  // (each vector, text and shared handle reusing what it held), when nothing else holds them; null
  // otherwise: held roots are left to their holders, and new ones are made.
  std::vector<LayoutNode>* held_alone();
  // Whether there are roots at all, even none: a default value holds nothing.
  bool holds_roots() const { return roots_ != nullptr; }
  // Whether both hold the same roots, not equal copies.
  bool shares_nodes_with(const LaidRoots& other) const { return roots_ != nullptr && roots_ == other.roots_; }
  // Whether the roots are the stored nodes of descriptors (`sharing_store`).
  bool shares_store() const { return shares_store_; }
  // Whether some holder besides this one has the roots.
  bool held_elsewhere() const { return roots_ != nullptr && roots_.use_count() > 1; }

 private:
  // Never changed while shared: `take` moves out of it only when it is the one holder.
  std::shared_ptr<std::vector<LayoutNode>> roots_;
  bool shares_store_ = false;
};

struct SurfaceLayoutState {
  std::vector<NodeDescriptor> descriptors;  // flow roots, then anchored roots
  std::vector<SharedText> anchor_keys;      // one per projected root; null for a flow root
  LayoutPassStats stats;
  ScopeNumbers scope{0, 0};
  std::uint64_t generation = 0;
  std::uint64_t pass = 0;
  LayoutDependencyGraph graph;
  std::uint64_t next_id = 1;
  // The child count of every descriptor in pre-order, roots first by count: the tree shape the
  // graph was numbered from. The graph depends on nothing else, so an equal shape keeps it.
  std::vector<std::uint32_t> graph_shape;
  bool force_relayout = false;
  // Kept for other users of the state; every build empties them.
  std::map<std::uint64_t, std::uint64_t> further;
  std::uint64_t further_count = 0;
  // The root of the last build with its whole subtree value and the build's inputs: a next build
  // of an equal tree under the same inputs keeps every descriptor as it is without projecting the
  // tree. The root is kept alive so that the identities its value took stay its own. It is equal
  // in value to the tree last given, not always that tree: parts equal to what was kept before stay
  // the parts kept before, and the given ones are freed while they are still in the cache.
  struct KeptRoot {
    Element root;
    std::vector<SubtreeEntry> entries;  // the root's, in pre-order (`element_subtree_entries`)
    std::uint64_t value = 0;
    LayoutConstraint constraint;
    ScopeNumbers scope{0, 0};
    // The root is out with a caller (`lend_kept_root`) and comes back as the next build's tree.
    bool lent = false;
  };
  std::optional<KeptRoot> kept_root;
  // What the last build handed out: a build that keeps the last one hands it out again.
  LaidRoots laid;
  // The identity (scope, path) of the descriptor each of `laid`'s roots is a copy of the stored node
  // of, when they are such copies in order; empty when they are not (overlays hung under others).
  std::vector<std::pair<ScopeNumbers, std::string>> laid_from;
};

// Hands the kept root out, for a caller whose next tree would be equal to it in value, or that
// keeps its tree and changes it in place, to give it back as that tree: that spares building one
// and freeing the other. The build it is given to values it again, lays out what changed as for a
// tree newly made, and keeps it again. Nothing when no root is kept or it is out already.
std::optional<Element> lend_kept_root(SurfaceLayoutState& state);

struct SurfaceLayout {
  LaidRoots roots;
  // Absent on the stateless path.
  std::optional<LayoutPassStats> stats;
};

// The roots of `layout` as the caller's own, the state letting go of them first so that they move
// out without a copy when the caller is the one other holder: for a caller that changes the nodes it
// is handed (the next build then copies its stored nodes afresh).
std::vector<LayoutNode> take_laid_roots(SurfaceLayoutState& state, SurfaceLayout& layout);

// Keys match by shared identity or equal bytes: what the key-matched updates of a build compare.
bool layout_keys_match(const SharedText& a, const SharedText& b);

// The element laid out as a root at (x, y) with its own pass cache, Cover children placed in the
// rectangle (x, y, x + maximum width, y + maximum height).
LayoutNode layout_root(const Element& element, LayoutConstraint constraint, float x, float y);
// The same with the caller's pass cache.
LayoutNode layout_root_in(LayoutCache& cache, const Element& element, LayoutConstraint constraint, float x, float y);
// The same for a tree the caller knows holds no Cover element, which would have nothing to place:
// the tree is not walked again after the pass to look for them.
LayoutNode layout_root_without_covers_in(LayoutCache& cache, const Element& element, LayoutConstraint constraint,
                                         float x, float y);

// Lays out the element's Cover-positioned children into the containing rectangle (the nearest
// positioned ancestor's box), appends them to `node`'s children and orders those by z-index.
void place_cover_children(const Element& element, LayoutNode& node, const ViewportRect& containing);

// An overlay placed against its anchor's target (searched in `roots` from the last), pinned to the
// viewport's edges, or else at (0, 0) within the viewport's size.
LayoutNode layout_anchored(const Element& element, std::span<const LayoutNode> roots, const ViewportRect& viewport);

// The stateless path: every projected root laid out from scratch (scope (1, 1)), flow roots at the
// origin (clamped at 0), overlays hung under their anchors.
SurfaceLayout layout_surface_roots(const Element& root, LayoutConstraint constraint, const ViewportRect& viewport,
                                   float x, float y);

// Adds the edge parent -> child unless it exists; refuses a self edge and one that closes a
// cycle, naming the ids of the cycle from the parent.
std::expected<void, std::string> add_dependency_edge(LayoutDependencyGraph& graph, std::uint64_t parent,
                                                     std::uint64_t child);
// Numbers the descriptor subtree in pre-order from `next_id` (saturating) and adds its edges;
// returns the descriptor's id. Refused edges are left out.
std::uint64_t add_dependency_edges(LayoutDependencyGraph& graph, std::uint64_t& next_id,
                                   const NodeDescriptor& descriptor);
// The same, given the subtree's `count_descriptor_nodes`, which a build that has just walked the
// subtree knows: the subtree is not walked again to count it.
std::uint64_t add_dependency_edges(LayoutDependencyGraph& graph, std::uint64_t& next_id,
                                   const NodeDescriptor& descriptor, std::uint32_t nodes);

}  // namespace vesk_ui
