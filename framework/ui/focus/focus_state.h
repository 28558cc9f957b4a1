#pragma once
// The keyboard focus of one surface: which element has it, whether its ring shows, the focus
// scopes (traps and return scopes) that are open, the last tab order and the member each roving
// group last focused. The candidates are the layout's focusable nodes (`collect_focusables`); the
// key of the node that declared a roving group is the group's name.
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/element/handler_events.h"
#include "framework/ui/layout/focus_candidates.h"

namespace vesk_ui {

// One candidate: the layout's focus entry, whose scope path lists the enclosing scopes' keys.
using FocusCandidate = FocusEntry;

struct FocusScopeEntry {
  std::string scope_key;
  // The focus when the scope opened, given back when it closes.
  std::optional<std::string> restore_key;
  // The scope is a trap: focus cannot leave it while it is open.
  bool active = false;
  bool operator==(const FocusScopeEntry&) const = default;
};

struct FocusState {
  // Open scopes, the most recent last.
  std::vector<FocusScopeEntry> scopes;
  // The last computed tab order.
  std::vector<std::string> order;
  // (group, key): the member of each roving group that last had focus.
  std::vector<std::pair<std::string, std::string>> roving_memory;
  std::optional<std::string> focused;
  bool focus_visible = false;
  bool operator==(const FocusState&) const = default;
};

using RovingMemory = std::vector<std::pair<std::string, std::string>>;

// The first candidate whose key is `key`; nothing for no key.
const FocusCandidate* find_focus_candidate(std::span<const FocusCandidate> candidates,
                                           const std::optional<std::string>& key);

// The key of the innermost open trap (searched from the top of the stack), if any.
std::optional<std::string> innermost_trap(std::span<const FocusScopeEntry> scopes);

// The keys Tab walks, optionally only those inside `scope`: positive tab indices first (stable by
// index), then the rest in tree order; negative indices are left out, and each roving group stands
// once, by its focused, remembered, first tabbable or first member.
std::vector<std::string> focus_order(std::span<const FocusCandidate> candidates, const std::optional<std::string>& scope,
                                     const std::optional<std::string>& current, const RovingMemory& roving_memory);

// Whether `key` names a candidate inside the innermost open trap (or any candidate without one).
bool focus_allowed(std::span<const FocusScopeEntry> scopes, std::span<const FocusCandidate> candidates,
                   const std::optional<std::string>& key);

// Focuses `key`, remembering it for its roving group.
void focus_set(FocusState& state, std::span<const FocusCandidate> candidates, const std::string& key);

// Tab and Shift+Tab through the order of the innermost trap; the arrows, Home and End within the
// focused roving group. With Control, Alt or Meta held nothing moves. The new focus key, or nothing.
std::optional<std::string> focus_move(FocusState& state, std::span<const FocusCandidate> candidates,
                                      const EditorKey& key, KeyModifiers modifiers, bool right_to_left);

// Grants focus to an allowed key: the ring shows for a keyboard request and not for a pointer's.
bool focus_request(FocusState& state, std::span<const FocusCandidate> candidates, const std::string& key,
                   bool from_pointer);

}  // namespace vesk_ui
