/*
 * Depth-first searches that return the route from a root to an element, plus hit testing over
 * several laid-out roots and replacement of an element by index path. The two path lookups share
 * one recursive search and differ only in their match test. The returned paths hold bare pointers
 * into the tree, so they last only while that tree is neither moved nor edited.
 */
#include "framework/ui/input/tree_utilities.h"

#include <utility>

#include "framework/ui/layout/hit_test.h"

namespace vesk_ui {
namespace {

template <class Match>
bool find_path(const Element& element, const Match& match, std::vector<const Element*>& path) {
  // The path doubles as the recursion stack: a match returns with the whole route still pushed,
  // while a branch that fails pops its own element again, so siblings start from their parent's
  // route.
  path.push_back(&element);
  if (match(element)) return true;
  for (const Element& child : element.children) {
    if (find_path(child, match, path)) return true;
  }
  path.pop_back();
  return false;
}

template <class Match>
std::optional<std::vector<const Element*>> path_where(const Element& tree, const Match& match) {
  std::vector<const Element*> path;
  if (!find_path(tree, match, path)) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::vector<const Element*>> element_path_to_key(const Element& tree, std::string_view key) {
  return path_where(tree, [key](const Element& element) { return element.name_text() == key; });
}

std::optional<std::vector<const Element*>> element_path_to(const Element& tree, const Element& target) {
  return path_where(tree, [&target](const Element& element) { return &element == &target; });
}

std::vector<std::string> path_keys(std::span<const Element* const> path) {
  std::vector<std::string> keys;
  keys.reserve(path.size());
  for (const Element* element : path) keys.emplace_back(element->name_text());
  return keys;
}

std::optional<std::string_view> hit_test_roots(std::span<const LayoutNode> roots, float x, float y, bool any_node,
                                               bool ignore) {
  for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
    if (std::optional<std::string_view> hit = hit_test_layout_tree(*root, any_node, ignore, x, y)) return hit;
  }
  return std::nullopt;
}

std::expected<Element, Element> replace_element_at_path(Element& tree, std::span<const std::size_t> path,
                                                        Element replacement) {
  Element* selected = &tree;
  for (const std::size_t index : path) {
    // Checked before anything is written, so a path that fails at its last index still leaves the
    // tree as it was.
    if (index >= selected->children.size()) return std::unexpected(std::move(replacement));
    selected = &selected->children[index];
  }
  return std::exchange(*selected, std::move(replacement));
}

}  // namespace vesk_ui
