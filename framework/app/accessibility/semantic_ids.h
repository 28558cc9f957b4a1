#pragma once
// The structural check of a semantic snapshot and the per-window registry that gives every text
// id a stable 64-bit number: the platform side addresses nodes by number, the host by id.
#include <cstdint>
#include <expected>
#include <map>
#include <string>

#include "framework/app/accessibility/semantic_error.h"
#include "framework/ui/semantics/semantics_build.h"

namespace vesk_app {

// Numbers are never reused and never removed: an id that comes back keeps its number, so the
// platform never mistakes a new node for an old one.
struct SemanticIdRegistry {
  std::uint64_t next_number = 1;
  std::map<std::string, std::uint64_t> numbers;
  std::map<std::uint64_t, std::string> ids;
  // The second number of each text field: the node of its text run.
  std::map<std::string, std::uint64_t> text_numbers;
  std::map<std::uint64_t, std::string> text_ids;
  bool operator==(const SemanticIdRegistry&) const = default;
};

// Stops at the first fault: per node in order a blank id (Unicode white space trimmed), an id seen
// on an earlier node (exact bytes), bounds with a non-finite corner or a negative or non-finite
// extent; then the root, the focus, and per node its children, described-by and labelled-by
// references, each of which must name a node.
std::expected<void, SemanticError> check_snapshot(const vesk_ui::SemanticsSnapshot& snapshot);

// Gives every id without a number the next one, then every text field without a text number the
// next one, from the same counter. Numbers handed out before an exhausted counter stays.
std::expected<void, SemanticError> register_snapshot_ids(SemanticIdRegistry& registry,
                                                         const vesk_ui::SemanticsSnapshot& snapshot);

}  // namespace vesk_app
