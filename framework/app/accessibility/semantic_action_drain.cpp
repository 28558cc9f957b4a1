/*
 * Moves queued assistive requests out of the shared state and validates them as one batch.
 * `drain_semantic_actions` empties the queue under the lock, then runs `check_action_request` over
 * its own vector and gives either the whole batch or the first failure. `ActionDrainError` carries
 * a poisoned state or a refused request, and the `to_string` overloads turn either into text.
 */
#include "framework/app/accessibility/semantic_action_drain.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "framework/base/overloaded.h"
#include "framework/base/white_space.h"

namespace vesk_app {

std::string to_string(SemanticHostError error) {
  switch (error) {
    case SemanticHostError::EmptyNodeId:
      return "semantic host node IDs must be non-empty";
    case SemanticHostError::NonFiniteNumber:
      return "semantic host numeric values must be finite";
    case SemanticHostError::NonFiniteScrollOffset:
      return "semantic host scroll offsets must be finite";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

std::string to_string(const ActionDrainError& error) {
  return std::visit(
      vesk::Overloaded{
          [](SemanticHostError host) { return fmt::format("semantic action refused: {}", to_string(host)); },
          [](const SemanticError& state) {
            return fmt::format("the accessibility adapter's actions could not be drained: {}", to_string(state));
          },
      },
      error.cause);
}

std::expected<void, SemanticHostError> check_action_request(const AccessibilityActionRequest& request) {
  // Trimming serves the test alone; an accepted target keeps its surrounding white space.
  if (vesk::trim_white_space(request.target).empty()) return std::unexpected(SemanticHostError::EmptyNodeId);
  if (const auto* number = std::get_if<accessibility_request::SetNumber>(&request.action)) {
    if (!std::isfinite(number->value)) return std::unexpected(SemanticHostError::NonFiniteNumber);
  }
  if (const auto* scroll = std::get_if<accessibility_request::ScrollTo>(&request.action)) {
    if (!std::isfinite(scroll->x) || !std::isfinite(scroll->y)) {
      return std::unexpected(SemanticHostError::NonFiniteScrollOffset);
    }
  }
  return {};
}

std::expected<std::vector<AccessibilityActionRequest>, ActionDrainError> drain_semantic_actions(
    AccessibilityHost& host) {
  std::vector<AccessibilityActionRequest> requests;
  {
    auto locked = host.lock();
    if (locked.poisoned) return std::unexpected(ActionDrainError{state_poisoned()});
    std::deque<AccessibilityActionRequest>& queue = locked.guard->action_requests;
    requests.reserve(queue.size());
    for (AccessibilityActionRequest& request : queue) requests.push_back(std::move(request));
    // The moved-from entries still sit in the deque; without this they would be drained again next
    // time.
    queue.clear();
  }
  // Runs after the lock is released, so callbacks can queue more requests meanwhile. With three
  // requests and a NaN number in the second, the error is returned and the other two are lost too,
  // since the queue has already been emptied.
  for (const AccessibilityActionRequest& request : requests) {
    if (auto checked = check_action_request(request); !checked)
      return std::unexpected(ActionDrainError{checked.error()});
  }
  return requests;
}

}  // namespace vesk_app
