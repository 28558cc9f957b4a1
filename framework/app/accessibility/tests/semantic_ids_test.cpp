/*
 * Builds small snapshots by hand and checks three things: which fault check_snapshot reports, the
 * text to_string gives each error kind, and the numbers register_snapshot_ids hands out. The fault
 * table gives a row one or two faults, so it also pins the order in which the checks run. The
 * registry tests keep one registry across several snapshots, because what matters is what survives
 * from one call to the next.
 */
#include "framework/app/accessibility/semantic_ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vesk_app {
namespace {

using vesk_ui::SemanticNode;
using vesk_ui::SemanticsSnapshot;

// A comparison with NaN is false, so a test written only as x1 < x0 would accept it. The table
// puts NaN in each of the four positions to catch that.
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The role is taken as the raw byte, so a test can hand in any code.
SemanticNode raw_node(std::string id, std::vector<std::string> children = {},
                      vesk_ui::SemanticRect bounds = {0, 0, 10, 10}, std::uint8_t role = 0) {
  SemanticNode n;
  n.id = std::move(id);
  n.children = std::move(children);
  n.bounds = bounds;
  n.role = role;
  return n;
}

// The default root is "r", so a case that is not about the root needs a node of that name, or it
// fails with the missing root instead.
SemanticsSnapshot snapshot(std::vector<SemanticNode> nodes, std::string root = "r",
                           std::optional<std::string> focus = std::nullopt) {
  return SemanticsSnapshot{std::move(root), std::move(nodes), std::move(focus)};
}

// Folds success and failure into one string so that a table row needs a single expected value.
std::string check_text(const SemanticsSnapshot& s) {
  const auto checked = check_snapshot(s);
  return checked ? "ok" : to_string(checked.error());
}

TEST(SemanticChecks, StopAtTheFirstFaultWithItsText) {
  // The root keeps its valid 10 by 10 box and only n gets the bounds under test, so an error that
  // names n can come from nowhere else.
  const auto with_bounds = [](vesk_ui::SemanticRect b) { return snapshot({raw_node("r", {"n"}), raw_node("n", {}, b)}); };
  const auto described = [] {
    SemanticNode a = raw_node("r");
    a.described_by = "gone";
    return snapshot({a});
  };
  const auto labelled = [] {
    SemanticNode a = raw_node("r");
    a.labelled_by = "gone";
    return snapshot({a});
  };
  struct Case {
    const char* name;
    SemanticsSnapshot snapshot;
    std::string text;
  };
  // Taken from to_string rather than spelled out, so these rows pin the error kind and not its
  // wording.
  const std::string empty_id = to_string(SemanticError{SemanticErrorKind::EmptyId, {}, {}});
  // Rows with two faults fix the order. In "bounds before the root" node a runs from x 1 to 0 and
  // the root "r" is missing too, and the bounds are reported. The extent from -3e38 to 3e38 has
  // finite ends, but its width of 6e38 overflows a float.
  const std::vector<Case> cases{
      {"an id of three spaces", snapshot({raw_node("r"), raw_node("   ")}), empty_id},
      {"an id of no-break spaces", snapshot({raw_node("\u00A0\u3000"), raw_node("r")}), empty_id},
      {"ids that differ by a trailing space", snapshot({raw_node("r", {"a", "a "}), raw_node("a"), raw_node("a ")}), "ok"},
      {"the same id twice", snapshot({raw_node("r"), raw_node("a"), raw_node("a")}), "duplicate Vesk semantic ID: a"},
      {"zero size", with_bounds({10, 10, 10, 10}), "ok"},
      {"a difference of -0.0", with_bounds({0.0F, 0.0F, -0.0F, -0.0F}), "ok"},
      {"x1 below x0", with_bounds({10, 10, 9, 10}), "semantic node has invalid bounds: n"},
      {"y1 below y0", with_bounds({10, 10, 10, 9}), "semantic node has invalid bounds: n"},
      {"NaN x0", with_bounds({kNaNF, 0, 1, 1}), "semantic node has invalid bounds: n"},
      {"NaN y0", with_bounds({0, kNaNF, 1, 1}), "semantic node has invalid bounds: n"},
      {"NaN x1", with_bounds({0, 0, kNaNF, 1}), "semantic node has invalid bounds: n"},
      {"NaN y1", with_bounds({0, 0, 1, kNaNF}), "semantic node has invalid bounds: n"},
      {"an infinite extent", with_bounds({0, 0, kInf, 1}), "semantic node has invalid bounds: n"},
      {"an extent past the float range", with_bounds({-3e38F, 0, 3e38F, 1}), "semantic node has invalid bounds: n"},
      {"a root that is not there", snapshot({raw_node("a")}, "r"), "semantic root does not exist: r"},
      {"a focus that is not there", snapshot({raw_node("r")}, "r", "f"), "focused semantic node does not exist: f"},
      {"a missing child", snapshot({raw_node("r", {"a"}), raw_node("a", {"b"})}), "semantic node a references unknown node b"},
      {"a missing describing node", described(), "semantic node r references unknown node gone"},
      {"a missing labelling node", labelled(), "semantic node r references unknown node gone"},
      {"bounds before the root", snapshot({raw_node("a", {}, {1, 1, 0, 0})}, "r"), "semantic node has invalid bounds: a"},
      {"the focus before the references", snapshot({raw_node("r", {"x"})}, "r", "f"),
       "focused semantic node does not exist: f"},
  };
  // EXPECT lets the remaining rows run after a failure, and the streamed name tells which row it
  // was.
  for (const Case& c : cases) EXPECT_EQ(check_text(c.snapshot), c.text) << c.name;
}

TEST(SemanticChecks, EveryKindHasItsText) {
  // Of these kinds, only DanglingReference uses the second string, for the id that was not found.
  const std::vector<std::pair<SemanticError, std::string>> fixed{
      {{SemanticErrorKind::DuplicateId, "a", {}}, "duplicate Vesk semantic ID: a"},
      {{SemanticErrorKind::MissingRoot, "r", {}}, "semantic root does not exist: r"},
      {{SemanticErrorKind::DanglingReference, "a", "b"}, "semantic node a references unknown node b"},
      {{SemanticErrorKind::MissingFocus, "f", {}}, "focused semantic node does not exist: f"},
      {{SemanticErrorKind::InvalidBounds, "n", {}}, "semantic node has invalid bounds: n"},
  };
  for (const auto& [error, text] : fixed) EXPECT_EQ(to_string(error), text);
  // The three sentences of our own say what went wrong, each differently.
  const std::string empty = to_string(SemanticError{SemanticErrorKind::EmptyId, {}, {}});
  const std::string exhausted = to_string(SemanticError{SemanticErrorKind::RegistryExhausted, {}, {}});
  const std::string poisoned = to_string(state_poisoned());
  EXPECT_NE(empty.find("non-empty"), std::string::npos);
  EXPECT_NE(exhausted.find("exhausted"), std::string::npos);
  EXPECT_NE(poisoned.find("poisoned"), std::string::npos);
}

constexpr std::uint8_t kTextField = static_cast<std::uint8_t>(vesk_ui::SemanticRole::TextField);

TEST(SemanticIds, NumbersComeFromOneCounterAndAreNeverHandedOutTwice) {
  SemanticIdRegistry registry;
  // Nodes are numbered in snapshot order: r takes 1, t takes 2, and t, being a text field, takes 3
  // as well for its text. The counter is left at 4.
  const SemanticsSnapshot first = snapshot({raw_node("r", {"t"}), raw_node("t", {}, {0, 0, 1, 1}, kTextField)});
  ASSERT_TRUE(register_snapshot_ids(registry, first));
  EXPECT_EQ(registry.numbers, (std::map<std::string, std::uint64_t>{{"r", 1}, {"t", 2}}));
  EXPECT_EQ(registry.text_numbers, (std::map<std::string, std::uint64_t>{{"t", 3}}));
  EXPECT_EQ(registry.ids, (std::map<std::uint64_t, std::string>{{1, "r"}, {2, "t"}}));
  EXPECT_EQ(registry.text_ids, (std::map<std::uint64_t, std::string>{{3, "t"}}));
  EXPECT_EQ(registry.next_number, 4u);

  // Registering the same snapshot again must change nothing, the counter included, so whole
  // registries are compared.
  const SemanticIdRegistry after_first = registry;
  ASSERT_TRUE(register_snapshot_ids(registry, first));
  EXPECT_EQ(registry, after_first);

  // A node that comes back keeps its number; a new one gets the next, even after others left.
  ASSERT_TRUE(register_snapshot_ids(registry, snapshot({raw_node("n"), raw_node("r", {"n"})})));
  // This snapshot lists n before r, yet r keeps 1 and n takes 4. The absent t still holds 2, so
  // its number cannot pass to another node.
  EXPECT_EQ(registry.numbers.at("r"), 1u);
  EXPECT_EQ(registry.numbers.at("n"), 4u);
  EXPECT_EQ(registry.numbers.at("t"), 2u);
  EXPECT_EQ(registry.next_number, 5u);
}

TEST(SemanticIds, AnExhaustedCounterFailsAndKeepsWhatItHandedOut) {
  SemanticIdRegistry registry;
  // Leaves room for one number. Node a takes max - 1, which moves the counter to max, and b then
  // fails.
  registry.next_number = std::numeric_limits<std::uint64_t>::max() - 1;
  const auto registered = register_snapshot_ids(registry, snapshot({raw_node("a"), raw_node("b"), raw_node("r", {"a", "b"})}));
  ASSERT_FALSE(registered);
  EXPECT_EQ(registered.error().kind, SemanticErrorKind::RegistryExhausted);
  EXPECT_EQ(registry.numbers,
            (std::map<std::string, std::uint64_t>{{"a", std::numeric_limits<std::uint64_t>::max() - 1}}));
  // The counter rests at max instead of wrapping to 0, so old numbers cannot come round again.
  EXPECT_EQ(registry.next_number, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace vesk_app
