/*
 * Finds the place in a JSON tree where a read failed and turns such a place into text. The search
 * compares node addresses, not contents, so the trace has to point into the very tree passed as
 * root, still alive and unchanged. The segments it collects on the way down are what
 * json_path_text joins into one string.
 */
#include "framework/json/path.h"

#include <algorithm>
#include <string_view>

namespace vesk_json {

std::string json_path_text(std::span<const JsonPathSegment> path) {
  std::string text;
  for (const JsonPathSegment& segment : path) {
    switch (segment.kind) {
      case PathSegmentKind::key:
      case PathSegmentKind::variant:
        if (!text.empty()) text += '.';
        text += segment.name;
        break;
      case PathSegmentKind::index:
        text += '[';
        text += std::to_string(segment.index);
        text += ']';
        break;
      case PathSegmentKind::unknown:
        if (!text.empty()) text += '.';
        text += '?';
        break;
    }
  }
  // A lone key "." gives "$" just as the empty path does, while a lone unknown segment gives
  // "$.?".
  if (text.empty() || text == ".") return "$";
  return "$." + text;
}

namespace detail {
namespace {

// Depth first, with its own stack: built trees may nest deeper than parsed ones. `path` holds one
// segment per frame below the root, so it is the way down to the node found.
bool find_node_path(const JsonValue& root, const JsonValue* wanted, const PathTrace& trace,
                    std::vector<JsonPathSegment>& path) {
  struct Frame {
    const JsonValue* node;
    std::size_t next_index = 0;
    JsonObject::const_iterator next_member{};
  };
  auto open = [](const JsonValue* node) {
    Frame frame{node};
    // The member cursor needs a real start, because a value-initialised iterator must not be
    // compared with end().
    if (const JsonObject* object = node->as_object()) frame.next_member = object->begin();
    return frame;
  };
  std::vector<Frame> stack{open(&root)};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.node == wanted) return true;
    const JsonValue* child = nullptr;
    if (const JsonArray* array = top.node->as_array(); array != nullptr && top.next_index < array->size()) {
      child = &(*array)[top.next_index];
      path.push_back(JsonPathSegment::at(top.next_index));
      // The cursor moves on before the push below, which may reallocate the stack and leave `top`
      // dangling.
      ++top.next_index;
    } else if (const JsonObject* object = top.node->as_object(); object != nullptr && top.next_member != object->end()) {
      child = &top.next_member->second;
      const bool variant = std::find(trace.variant_objects.begin(), trace.variant_objects.end(), top.node) !=
                           trace.variant_objects.end();
      path.push_back(variant ? JsonPathSegment::variant(top.next_member->first)
                             : JsonPathSegment::key(top.next_member->first));
      ++top.next_member;
    }
    // Scalars and used-up containers have no child left. Looking for 6 in {"a":[5,6]}, the path
    // runs [a], [a, 0], back to [a], then [a, 1].
    if (child == nullptr) {
      stack.pop_back();
      // The root frame has no segment, so the path is already empty when it is popped.
      if (!path.empty()) path.pop_back();
      continue;
    }
    stack.push_back(open(child));
  }
  return false;
}

}  // namespace

std::vector<JsonPathSegment> locate_in_tree(const JsonValue& root, const PathTrace& trace) {
  std::vector<JsonPathSegment> path;
  // A failure at the root itself returns an empty path, which is a found position and not the
  // unknown one.
  if (trace.failing != nullptr && find_node_path(root, trace.failing, trace, path)) return path;
  return {JsonPathSegment::unknown()};
}

}  // namespace detail
}  // namespace vesk_json
