#pragma once
// The nodes of a laid-out document that can take keyboard focus, in document order, with what the
// focus traversal needs to order and move focus among them: tab index, autofocus, the focus scopes
// around each node and the roving group it belongs to. Inert, hidden and ghost subtrees take no
// part. Nothing here writes to the nodes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

struct RovingGroup {
  // The node that declared the group.
  std::string key;
  std::optional<Axis> orientation;
  bool wrap = false;
  bool operator==(const RovingGroup&) const = default;
};

struct FocusEntry {
  std::string key;
  // The keys of the enclosing scope nodes, outermost first.
  std::vector<std::string> scope_path;
  std::optional<RovingGroup> roving;
  std::int32_t tab_index = 0;
  bool autofocus = false;
  bool operator==(const FocusEntry&) const = default;
};

struct FocusCandidates {
  std::vector<FocusEntry> entries;
  // Every node that opens a focus scope, with the scope's kind.
  std::vector<std::pair<std::string, FocusScope>> scopes;
  // Every focusable node whose style sets a direction (property 46 not 2), with that direction.
  std::vector<std::pair<std::string, std::uint8_t>> directions;
};

FocusCandidates collect_focusables(std::span<const LayoutNode> roots);

}  // namespace vesk_ui
