#pragma once
// Searches and edits of the element and laid-out trees that the host runs every frame: the path
// to an element by key, hit testing over a surface's roots, and swapping an element by its index
// path. (Finding a laid-out node by key is `find_layout_node_by_key`.)
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

// The elements from `tree` down to the first element whose key is `key`, searching an element
// before its children and children in order; nothing when no element has the key.
std::optional<std::vector<const Element*>> element_path_to_key(const Element& tree, std::string_view key);
// The same to one element of the tree, found by address.
std::optional<std::vector<const Element*>> element_path_to(const Element& tree, const Element& target);
// The keys of a path's elements, root first.
std::vector<std::string> path_keys(std::span<const Element* const> path);

// The key of the node under (x, y): the roots from the last (topmost) to the first, each through
// `hit_test_layout_tree` with the same two flags; the first hit wins.
std::optional<std::string_view> hit_test_roots(std::span<const LayoutNode> roots, float x, float y,
                                               bool any_node = false, bool ignore = false);

// Swaps the element that `path` selects (each index a child of the one before, the empty path the
// root) with `replacement` and returns the old one. An index out of range changes nothing and hands
// `replacement` back as the error.
std::expected<Element, Element> replace_element_at_path(Element& tree, std::span<const std::size_t> path,
                                                        Element replacement);

}  // namespace vesk_ui
