#pragma once
// Geometry projection: the element tree of a surface as the records the surface layout retains.
// Every element gets a path, its identity across frames; structural fragments and pass-through
// slots are flattened into their parent; the inherited direction and theme are written into each
// element's own style (copy on write, so shared styles stay shared where nothing changes);
// anchored elements get their default target and are hoisted out of the flow to become roots.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/element_tree_hash.h"
#include "framework/ui/style/boxed.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

inline constexpr std::string_view kUnresolvedMetadataMessage =
    "geometry_projection refused unresolved one-shot Component metadata";

// The two numbers of a scope pair, as descriptors compare and key them.
using ScopeNumbers = std::pair<std::uint64_t, std::uint64_t>;

// What one element inherits from the elements above it.
struct ProjectionInherited {
  ScopePair scope;
  std::uint8_t direction = 0;  // 0 left to right, 1 right to left
  ThemeHandle theme;
  SharedText parent_key;
};

// What a node of the kept projection was projected from: the value of its element subtree and
// what that element inherited. A descriptor built from an equal source, at the same identity,
// stands for the node's whole subtree. The theme is compared by identity.
struct ProjectedSource {
  std::uint64_t value = 0;
  ScopePair scope;
  std::uint8_t direction = 0;
  const void* theme = nullptr;
  bool operator==(const ProjectedSource&) const = default;
};

struct ProjectedNode {
  // Each field takes its own default only. Without a constructor of its own a node made with no
  // arguments (`emplace_back()`) would first be cleared whole, some 200 bytes, and the kept
  // projection makes one for every child it leaves pending.
  ProjectedNode() {}
  ProjectedNode(Boxed<Element> element, std::string path, std::vector<ProjectedNode> children, ScopeNumbers scope,
                SharedText anchor_key, std::optional<ProjectedSource> source)
      : element(std::move(element)),
        path(std::move(path)),
        children(std::move(children)),
        scope(scope),
        anchor_key(std::move(anchor_key)),
        source(source) {}

  // A childless copy of the element: the scope in force, no one-shot parts, the style with the
  // inherited values written in. Absent while the node is pending: most nodes of a kept projection
  // are never expanded, and a whole element made and torn down for each would be most of their cost.
  // Held apart from the node, so that a list of pending nodes is not mostly room never written.
  Boxed<Element> element;
  std::string path;
  std::vector<ProjectedNode> children;
  ScopeNumbers scope{0, 0};
  // For an anchored element, the key of the nearest projected ancestor it hangs under.
  SharedText anchor_key;

  // Given by the kept projection only.
  std::optional<ProjectedSource> source;
  // What the pending children of one node share, held once for all of them: a wide list of
  // pending nodes is written, read and torn down whole by every build that projects it.
  struct PendingContext {
    ProjectionInherited inherited;
    std::span<const SubtreeEntry> entries;
  };
  // A node of the kept projection not projected yet: only its path, scope and source are set
  // until `expand_projected`. Its subtree holds no anchored element and it is not flattened.
  struct Pending {
    const Element* element = nullptr;
    std::shared_ptr<const PendingContext> context;
    std::size_t entry = 0;  // the element's in the context's `entries`
  };
  std::optional<Pending> pending;
  // Whether the element is its source's own fields as they are but for the scope pair (nothing
  // written into its style, nothing dropped from it), and the source's children stand one for one
  // for the node's: none flattened into it or hoisted out of it. Layout reads no scope pair, so
  // the source then lays out as this node's element would.
  bool source_as_is = false;

  // The node's element; a pending node's is the empty Box it stands as until expanded.
  const Element& element_or_box() const;
  // The same, made the node's own to write or take.
  Element& element_mut();

  // The element tree this projected subtree stands for.
  Element to_element() const;
};

// The node's element converted for layout, with no children; stops with "geometry is
// metadata-free" and the error when the copy still carries metadata.
Element projected_element(const ProjectedNode& node);

// Whether the element becomes a node of its own in its parent's place: neither flattened into its
// parent nor hoisted out of the flow.
bool projects_in_place(const Element& element);

// Anchored nodes in the order their slots were reserved (pre-order); a slot stays empty until its
// node is finished.
using AnchoredSlots = std::vector<std::optional<ProjectedNode>>;

// The projected roots of a surface: the flow roots, then the anchored nodes.
std::vector<ProjectedNode> project_element_tree(const Element& root, std::uint64_t scope_first,
                                                std::uint64_t scope_second);

// The same roots, projected only as deep as needed to place every anchored element: each child
// whose subtree is valued and holds no anchored element is left pending, with its source.
// `entries` are the tree's (`element_subtree_entries`) and outlive the roots, as does `root`.
std::vector<ProjectedNode> project_element_tree_kept(const Element& root, std::uint64_t scope_first,
                                                     std::uint64_t scope_second,
                                                     std::span<const SubtreeEntry> entries);

// The room of the largest child list a projection made and a build has done with, kept on the
// thread (`thread_spare`) for the next projection's widest list: a tree projected every frame makes
// that list anew each time, and one of many nodes is a large request. The projection itself takes
// it for a list that needs at least half of it; a build that expands pending nodes takes what is
// left (`take_projected_room`) as the room it expands into, and gives its largest list back.
void keep_projected_room(std::vector<ProjectedNode>& list);
std::vector<ProjectedNode> take_projected_room();

// Projects a pending node: its element, and its children, each left pending in its turn where it
// may be. Does nothing to a node not pending.
void expand_projected(ProjectedNode& node);
// The same, the children projected into the room of `storage` (taken, left empty) when the node
// has any: a build that has done with an earlier node's children gives their list's room on.
void expand_projected(ProjectedNode& node, std::vector<ProjectedNode>& storage);
// The same for a pending node whose element the caller takes: the element's copy is returned
// rather than written over the node's, which stays as it was.
Element expand_projected_element(ProjectedNode& node, std::vector<ProjectedNode>& storage);

// One element with its subtree, appended to `siblings` (or to its reserved slot when anchored).
void project_geometry(const Element& element, const ProjectionInherited& inherited, std::size_t index,
                      std::string_view parent_path, AnchoredSlots& anchored, std::vector<ProjectedNode>& siblings);

}  // namespace vesk_ui
