/*
 * Checks a semantic snapshot for structural faults and gives its node ids lasting numbers.
 * check_snapshot only reads the snapshot and reports the first fault, while register_snapshot_ids
 * changes the registry and does not itself look for blank or duplicate ids. Both walk the nodes in
 * snapshot order, so equal input gives the same first fault and, from an equal registry, the same
 * numbers.
 */
#include "framework/app/accessibility/semantic_ids.h"

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string_view>

#include "framework/base/white_space.h"
#include "framework/ui/style/enums.h"

namespace vesk_app {
namespace {

std::unexpected<SemanticError> semantic_fault(SemanticErrorKind kind, std::string id = {}, std::string referenced = {}) {
  return std::unexpected(SemanticError{kind, std::move(id), std::move(referenced)});
}

// A difference of -0.0 (equal corners of opposite sign) passes: only a negative extent is refused.
bool extent_is_valid(float from, float to) {
  // Subtracting two finite corners can still overflow: from -3e38 to 3e38 gives infinity, which is
  // refused. A NaN or infinite far corner also ends up here as a non-finite extent.
  const float extent = to - from;
  return std::isfinite(extent) && !(extent < 0.0F);
}

bool bounds_are_valid(const vesk_ui::SemanticRect& b) {
  return std::isfinite(b[0]) && std::isfinite(b[1]) && extent_is_valid(b[0], b[2]) && extent_is_valid(b[1], b[3]);
}

// Hands out the next number for `id` unless it has one already.
std::expected<void, SemanticError> number(SemanticIdRegistry& registry, std::map<std::string, std::uint64_t>& numbers,
                                          std::map<std::uint64_t, std::string>& ids, const std::string& id) {
  // Known ids return before the exhaustion test, so a snapshot with no new ids still registers
  // after the counter has run out.
  if (numbers.contains(id)) return {};
  // The largest value marks exhaustion and is not handed out, so the increment cannot wrap to 0
  // and reuse numbers.
  if (registry.next_number == std::numeric_limits<std::uint64_t>::max()) {
    return semantic_fault(SemanticErrorKind::RegistryExhausted);
  }
  const std::uint64_t n = registry.next_number++;
  numbers.emplace(id, n);
  ids.insert_or_assign(n, id);
  return {};
}

}  // namespace

std::expected<void, SemanticError> check_snapshot(const vesk_ui::SemanticsSnapshot& snapshot) {
  std::set<std::string_view> seen;
  for (const vesk_ui::SemanticNode& node : snapshot.nodes) {
    if (vesk::trim_white_space(node.id).empty()) return semantic_fault(SemanticErrorKind::EmptyId);
    if (!seen.insert(node.id).second) return semantic_fault(SemanticErrorKind::DuplicateId, node.id);
    if (!bounds_are_valid(node.bounds)) return semantic_fault(SemanticErrorKind::InvalidBounds, node.id);
  }
  if (!seen.contains(snapshot.root)) return semantic_fault(SemanticErrorKind::MissingRoot, snapshot.root);
  if (snapshot.focused && !seen.contains(*snapshot.focused)) {
    return semantic_fault(SemanticErrorKind::MissingFocus, *snapshot.focused);
  }
  // References wait for a second pass because a node may name one that comes later in the list.
  // controls and active_descendant are not checked here.
  for (const vesk_ui::SemanticNode& node : snapshot.nodes) {
    for (const std::string& child : node.children) {
      if (!seen.contains(child)) return semantic_fault(SemanticErrorKind::DanglingReference, node.id, child);
    }
    for (const std::optional<std::string>* reference : {&node.described_by, &node.labelled_by}) {
      if (*reference && !seen.contains(**reference)) {
        return semantic_fault(SemanticErrorKind::DanglingReference, node.id, **reference);
      }
    }
  }
  return {};
}

std::expected<void, SemanticError> register_snapshot_ids(SemanticIdRegistry& registry,
                                                         const vesk_ui::SemanticsSnapshot& snapshot) {
  for (const vesk_ui::SemanticNode& node : snapshot.nodes) {
    if (auto given = number(registry, registry.numbers, registry.ids, node.id); !given) return given;
  }
  // Text numbers follow the node numbers: in a fresh registry, a text field f followed by r gives
  // f = 1, r = 2 and 3 for the text run of f.
  for (const vesk_ui::SemanticNode& node : snapshot.nodes) {
    if (node.role != static_cast<std::uint8_t>(vesk_ui::SemanticRole::TextField)) continue;
    if (auto given = number(registry, registry.text_numbers, registry.text_ids, node.id); !given) return given;
  }
  return {};
}

}  // namespace vesk_app
