#pragma once
// The retained node of a surface: built from a projected node and the descriptor that carried the
// same identity (scope pair and path) last time, it keeps the last layout of a node whose
// signatures and children say nothing changed, asks for a restyle in place when only its looks
// changed, and for a new layout otherwise.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/geometry_projection.h"
#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/layout/layout_node_holder.h"
#include "framework/ui/layout/layout_utilities.h"
#include "framework/ui/layout/node_signature.h"

namespace vesk_ui {

// What the next layout pass must do for a node; ordered, so a merge takes the larger.
struct RetainedPass;

enum class NodeChange : std::uint8_t { Unchanged = 0, Restyle = 1, Relayout = 2 };

struct NodeDescriptor {
  // Given, not implicit: a descriptor made in its place in a list is then built from its members'
  // defaults, not cleared whole first.
  NodeDescriptor() {}
  // A descriptor holding `element`, made with it rather than assigned over a default one: an
  // element is a large record, and a default one is built and torn down for nothing.
  explicit NodeDescriptor(Element&& node_element) : element(std::move(node_element)) {}

  // First the members the walks over every descriptor read or write (the counts, the search for
  // changes, the storing of a pass's nodes, the recording of what a pass asked), packed into the
  // record's first lines: a tree built afresh is walked several times while it no longer fits in
  // the cache, and each walk then costs the lines it touches of every descriptor.
  std::vector<NodeDescriptor> children;
  // Beside the children: the recording of a pass reads both of every descriptor in one walk.
  std::string path;
  NodeChange change = NodeChange::Relayout;
  // Whether the node is laid out again for a change of its own (its values, or which children it
  // has), not only for a change below it.
  bool changed_itself = true;
  // Whether the roots the surface last handed out hold, at this node's place, a copy of its stored
  // node as it is now: every write to the stored node clears it, and the next copy of the roots
  // over those handed out copies only down the paths where it is clear.
  bool stored_handed_out = false;
  // Whether the last build found the subtree with the shape (each node's child count, in pre-order)
  // it had in the build before, each node in its place under the same identity.
  bool same_shape = false;
  // Nonzero when the whole subtree was found settled (`settled_unchanged`): how many nodes it
  // holds. Only a build makes a node changed again, and it builds every ancestor of a node it
  // builds, each of which it clears this for: a settled subtree is skipped whole by the walks
  // that look for changes.
  std::uint32_t settled_nodes = 0;
  // Whether no two children have the same path, as the last build found: a next list equal to it
  // path for path has none either.
  bool children_paths_unique = false;
  // False once the list `asked` stopped being known to hold every constraint (it would have grown
  // past its bound): the node then never answers as before.
  bool asked_known = true;
  // False when the build found no element of the subtree, itself included, laid apart from its
  // parent's flow (a Cover): the pass then places none after laying the subtree out, and skips the
  // walk that looks for them. True until a build has looked.
  bool may_hold_cover = true;
  // Whether the build that just made the subtree afresh made every node of it from a projected node
  // that was its source as it is (`ProjectedNode::source_as_is`): the element tree it was projected
  // from then stands, child for child, for the one `to_element` would make. Cleared when a later
  // build takes the descriptor over.
  bool source_as_is = false;
  // The rest of the identity, beside the path, and what the descriptor was last built from, when
  // the build kept the projection's sources: a pending projected node of the same identity and
  // source takes this subtree whole. A build that takes most of a tree so reads these of every
  // descriptor it takes, and little else.
  ScopeNumbers scope{0, 0};
  std::optional<ProjectedSource> source;
  // The node the last layout left here; below a stored parent, the node at its place in the
  // parent's (see `LayoutNodeHolder`).
  LayoutNodeHolder cached_node;
  // The pass that last laid this subtree out from here, while nothing below has been laid out or
  // restyled apart from it since.
  std::shared_ptr<const RetainedPass> retained;
  std::optional<LayoutConstraint> constraint;
  float origin_x = 0.0f;
  float origin_y = 0.0f;
  // What the last pass over the parent asked of this node: each constraint, with what the parent
  // reads of the answer (the box around the origin, the baseline, whether it collapsed).
  struct Asked {
    LayoutConstraint constraint;
    std::array<float, 4> box{};
    float baseline = 0.0f;
    bool collapsed = false;
  };
  // Read like a vector, and written an entry at a time through `append`. A pass asks few
  // constraints of one child (a flex row's pair of passes under its parent's two asks four): those
  // are held in place, so recording them takes no allocation for every node a pass lays out. The
  // rare longer list is held apart, by a handle the size of a pointer, so that the room of a list
  // never used stays out of every descriptor.
  class AskedList {
   public:
    static constexpr std::size_t kInPlace = 4;
    AskedList() {}
    AskedList(const AskedList& other) : size_(other.size_) {
      if (size_ > kInPlace) {
        more_ = std::make_unique<std::vector<Asked>>(*other.more_);
      } else {
        std::copy_n(other.slots_.items.data(), size_, slots_.items.data());
      }
    }
    AskedList(AskedList&& other) noexcept : more_(std::move(other.more_)), size_(std::exchange(other.size_, 0)) {
      if (size_ <= kInPlace) std::copy_n(other.slots_.items.data(), size_, slots_.items.data());
    }
    AskedList& operator=(const AskedList& other) {
      if (this != &other) *this = AskedList(other);
      return *this;
    }
    AskedList& operator=(AskedList&& other) noexcept {
      if (this == &other) return *this;
      size_ = std::exchange(other.size_, 0);
      more_ = std::move(other.more_);
      if (size_ <= kInPlace) std::copy_n(other.slots_.items.data(), size_, slots_.items.data());
      return *this;
    }
    Asked* begin() { return size_ <= kInPlace ? slots_.items.data() : more_->data(); }
    Asked* end() { return begin() + size_; }
    const Asked* begin() const { return size_ <= kInPlace ? slots_.items.data() : more_->data(); }
    const Asked* end() const { return begin() + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
      size_ = 0;
      more_.reset();
    }
    // A new last entry, its members' defaults, for the caller to write: a record made field by
    // field just before would be read back whole before its stores have landed if copied in.
    Asked& append() {
      if (size_ < kInPlace) return *std::construct_at(slots_.items.data() + size_++);
      // Past the room in place, every entry moves to the list, which then holds them all.
      if (size_ == kInPlace) more_ = std::make_unique<std::vector<Asked>>(slots_.items.begin(), slots_.items.end());
      // Counted once it is there: a list that failed to grow still holds what the count says.
      Asked& added = more_->emplace_back();
      ++size_;
      return added;
    }

