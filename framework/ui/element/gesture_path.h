#pragma once
// The gesture targets along the path from the root to the element under the pointer, innermost
// first: an element takes part when it carries gesture bytes (its optional text), or a gesture
// handler, which stands for itself with a single zero byte when the text holds none.
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "framework/ui/element/element.h"

namespace vesk_ui {

struct ElementPathCursor {
  // From the root to the target.
  std::span<const Element* const> path;
  // How many elements of the path are still to be visited, counted from the root.
  std::size_t remaining = 0;

  explicit ElementPathCursor(std::span<const Element* const> elements)
      : path(elements), remaining(elements.size()) {}
};

struct NamedPathNode {
  SharedText key;
  std::string bytes;
  bool operator==(const NamedPathNode&) const = default;
};

// Steps towards the root to the next element whose bytes are not empty; nothing once the path is
// used up.
std::optional<NamedPathNode> next_named_path_node(ElementPathCursor& cursor);

}  // namespace vesk_ui
