#pragma once
// The structural text form that the view-surface layer's errors reach logs in, as a small tree
// written two ways: on one line (what every message uses) or pretty, one field per line. Both
// error types build their tree from the same nodes, so their layouts cannot drift apart.
//
// One line: a leaf is its text; a tuple is Name(a, b); a record is Name { x: a, y: b }; a list is
// [a, b]; a tuple or record without values is its bare name.
// Pretty: a tuple is "Name(", a line feed, then per value four more spaces, the value, "," and a
// line feed, then ")" at the node's own indentation; a record is "Name {", a line feed, per field
// four more spaces, "x: value," and a line feed, then "}"; a list is the same between "[" and "]"
// (an empty one is "[]"); a nested node is written the same way, four spaces further in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/app/view_surface/surface_identity.h"
#include "framework/identity/id128.h"

namespace vesk_app {

struct DebugNode {
  enum class Shape { Leaf, Tuple, Record, List };
  Shape shape = Shape::Leaf;
  // A leaf's text, or the tuple's or record's name.
  std::string text;
  // Field names are empty except in records.
  std::vector<std::pair<std::string, DebugNode>> children;

  static DebugNode leaf(std::string text);
  static DebugNode unit(std::string name);
  static DebugNode tuple(std::string name, std::vector<DebugNode> values);
  static DebugNode record(std::string name, std::vector<std::pair<std::string, DebugNode>> fields);
  static DebugNode list(std::vector<DebugNode> values);
};

std::string one_line_text(const DebugNode& node);
std::string pretty_text(const DebugNode& node);

// Leaves and the identity records, as both error types write them.
DebugNode number_node(std::uint64_t value);
// In double quotes, with quotes, backslashes and characters a reader could not see escaped.
DebugNode quoted_node(std::string_view text);
// The 16 bytes as 32 lowercase hexadecimal digits in double quotes.
DebugNode id128_node(const vesk_identity::Id128& id);
DebugNode node_of(const CoordinatorId& id);
DebugNode node_of(const SurfaceId& id);
DebugNode node_of(const Epoch& epoch);
DebugNode node_of(const std::optional<Epoch>& epoch);
// CapabilityId([1, 2, ...]): each byte in decimal.
DebugNode node_of(const CapabilityId& id);

}  // namespace vesk_app
