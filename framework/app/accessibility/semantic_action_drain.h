#pragma once
// Taking the queued action requests out of the shared accessibility state and checking what the
// assistive side sent before it reaches the UI.
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "framework/app/accessibility/accessibility_action_request.h"
#include "framework/app/accessibility/accessibility_host_state.h"
#include "framework/app/accessibility/semantic_error.h"

namespace vesk_app {

enum class SemanticHostError : std::uint8_t { EmptyNodeId, NonFiniteNumber, NonFiniteScrollOffset };

// "semantic host node IDs must be non-empty", "semantic host numeric values must be finite",
// "semantic host scroll offsets must be finite".
std::string to_string(SemanticHostError error);

struct ActionDrainError {
  std::variant<SemanticHostError, SemanticError> cause;
  bool operator==(const ActionDrainError&) const = default;
};

// "semantic action refused: {}" for a refused request; for the state, a sentence of ours followed
// by its text.
std::string to_string(const ActionDrainError& error);

// The target must hold something besides white space, a number must be finite, a scroll offset
// finite on both axes.
std::expected<void, SemanticHostError> check_action_request(const AccessibilityActionRequest& request);

// Every queued request, oldest first, under one short lock; the first refused request drops them
// all (the assistive side sent something malformed, and acting on the rest out of context could
// act on the wrong node).
std::expected<std::vector<AccessibilityActionRequest>, ActionDrainError> drain_semantic_actions(
    AccessibilityHost& host);

}  // namespace vesk_app
