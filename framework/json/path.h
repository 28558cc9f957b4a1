#pragma once
// Typed tree reads that also say where inside the value they failed, as a list of segments, and
// the one text form of such a position ("$", "$.translation[1]", "$.kind.Spot"). Every refusal of
// a JSON value that names a place inside it uses this form.
//
// The position is that of the node the failing error was made about: for a missing field, the
// object; for an unknown or repeated key, the key itself; for a variant a one-key object names, the
// variant's name. A codec that reads a copy of its node (to_value, then another read) loses the
// position below it; the segment of no recorded kind stands for that.
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "framework/json/error.h"
#include "framework/json/node.h"
#include "framework/json/record.h"
#include "framework/json/value.h"

namespace vesk_json {

enum class PathSegmentKind { key, variant, index, unknown };

struct JsonPathSegment {
  PathSegmentKind kind = PathSegmentKind::unknown;
  std::string name;        // key and variant
  std::size_t index = 0;   // index

  static JsonPathSegment key(std::string name) { return {PathSegmentKind::key, std::move(name), 0}; }
  static JsonPathSegment variant(std::string name) { return {PathSegmentKind::variant, std::move(name), 0}; }
  static JsonPathSegment at(std::size_t index) { return {PathSegmentKind::index, {}, index}; }
  static JsonPathSegment unknown() { return {}; }
  friend bool operator==(const JsonPathSegment&, const JsonPathSegment&) = default;
};

struct TrackedJsonError {
  JsonError error;
  std::vector<JsonPathSegment> path;
  friend bool operator==(const TrackedJsonError&, const TrackedJsonError&) = default;
};

// Keys and variants are written as their text, after a "." unless first; an index as "[i]"; a
// segment of no recorded kind as "?". The result is "$" for an empty (or ".") text, else "$."
// and the text: [] "$", [translation, 1] "$.translation[1]", [1] "$.[1]".
std::string json_path_text(std::span<const JsonPathSegment> path);

namespace detail {
// The segments from `root` down to `failing`; a single unknown segment when `failing` is not a
// node of the tree.
std::vector<JsonPathSegment> locate_in_tree(const JsonValue& root, const PathTrace& trace);
}  // namespace detail

// The same tracking for a hand-written reader: `read(const JsonNode&)` gives
// std::expected<T, JsonError>, and a failure also carries the path of the node it was made about.
template <class T, class Read>
std::expected<T, TrackedJsonError> read_tree_tracked(const JsonValue& tree, Read&& read, ReadOptions options = {}) {
  detail::PathTrace trace;
  const detail::ReadState state{options, {}, false, &trace};
  std::expected<T, JsonError> result = read(JsonNode(tree, state));
  if (result) return std::move(*result);
  return std::unexpected(TrackedJsonError{std::move(result.error()), detail::locate_in_tree(tree, trace)});
}

// As record_from_tree, and a failure also carries the segment path to the value it is about.
template <class T>
std::expected<T, TrackedJsonError> record_from_tree_tracked(const JsonValue& tree, ReadOptions options = {}) {
  return read_tree_tracked<T>(tree, [](const JsonNode& node) { return read_value<T>(node); }, options);
}

}  // namespace vesk_json
