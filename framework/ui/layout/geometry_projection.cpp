#include "framework/ui/layout/geometry_projection.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/ui/element/geometry.h"
#include "framework/ui/layout/node_signature.h"
#include "framework/ui/layout/spare_buffers.h"

namespace vesk_ui {
namespace {

// Written straight into `path`: a pending node's path is made in its place rather than made apart
// and moved in.
void write_child_path(std::string& path, std::string_view parent_path, const Element& element, std::size_t index,
                      bool flattened) {
  // Whether the name keys the element is kept with its hashes: a child placed by its index has its
  // name left unread, and the walk over a kept tree's children touches only the children.
  const bool keyed = kept_name_is_current(element) ? element.kept_style.name_keyed
                                                   : element.name_text().starts_with(kElementKeyPrefix);
  char digits[24];
  const std::string_view own =
      keyed ? element.name_text().substr(kElementKeyPrefix.size())
            : std::string_view(digits, std::to_chars(digits, digits + sizeof digits, index).ptr);
  // Sized exactly and written in one go: most paths fit in the string itself, which a larger size
  // would not allow, and each append would check the room again.
  const std::string_view tag = keyed ? "k:" : (flattened ? "s@" : "g@");
  const std::size_t separator = parent_path.empty() ? 0 : 1;
  const std::size_t size = parent_path.size() + separator + tag.size() + own.size();
  path.resize_and_overwrite(size, [&](char* out, std::size_t) {
    char* at = std::copy(parent_path.begin(), parent_path.end(), out);
    if (separator != 0) *at++ = '/';
    at = std::copy(tag.begin(), tag.end(), at);
    std::copy(own.begin(), own.end(), at);
    return size;
  });
}

std::string child_path(std::string_view parent_path, const Element& element, std::size_t index, bool flattened) {
  std::string path;
  write_child_path(path, parent_path, element, index, flattened);
  return path;
}

// The anchor of an overlay without target or point hangs it under its parent by default.
void write_default_anchor_target(Style& style, const SharedText& parent_key) {
  const Boxed<Anchor>& anchor = style.anchor_target();
  if (!anchor || anchor->target || anchor->point || !parent_key) return;
  Anchor targeted = *anchor;
  targeted.target = std::string(text_of(parent_key));
  put_entry<52>(style, Boxed<Anchor>(std::move(targeted)));
}

}  // namespace

const Element& ProjectedNode::element_or_box() const {
  static const Element kBox{ElementKind{ElementKind::Box{}}};
  return element ? *element : kBox;
}

Element& ProjectedNode::element_mut() {
  if (!element) element.emplace(Element(ElementKind{ElementKind::Box{}}));
  return *element;
}

Element projected_element(const ProjectedNode& node) { return descriptor_from_element(node.element_or_box()); }

bool projects_in_place(const Element& element) {
  return !element.slot_marker && !is_structural_fragment(element) && !element.style.is_anchored();
}

Element ProjectedNode::to_element() const {
  Element converted = projected_element(*this);
  converted.children.clear();
  converted.children.reserve(children.size());
  for (const ProjectedNode& child : children) converted.children.push_back(child.to_element());
  return converted;
}

std::vector<ProjectedNode> project_element_tree(const Element& root, std::uint64_t scope_first,
                                                std::uint64_t scope_second) {
  std::vector<ProjectedNode> roots;
  AnchoredSlots anchored;
  const ProjectionInherited top{ScopePair{0, scope_first, scope_second}, 0, nullptr, nullptr};
  project_geometry(root, top, 0, "", anchored, roots);
  for (std::optional<ProjectedNode>& slot : anchored) {
    if (slot) roots.push_back(std::move(*slot));
  }
  return roots;
}

namespace {

// The tree's entries while it is projected for keeping, with the element's own.
struct KeptEntries {
  std::span<const SubtreeEntry> entries;
  std::size_t entry = 0;
};

// The direction and theme are read from the element's kept hashes while those are current: the
// walk then leaves the style's entries to the pass, the first to read them all.
ProjectionInherited inherited_below(const Element& element, const ProjectionInherited& inherited) {
  ProjectionInherited own = inherited;
  if (element.scope) own.scope = *element.scope;
  const bool kept = kept_style_list_is_current(element);
  const std::uint8_t direction = kept ? element.kept_style.direction : element.style.direction();
  if (direction == 0 || direction == 1) own.direction = direction;
  if (!kept || element.kept_style.themed) {
    if (const ThemeHandle& theme = element.style.theme()) own.theme = theme;
  }
  return own;
}

std::optional<ProjectedSource> source_of(const ProjectionInherited& inherited, const KeptEntries* kept) {
  if (!kept || !kept->entries[kept->entry].valued) return std::nullopt;
  return ProjectedSource{kept->entries[kept->entry].value, inherited.scope, inherited.direction, inherited.theme.get()};
}

void project_element(const Element& element, const ProjectionInherited& inherited, std::size_t index,
                     std::string_view parent_path, AnchoredSlots& anchored, std::vector<ProjectedNode>& siblings,
                     const KeptEntries* kept);

// The children of `element` (whose own inherited values are `own`), appended to `out`; with
// `kept`, each that may be is left pending. Answers whether each child became one node in its place.
bool project_children(const Element& element, const ProjectionInherited& own, std::string_view path,
                      AnchoredSlots& anchored, std::vector<ProjectedNode>& out, const KeptEntries* kept) {
  bool in_place = true;
  std::size_t entry = kept ? kept->entry + 1 : 0;
  std::shared_ptr<const ProjectedNode::PendingContext> context;
  for (std::size_t i = 0; i < element.children.size(); ++i) {
    const Element& child = element.children[i];
    if (!kept) {
      in_place = in_place && projects_in_place(child);
      project_element(child, own, i, path, anchored, out, nullptr);
      continue;
    }
    const KeptEntries below{kept->entries, entry};
    const SubtreeEntry& at = kept->entries[entry];
    entry += at.size;
    if (!at.valued || at.anchored || child.slot_marker || is_structural_fragment(child)) {
      in_place = in_place && projects_in_place(child);
      project_element(child, own, i, path, anchored, out, &below);
      continue;
    }
    // Made in its place: a node holds a whole element, which a move would carry over.
    ProjectedNode& pending = out.emplace_back();
    write_child_path(pending.path, path, child, i, false);
    const ScopePair scope = child.scope ? *child.scope : own.scope;
    pending.scope = ScopeNumbers{scope.first, scope.second};
    pending.source = source_of(own, &below);
    if (!context) context = std::make_shared<const ProjectedNode::PendingContext>(own, kept->entries);
    pending.pending = ProjectedNode::Pending{&child, context, below.entry};
  }
  return in_place;
}

// `copy`, the projection's own copy of `source`, is the source as it is but for the scope pair:
// the copy keeps every field but the parts plain geometry has none of, and shares the style list
// unless the projection wrote into it.
bool copied_as_is(const Element& source, const Element& copy) {
  return is_plain_geometry(source) && copy.style.shares_list_with(source.style);
}

// The element's own copy, its inherited values written in.
Element projected_copy(const Element& element, const ProjectionInherited& inherited, const ProjectionInherited& own) {
  Element copy = element.clone_without_children();
  if (own.direction != 0 && copy.style.direction() != own.direction) copy.style.update_direction(own.direction);
  if (own.theme && !copy.style.theme()) copy.style.set_theme(own.theme);
  // A style whose kept hashes say it is not anchored has no anchor to target.
  if (!kept_style_list_is_current(copy) || copy.kept_style.anchored) {
    write_default_anchor_target(copy.style, inherited.parent_key);
  }
  copy.scope = own.scope;
  return copy;
}

void project_element(const Element& element, const ProjectionInherited& inherited, std::size_t index,
                     std::string_view parent_path, AnchoredSlots& anchored, std::vector<ProjectedNode>& siblings,
                     const KeptEntries* kept) {
  const ProjectionInherited own = inherited_below(element, inherited);

  const bool flattened = element.slot_marker || is_structural_fragment(element);
  std::string path = child_path(parent_path, element, index, flattened);

  if (flattened) {
    if (!kept) {
      for (std::size_t i = 0; i < element.children.size(); ++i) {
        project_element(element.children[i], own, i, path, anchored, siblings, nullptr);
      }
      return;
    }
    project_children(element, own, path, anchored, siblings, kept);
    return;
  }
  if (has_one_shot_metadata(element)) vesk::fatal(kUnresolvedMetadataMessage);

  const bool is_anchored = element.style.is_anchored();
  std::size_t slot = 0;
  if (is_anchored) {
    slot = anchored.size();
    anchored.emplace_back();
  }

  std::vector<ProjectedNode> children;
  // The room kept goes to a list that needs at least half of it, so that a narrow list met first
  // (the root's, above a wide one) leaves it to the widest.
  if (std::vector<ProjectedNode>& room = thread_spare<ProjectedNode>();
      room.capacity() >= element.children.size() && element.children.size() * 2 >= room.capacity()) {
    children = std::move(room);
  }
  children.reserve(element.children.size());
  ProjectionInherited below = own;
  below.parent_key = element.name;
  const bool children_in_place = project_children(element, below, path, anchored, children, kept);

  ProjectedNode node{projected_copy(element, inherited, own),
                     std::move(path),
                     std::move(children),
                     ScopeNumbers{own.scope.first, own.scope.second},
                     is_anchored ? inherited.parent_key : nullptr,
                     source_of(inherited, kept)};
  node.source_as_is = children_in_place && copied_as_is(element, *node.element);
  if (is_anchored) {
    anchored[slot] = std::move(node);
  } else {
    siblings.push_back(std::move(node));
  }
}

}  // namespace

void project_geometry(const Element& element, const ProjectionInherited& inherited, std::size_t index,
                      std::string_view parent_path, AnchoredSlots& anchored, std::vector<ProjectedNode>& siblings) {
  project_element(element, inherited, index, parent_path, anchored, siblings, nullptr);
}

std::vector<ProjectedNode> project_element_tree_kept(const Element& root, std::uint64_t scope_first,
                                                     std::uint64_t scope_second,
                                                     std::span<const SubtreeEntry> entries) {
  std::vector<ProjectedNode> roots;
  AnchoredSlots anchored;
  const ProjectionInherited top{ScopePair{0, scope_first, scope_second}, 0, nullptr, nullptr};
  const KeptEntries kept{entries, 0};
  project_element(root, top, 0, "", anchored, roots, &kept);
  for (std::optional<ProjectedNode>& slot : anchored) {
    if (slot) roots.push_back(std::move(*slot));
  }
  return roots;
}

std::vector<ProjectedNode> take_projected_room() { return std::move(thread_spare<ProjectedNode>()); }

void keep_projected_room(std::vector<ProjectedNode>& list) {
  std::vector<ProjectedNode>& room = thread_spare<ProjectedNode>();
  if (list.capacity() <= room.capacity()) return;
  list.clear();
  room = std::move(list);
}

void expand_projected(ProjectedNode& node) {
  std::vector<ProjectedNode> storage;
  expand_projected(node, storage);
}

void expand_projected(ProjectedNode& node, std::vector<ProjectedNode>& storage) {
  if (!node.pending) return;
  node.element = expand_projected_element(node, storage);
}

Element expand_projected_element(ProjectedNode& node, std::vector<ProjectedNode>& storage) {
  const ProjectedNode::Pending pending = std::move(*node.pending);
  node.pending.reset();
  const Element& element = *pending.element;
  if (has_one_shot_metadata(element)) vesk::fatal(kUnresolvedMetadataMessage);
  // What the children inherit, which is what the element itself takes but for the parent key: the
  // element's own copy reads none of it.
  const ProjectionInherited& inherited = pending.context->inherited;
  ProjectionInherited below = inherited_below(element, inherited);
  below.parent_key = element.name;
  // A pending subtree holds no anchored element: nothing is hoisted out of it.
  AnchoredSlots anchored;
  const KeptEntries kept{pending.context->entries, pending.entry};
  if (!element.children.empty() && node.children.empty()) {
    node.children = std::move(storage);
    node.children.clear();
  }
  node.children.reserve(element.children.size());
  const bool children_in_place = project_children(element, below, node.path, anchored, node.children, &kept);
  Element copy = projected_copy(element, inherited, below);
  node.source_as_is = children_in_place && copied_as_is(element, copy);
  return copy;
}

}  // namespace vesk_ui
