/*
 * Walks a path from its end to its root, yielding one named node per call.
 */
#include "framework/ui/element/gesture_path.h"

namespace vesk_ui {

std::optional<NamedPathNode> next_named_path_node(ElementPathCursor& cursor) {
  while (cursor.remaining > 0) {
    // With remaining at 3 this visits path[2] and leaves 2, so skipped elements are not revisited.
    const Element& element = *cursor.path[--cursor.remaining];
    std::string bytes = element.text ? *element.text : std::string();
    if (element.handlers().gesture && bytes.find('\0') == std::string::npos) bytes.push_back('\0');
    if (!bytes.empty()) return NamedPathNode{element.name, std::move(bytes)};
  }
  return std::nullopt;
}

}  // namespace vesk_ui
