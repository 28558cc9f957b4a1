/*
 * Computes where keyboard focus goes and records it in a `FocusState` that the caller owns. A key
 * press enters through `focus_move`, which either walks the tab order or steps inside the focused
 * roving group; a direct request enters through `focus_request`, which first checks the innermost
 * trap. Each of these paths ends in `focus_set`, which also updates the group memory that the next
 * tab order reads. The ring flag is set by the callers after `focus_set`, and a refused or
 * unhandled input leaves the state as it was.
 */
#include "framework/ui/focus/focus_state.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "framework/ui/element/name_match.h"

namespace vesk_ui {
namespace {

// An absent scope admits every candidate. The key may match anywhere in the path, so candidates in
// scopes nested inside `scope` count as inside it.
bool in_scope(const FocusCandidate& candidate, const std::optional<std::string>& scope) {
  return !scope || std::ranges::find(candidate.scope_path, *scope) != candidate.scope_path.end();
}

// The returned pointer refers into `memory`, so it must not be kept across a change to that
// vector.
const std::string* remembered(const RovingMemory& memory, const std::string& group) {
  for (const auto& [name, key] : memory) {
    if (name == group) return &key;
  }
  return nullptr;
}

// The group's members in tree order, restricted to `scope`.
std::vector<const FocusCandidate*> group_members(std::span<const FocusCandidate> candidates, const std::string& group,
                                                 const std::optional<std::string>& scope) {
  std::vector<const FocusCandidate*> members;
  for (const FocusCandidate& candidate : candidates) {
    if (candidate.roving && candidate.roving->key == group && in_scope(candidate, scope)) members.push_back(&candidate);
  }
  return members;
}

// `members` must not be empty, because the last resort is `front()`. A remembered key that no
// longer names a member is passed over and the later rules decide.
const FocusCandidate* representative(std::span<const FocusCandidate* const> members,
                                     const std::optional<std::string>& current, const std::string* memory) {
  for (const FocusCandidate* member : members) {
    if (entry_has_name(member->key, current)) return member;
  }
  if (memory != nullptr) {
    for (const FocusCandidate* member : members) {
      if (member->key == *memory) return member;
    }
  }
  for (const FocusCandidate* member : members) {
    if (member->tab_index == 0) return member;
  }
  return members.front();
}

std::optional<std::string> move_tab(FocusState& state, std::span<const FocusCandidate> candidates, bool backwards) {
  // Passing the current focus makes a focused roving member stand for its group, so Tab steps out
  // of the group from that member.
  std::vector<std::string> order =
      focus_order(candidates, innermost_trap(state.scopes), state.focused, state.roving_memory);
  if (order.empty()) return std::nullopt;
  std::optional<std::size_t> j;
  if (state.focused) {
    if (auto at = std::ranges::find(order, *state.focused); at != order.end()) {
      j = static_cast<std::size_t>(at - order.begin());
    } else if (const FocusCandidate* focused = find_focus_candidate(candidates, state.focused);
               focused != nullptr && focused->roving) {
      // The focused member itself may be missing from the order, for instance when it lies outside
      // the trap while others of its group are inside. Its group's entry then serves as the
      // starting point.
      for (std::size_t i = 0; i < order.size() && !j; ++i) {
        const FocusCandidate* entry = find_focus_candidate(candidates, order[i]);
        if (entry != nullptr && entry->roving && entry->roving->key == focused->roving->key) j = i;
      }
    }
  }
  const std::size_t n = order.size();
  // Without a starting point, Tab enters at the first entry and Shift+Tab at the last.
  std::size_t next = backwards ? n - 1 : 0;
  // Adding `n` before subtracting keeps the unsigned index from underflowing: with four entries,
  // going back from 0 gives (0 + 4 - 1) % 4 = 3.
  if (j) next = backwards ? (*j + n - 1) % n : (*j + 1) % n;
  std::string chosen = order[next];
  focus_set(state, candidates, chosen);
  state.focus_visible = true;
  state.order = std::move(order);
  return chosen;
}

// The step is +1 or -1 in member order, and nothing for a key that does not apply. A group without
// an orientation accepts both axes; right-to-left swaps only the horizontal arrows.
std::optional<int> roving_step(const EditorKey& key, const std::optional<Axis>& orientation, bool right_to_left) {
  const bool vertical_only = orientation == Axis::Vertical;
  const bool horizontal_only = orientation == Axis::Horizontal;
  if (std::holds_alternative<editor_key::ArrowLeft>(key)) {
    if (vertical_only) return std::nullopt;
    return right_to_left ? 1 : -1;
  }
  if (std::holds_alternative<editor_key::ArrowRight>(key)) {
    if (vertical_only) return std::nullopt;
    return right_to_left ? -1 : 1;
  }
  if (std::holds_alternative<editor_key::ArrowUp>(key)) return horizontal_only ? std::nullopt : std::optional<int>(-1);
  if (std::holds_alternative<editor_key::ArrowDown>(key)) return horizontal_only ? std::nullopt : std::optional<int>(1);
  return std::nullopt;
}

std::optional<std::string> move_roving(FocusState& state, std::span<const FocusCandidate> candidates,
                                       const EditorKey& key, bool right_to_left) {
  const FocusCandidate* focused = find_focus_candidate(candidates, state.focused);
  if (focused == nullptr || !focused->roving) return std::nullopt;
  const RovingGroup& group = *focused->roving;
  // Members are not filtered by tab index, so arrows also reach those with a negative one, which
  // Tab may never stop at.
  const std::vector<const FocusCandidate*> members = group_members(candidates, group.key, std::nullopt);
  // Compares addresses, which works because both `focused` and the members point into the same
  // `candidates` span.
  const auto at = std::ranges::find(members, focused);
  if (at == members.end()) return std::nullopt;
  // Signed arithmetic is needed because a step back from the first member gives -1.
  const auto count = static_cast<std::int64_t>(members.size());
  const std::int64_t f = at - members.begin();
  std::int64_t chosen = 0;
  if (std::holds_alternative<editor_key::Home>(key)) {
    chosen = 0;
  } else if (std::holds_alternative<editor_key::End>(key)) {
    chosen = count - 1;
  } else if (const std::optional<int> step = roving_step(key, group.orientation, right_to_left)) {
    // With three members and wrapping, -1 from index 0 gives (-1 % 3 + 3) % 3 = 2; the extra
    // addition is needed because `%` keeps the negative sign. Without wrapping, 2 + 1 is clamped
    // to 2, and the unchanged key is still returned as a move.
    chosen = group.wrap ? ((f + *step) % count + count) % count : std::clamp<std::int64_t>(f + *step, 0, count - 1);
  } else {
    return std::nullopt;
  }
  std::string key_chosen = members[static_cast<std::size_t>(chosen)]->key;
  focus_set(state, candidates, key_chosen);
  state.focus_visible = true;
  return key_chosen;
}

}  // namespace

const FocusCandidate* find_focus_candidate(std::span<const FocusCandidate> candidates,
                                           const std::optional<std::string>& key) {
  for (const FocusCandidate& candidate : candidates) {
    if (entry_has_name(candidate.key, key)) return &candidate;
  }
  return nullptr;
}

std::optional<std::string> innermost_trap(std::span<const FocusScopeEntry> scopes) {
  // Scopes that are open but not traps are skipped, so a trap keeps confining focus beneath them.
  for (auto entry = scopes.rbegin(); entry != scopes.rend(); ++entry) {
    if (entry->active) return entry->scope_key;
  }
  return std::nullopt;
}

std::vector<std::string> focus_order(std::span<const FocusCandidate> candidates, const std::optional<std::string>& scope,
                                     const std::optional<std::string>& current, const RovingMemory& roving_memory) {
  std::vector<const FocusCandidate*> listed;
  std::vector<std::string> groups_seen;
  for (const FocusCandidate& candidate : candidates) {
    if (!in_scope(candidate, scope)) continue;
    if (!candidate.roving) {
      if (candidate.tab_index >= 0) listed.push_back(&candidate);
      continue;
    }
    const std::string& group = candidate.roving->key;
    // A group takes the place of its first member in scope, whichever member ends up representing
    // it.
    if (std::ranges::find(groups_seen, group) != groups_seen.end()) continue;
    groups_seen.push_back(group);
    // Never empty, since the candidate at hand is itself a member in scope; `representative`
    // relies on that.
    const std::vector<const FocusCandidate*> members = group_members(candidates, group, scope);
    listed.push_back(representative(members, current, remembered(roving_memory, group)));
  }
  std::vector<const FocusCandidate*> positive;
  for (const FocusCandidate* candidate : listed) {
    if (candidate->tab_index > 0) positive.push_back(candidate);
  }
  std::ranges::stable_sort(positive, {}, &FocusCandidate::tab_index);
  std::vector<std::string> order;
  order.reserve(listed.size());
  for (const FocusCandidate* candidate : positive) order.push_back(candidate->key);
  for (const FocusCandidate* candidate : listed) {
    // Testing for `<= 0` instead of `== 0` keeps a roving group whose representative has a
    // negative index. Plain candidates with negative indices were already left out above.
    if (candidate->tab_index <= 0) order.push_back(candidate->key);
  }
  return order;
}

// The tab index plays no part, so an element that Tab skips can still be focused by request.
bool focus_allowed(std::span<const FocusScopeEntry> scopes, std::span<const FocusCandidate> candidates,
                   const std::optional<std::string>& key) {
  const FocusCandidate* candidate = find_focus_candidate(candidates, key);
  if (candidate == nullptr) return false;
  return in_scope(*candidate, innermost_trap(scopes));
}

// Stores the key without checking that it names a candidate or respects a trap; callers do that
// beforehand. Each group keeps a single memory entry, overwritten in place.
void focus_set(FocusState& state, std::span<const FocusCandidate> candidates, const std::string& key) {
  if (const FocusCandidate* candidate = find_focus_candidate(candidates, key); candidate != nullptr && candidate->roving) {
    const std::string& group = candidate->roving->key;
    auto entry = std::ranges::find(state.roving_memory, group, &std::pair<std::string, std::string>::first);
    if (entry != state.roving_memory.end()) {
      entry->second = key;
    } else {
      state.roving_memory.emplace_back(group, key);
    }
  }
  state.focused = key;
}

std::optional<std::string> focus_move(FocusState& state, std::span<const FocusCandidate> candidates,
                                      const EditorKey& key, KeyModifiers modifiers, bool right_to_left) {
  // Shift is not tested here because it reverses Tab; the arrows, Home and End ignore it.
  if (modifiers.control || modifiers.alt || modifiers.meta) return std::nullopt;
  if (std::holds_alternative<editor_key::Tab>(key)) return move_tab(state, candidates, modifiers.shift);
  return move_roving(state, candidates, key, right_to_left);
}

bool focus_request(FocusState& state, std::span<const FocusCandidate> candidates, const std::string& key,
                   bool from_pointer) {
  if (!focus_allowed(state.scopes, candidates, key)) return false;
  focus_set(state, candidates, key);
  state.focus_visible = !from_pointer;
  return true;
}

}  // namespace vesk_ui
