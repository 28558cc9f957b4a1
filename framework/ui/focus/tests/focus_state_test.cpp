// Tab order, Tab and Shift+Tab with wrap-around, roving groups under the arrows, Home and End,
// and pointer requests for keys outside the tab order.
#include "framework/ui/focus/focus_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vesk_ui {
namespace {

// A plain candidate: no enclosing scopes and no roving group.
FocusCandidate candidate(std::string key, std::int32_t tab_index = 0) {
  return FocusCandidate{std::move(key), {}, std::nullopt, tab_index, false};
}

// Every member carries the same group key, so all members in one test form a single roving group.
FocusCandidate member(std::string key, std::optional<Axis> orientation, bool wrap, std::int32_t tab_index = 0) {
  return FocusCandidate{std::move(key), {}, RovingGroup{"group", orientation, wrap}, tab_index, false};
}

std::optional<std::string> press_focus_key(FocusState& state, const std::vector<FocusCandidate>& candidates,
                                           EditorKey key, KeyModifiers modifiers = {}, bool rtl = false) {
  return focus_move(state, candidates, key, modifiers, rtl);
}

// B and C have indices opposite to their tree order, so sorting must swap them. A and D share
// index 0 and must keep tree order, and E must drop out.
const std::vector<FocusCandidate> kTabIndexed{candidate("A", 0), candidate("B", 2), candidate("C", 1),
                                              candidate("D", 0), candidate("E", -1)};

TEST(FocusOrder, PositiveIndicesFirstThenTreeOrderWithoutNegatives) {
  EXPECT_EQ(focus_order(kTabIndexed, std::nullopt, std::nullopt, {}), (std::vector<std::string>{"C", "B", "A", "D"}));
}

// Each row starts from a fresh state with only the focus set. The order is C, B, A, D, so the rows
// cover entering from no focus, each forward step, the wrap at both ends and keys held with other
// modifiers.
TEST(FocusMove, TabAndShiftTabTable) {
  struct Case {
    std::optional<std::string> focused;
    bool shift;
    KeyModifiers extra;
    EditorKey key;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {std::nullopt, false, {}, editor_key::Tab{}, "C"},
      {std::nullopt, true, {}, editor_key::Tab{}, "D"},
      {"C", false, {}, editor_key::Tab{}, "B"},
      {"B", false, {}, editor_key::Tab{}, "A"},
      {"A", false, {}, editor_key::Tab{}, "D"},
      {"D", false, {}, editor_key::Tab{}, "C"},
      {"C", true, {}, editor_key::Tab{}, "D"},
      {"A", true, {}, editor_key::Tab{}, "B"},
      // E is not in the order: Tab from it starts over.
      {"E", false, {}, editor_key::Tab{}, "C"},
      {"A", false, KeyModifiers{false, true, false, false}, editor_key::Tab{}, std::nullopt},
      {"A", false, KeyModifiers{false, false, true, false}, editor_key::ArrowDown{}, std::nullopt},
      {"A", false, KeyModifiers{false, false, false, true}, editor_key::Tab{}, std::nullopt},
  };
  for (const Case& c : cases) {
    FocusState state;
    state.focused = c.focused;
    KeyModifiers modifiers = c.extra;
    // The `shift` column overrides whatever the row's `extra` holds for Shift.
    modifiers.shift = c.shift;
    const std::optional<std::string> moved = press_focus_key(state, kTabIndexed, c.key, modifiers);
    EXPECT_EQ(moved, c.expected) << c.focused.value_or("none") << (c.shift ? " shift" : "");
    // A key that moves nothing must leave the old focus in place, not clear it.
    EXPECT_EQ(state.focused, c.expected ? c.expected : c.focused);
    EXPECT_EQ(state.focus_visible, c.expected.has_value());
    // Only a Tab that moves stores the order; in the other rows it stays empty.
    if (c.expected) {
      EXPECT_EQ(state.order, (std::vector<std::string>{"C", "B", "A", "D"}));
    }
  }
}

TEST(FocusRequest, PointerReachesNegativeIndexAndKeepsRingOff) {
  FocusState state;
  // Four Tabs from no focus visit C, B, A and D, a full round that never lands on E.
  for (int i = 0; i < 4; ++i) press_focus_key(state, kTabIndexed, editor_key::Tab{});
  EXPECT_NE(state.focused, "E");
  // E is a known candidate and no trap is open, which is all a request needs despite its index of
  // -1.
  EXPECT_TRUE(focus_request(state, kTabIndexed, "E", true));
  EXPECT_EQ(state.focused, "E");
  EXPECT_FALSE(state.focus_visible);
  EXPECT_TRUE(focus_request(state, kTabIndexed, "A", false));
  EXPECT_TRUE(state.focus_visible);
  // A refused request changes nothing, so the focus stays on A from the request before.
  EXPECT_FALSE(focus_request(state, kTabIndexed, "missing", true));
  EXPECT_EQ(state.focused, "A");
}

// Follows one state through the whole sequence: into the group, along it, out at the end and back
// in. Each step depends on the focus and memory left by the one before.
TEST(RovingGroup, StandsOnceAndTabReturnsToRememberedMember) {
  const std::vector<FocusCandidate> candidates{candidate("before"), member("r1", std::nullopt, false),
                                               member("r2", std::nullopt, false), member("r3", std::nullopt, false),
                                               candidate("after")};
  FocusState state;
  EXPECT_EQ(focus_order(candidates, std::nullopt, std::nullopt, {}),
            (std::vector<std::string>{"before", "r1", "after"}));
  EXPECT_EQ(press_focus_key(state, candidates, editor_key::Tab{}), "before");
  EXPECT_EQ(press_focus_key(state, candidates, editor_key::Tab{}), "r1");
  EXPECT_EQ(press_focus_key(state, candidates, editor_key::ArrowDown{}), "r2");
  // An arrow moves the focus without recomputing the tab order, so the stored order still names r1
  // from the last Tab.
  EXPECT_EQ(state.order, (std::vector<std::string>{"before", "r1", "after"}));
  // The focused member stands for the group, so Tab leaves the group from it.
  EXPECT_EQ(press_focus_key(state, candidates, editor_key::Tab{}), "after");
  // Focus is on "after", so memory decides the representative: the order becomes before, r2,
  // after, and one step back from index 2 lands on r2.
  EXPECT_EQ(press_focus_key(state, candidates, editor_key::Tab{}, KeyModifiers{true, false, false, false}), "r2");
  // The group was entered at r1 and then moved to r2, yet there is one entry, because the later
  // focus replaced the earlier one.
  EXPECT_EQ(state.roving_memory, (std::vector<std::pair<std::string, std::string>>{{"group", "r2"}}));
}

// Covers clamping and wrapping at both ends, arrows across the group's orientation, mirrored
// arrows in right-to-left, and keys or elements that roving ignores. In right-to-left, ArrowLeft
// steps +1, so r1 at index 0 moves to r2.
TEST(RovingGroup, ArrowsHomeAndEndTable) {
  struct Case {
    std::optional<Axis> orientation;
    bool wrap;
    bool rtl;
    std::string from;
    EditorKey key;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {std::nullopt, false, false, "r3", editor_key::ArrowDown{}, "r3"},
      {std::nullopt, true, false, "r3", editor_key::ArrowDown{}, "r1"},
      {std::nullopt, true, false, "r1", editor_key::ArrowUp{}, "r3"},
      {std::nullopt, false, false, "r1", editor_key::ArrowUp{}, "r1"},
      {Axis::Horizontal, false, false, "r2", editor_key::ArrowUp{}, std::nullopt},
      {Axis::Horizontal, false, false, "r2", editor_key::ArrowRight{}, "r3"},
      {Axis::Vertical, false, false, "r2", editor_key::ArrowLeft{}, std::nullopt},
      {Axis::Horizontal, false, true, "r1", editor_key::ArrowLeft{}, "r2"},
      {Axis::Horizontal, false, true, "r2", editor_key::ArrowRight{}, "r1"},
      {std::nullopt, false, false, "r1", editor_key::ArrowLeft{}, "r1"},
      {std::nullopt, false, false, "r2", editor_key::Home{}, "r1"},
      {std::nullopt, false, false, "r2", editor_key::End{}, "r3"},
      {std::nullopt, false, false, "r2", editor_key::PageDown{}, std::nullopt},
      {std::nullopt, false, false, "plain", editor_key::ArrowDown{}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Orientation and wrapping are stored in each member's group data, so the candidates are
    // rebuilt for every row.
    const std::vector<FocusCandidate> candidates{member("r1", c.orientation, c.wrap), member("r2", c.orientation, c.wrap),
                                                 member("r3", c.orientation, c.wrap), candidate("plain")};
    FocusState state;
    state.focused = c.from;
    EXPECT_EQ(press_focus_key(state, candidates, c.key, {}, c.rtl), c.expected) << c.from << " key " << c.key.index();
    // A clamped move such as r3 to r3 still returns a key and so turns the ring on; only an empty
    // result leaves it off.
    EXPECT_EQ(state.focus_visible, c.expected.has_value());
  }
}

TEST(RovingGroup, RepresentativePreference) {
  // Focused member, then remembered, then first with tab index 0, then the first.
  const std::vector<FocusCandidate> candidates{member("r1", std::nullopt, false, -1), member("r2", std::nullopt, false, 0),
                                               member("r3", std::nullopt, false, 3)};
  // r1 comes first in the tree but has index -1, and r3 has index 3, so the first member with
  // index 0 is r2.
  EXPECT_EQ(focus_order(candidates, std::nullopt, std::nullopt, {}), (std::vector<std::string>{"r2"}));
  // Memory outranks the tab index: r1 is chosen although its own index is negative.
  EXPECT_EQ(focus_order(candidates, std::nullopt, std::nullopt, {{"group", "r1"}}), (std::vector<std::string>{"r1"}));
  // The focused r3 wins over the remembered r1.
  EXPECT_EQ(focus_order(candidates, std::nullopt, "r3", {{"group", "r1"}}), (std::vector<std::string>{"r3"}));
  const std::vector<FocusCandidate> negatives{member("n1", std::nullopt, false, -1), member("n2", std::nullopt, false, -2)};
  // With no focus, memory or zero index to go by, the first member stands in. The group stays
  // reachable by Tab, whereas a plain candidate with index -1 would be left out.
  EXPECT_EQ(focus_order(negatives, std::nullopt, std::nullopt, {}), (std::vector<std::string>{"n1"}));
}

TEST(FocusAllowed, InnermostActiveTrapConfines) {
  const std::vector<FocusCandidate> candidates{FocusCandidate{"outside", {}, std::nullopt, 0, false},
                                               FocusCandidate{"inside", {"dialog"}, std::nullopt, 0, false},
                                               FocusCandidate{"nested", {"dialog", "menu"}, std::nullopt, 0, false}};
  // The topmost scope, "menu", is not a trap, so the search passes it and finds "dialog". "nested"
  // is allowed because "dialog" appears in its path, even though it is not the last entry.
  const std::vector<FocusScopeEntry> trap{{"dialog", std::nullopt, true}, {"menu", std::nullopt, false}};
  EXPECT_FALSE(focus_allowed(trap, candidates, std::optional<std::string>("outside")));
  EXPECT_TRUE(focus_allowed(trap, candidates, std::optional<std::string>("inside")));
  EXPECT_TRUE(focus_allowed(trap, candidates, std::optional<std::string>("nested")));
  EXPECT_FALSE(focus_allowed(trap, candidates, std::nullopt));
  // An open scope that is not active confines nothing, so even a candidate with no scope path is
  // allowed.
  const std::vector<FocusScopeEntry> no_trap{{"dialog", std::nullopt, false}};
  EXPECT_TRUE(focus_allowed(no_trap, candidates, std::optional<std::string>("outside")));
}

}  // namespace
}  // namespace vesk_ui