   private:
    // Left unwritten until used: a descriptor is made for every node of a tree built afresh.
    union Slots {
      Slots() {}
      std::array<Asked, kInPlace> items;
    };
    // Every entry, once there are more than fit in place; beside the count, which says which
    // holds them.
    std::unique_ptr<std::vector<Asked>> more_;
    std::uint32_t size_ = 0;
    Slots slots_;
  };
  AskedList asked;
  std::uint64_t layout_hash = 0;
  std::uint64_t style_hash = 0;
  // The style entries' parts of both hashes and the style they were taken from.
  struct HashedStyle {
    Style style;
    StyleSignatureParts parts;
  };
  std::optional<HashedStyle> hashed_style;
  // The node's element with no children (the children are described by `children`).
  Element element{ElementKind{ElementKind::Box{}}};

  // The new descriptor of `node`, reusing `previous` when it has the node's identity.
  static NodeDescriptor build(std::optional<NodeDescriptor> previous, const ProjectedNode& node);
  // The same, taking the elements and paths of the projected subtree instead of copying them.
  static NodeDescriptor build(std::optional<NodeDescriptor> previous, ProjectedNode&& node);
  // `build` with no previous descriptor, appending the subtree's shape (each node's child count, in
  // pre-order, one entry per node) to `shape` as it goes: a subtree built afresh no longer fits in
  // the cache, and a walk to count and shape it would fetch every descriptor again.
  static NodeDescriptor build_fresh(ProjectedNode&& node, std::vector<std::uint32_t>& shape);
  // The element tree the descriptor subtree stands for.
  Element to_element() const;
  // Pre-order (the descriptor itself, then each child subtree in order): the first whose element
  // name has exactly the key's bytes, or null.
  static const NodeDescriptor* find_by_key(const NodeDescriptor& descriptor, std::string_view key);
};

// Whether the descriptor subtree is as a build of its unchanged elements leaves it: every node
// `Unchanged`. Each node is marked as that build marks it, not changed itself, and counted. A
// subtree found so is remembered as settled until it is built again.
bool settled_unchanged(NodeDescriptor& descriptor, std::uint32_t& nodes);

// How the builds of this thread met projected nodes, for tests: descriptors built from a node,
// pending nodes whose descriptor subtree was taken whole, and roots built afresh that were laid out
// from the element tree they were projected from.
struct DescriptorBuildCounts {
  std::uint64_t built = 0;
  std::uint64_t taken_whole = 0;
  std::uint64_t laid_from_source = 0;
};
DescriptorBuildCounts& descriptor_build_counts();

// One fresh descriptor per projected node, appended in order.
void extend_child_descriptors(std::vector<NodeDescriptor>& out, std::span<const ProjectedNode> nodes);

// A copy of the descriptor's stored layout with the anchor key (one more reference), or nothing
// when it has none.
std::optional<LayoutSnapshot> descriptor_layout_snapshot(const NodeDescriptor& descriptor, const SharedText& key);

// a + b, held at 0xFFFFFFFF: the node counts of a surface saturate instead of wrapping.
inline std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b;
}

// Descriptors in the subtree, itself included, saturating at 0xFFFFFFFF.
std::uint32_t count_descriptor_nodes(const NodeDescriptor& descriptor);
// `total` plus the subtree's `Relayout` descriptors, saturating at 0xFFFFFFFF.
std::uint32_t count_relayout_nodes(std::uint32_t total, const NodeDescriptor& descriptor);
// `count_descriptor_nodes`, adding the subtree's `Relayout` descriptors to `dirty` in the same walk
// (a tree built afresh is too large to be walked twice while it stays in the cache). A settled
// subtree is counted by its kept total and adds nothing.
std::uint32_t count_nodes_and_dirty(const NodeDescriptor& descriptor, std::uint32_t& dirty);

}  // namespace vesk_ui
