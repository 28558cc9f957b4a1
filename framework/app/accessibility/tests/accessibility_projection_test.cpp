/*
 * Tests how a registered snapshot becomes the platform's tree update: roles, actions, states,
 * relations, text runs and rectangles. The project helper numbers the ids in a fresh registry and
 * then projects, and the Projected it returns keeps the registry so that tests can find a node by
 * its id. The snapshots are not passed through check_snapshot, so they may hold references that
 * name no node.
 */
#include "framework/app/accessibility/accessibility_projection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/semantics/semantic_action.h"

namespace vesk_app {
namespace {

using vesk_ui::SemanticNode;
using vesk_ui::SemanticRole;
using vesk_ui::SemanticsSnapshot;

// Snapshot nodes keep their role as a raw byte rather than the enum.
constexpr std::uint8_t code(SemanticRole role) { return static_cast<std::uint8_t>(role); }

SemanticNode node(std::string id, std::vector<std::string> children = {}, vesk_ui::SemanticRect bounds = {0, 0, 10, 10},
                  SemanticRole role = SemanticRole::GenericContainer) {
  SemanticNode n;
  n.id = std::move(id);
  n.children = std::move(children);
  n.bounds = bounds;
  n.role = code(role);
  return n;
}

// The snapshot registered into a fresh registry and projected.
struct Projected {
  SemanticIdRegistry registry;
  TreeUpdate update;
  // Gives the node's own number, not that of a text run, and throws for an id that was not
  // registered.
  AccessibilityNodeId number(const std::string& id) const { return registry.numbers.at(id); }
  // Searches the update itself, so a node that was numbered but not emitted throws and fails the
  // test.
  const AccessibilityNode& at(AccessibilityNodeId n) const {
    for (const auto& [id, node] : update.nodes) {
      if (id == n) return node;
    }
    throw std::runtime_error("no node " + std::to_string(n));
  }
  const AccessibilityNode& of(const std::string& id) const { return at(number(id)); }
};

Projected project(const SemanticsSnapshot& snapshot, const AccessibilityTransform& transform = {}) {
  Projected p;
  // Must come before the projection, which finds the numbers in the registry.
  EXPECT_TRUE(register_snapshot_ids(p.registry, snapshot));
  p.update = project_accessibility_tree(snapshot, p.registry, transform);
  return p;
}

TEST(AccessibilityProjection, TheTreeDescriptionAndTheFocus) {
  // In the fresh registry a gets 1 and r gets 2, so the root need not have the lowest number. With
  // nothing focused, the focus falls back to the root.
  const SemanticsSnapshot unfocused{"r", {node("a"), node("r", {"a"})}, std::nullopt};
  const Projected p = project(unfocused);
  EXPECT_EQ(p.update.tree, (TreeDescription{p.number("r"), "Vesk", "0.1.6121"}));
  EXPECT_EQ(p.update.focus, p.number("r"));
  // In snapshot order, each under its own number, children by number.
  ASSERT_EQ(p.update.nodes.size(), 2u);
  EXPECT_EQ(p.update.nodes[0].first, p.number("a"));
  EXPECT_EQ(p.of("r").children, (std::vector<AccessibilityNodeId>{p.number("a")}));

  SemanticsSnapshot focused = unfocused;
  focused.focused = "a";
  EXPECT_EQ(project(focused).update.focus, p.number("a"));
}

TEST(AccessibilityProjection, RolesWithTheRootContainerAsTheWindow) {
  const SemanticsSnapshot s{
      "r",
      {node("inner"), node("text", {}, {}, SemanticRole::Text), node("label", {}, {}, SemanticRole::Label),
       node("field", {}, {}, SemanticRole::TextField), node("rule", {}, {}, SemanticRole::Separator),
       node("plain", {}, {}, SemanticRole::Presentation),
       node("r", {"inner", "text", "label", "field", "rule", "plain"})},
      std::nullopt};
  const Projected p = project(s);
  // r and inner share a role, and only r turns into a window because it is the root.
  EXPECT_EQ(p.of("r").role, AccessibilityRole::Window);
  EXPECT_EQ(p.of("inner").role, AccessibilityRole::GenericContainer);
  EXPECT_EQ(p.of("text").role, AccessibilityRole::Label);
  EXPECT_EQ(p.of("label").role, AccessibilityRole::Label);
  EXPECT_EQ(p.of("field").role, AccessibilityRole::TextInput);
  EXPECT_EQ(p.of("rule").role, AccessibilityRole::Splitter);
  EXPECT_EQ(p.of("plain").role, AccessibilityRole::GenericContainer);
  // A root of another role keeps it; the last role and unknown codes.
  EXPECT_EQ(accessibility_role(code(SemanticRole::Dialog), true), AccessibilityRole::Dialog);
  EXPECT_EQ(accessibility_role(code(SemanticRole::Status), false), AccessibilityRole::Status);
  // A code without a role of its own falls back to the generic container instead of failing.
  EXPECT_EQ(accessibility_role(62, false), AccessibilityRole::GenericContainer);
}

TEST(AccessibilityProjection, ActionsAreTheUnionOfTheirPlatformActions) {
  using A = vesk_ui::SemanticAction;
  SemanticNode r = node("r");
  // The input is out of order and names Focus twice, while the result has each platform action
  // once and in a fixed order. Dismiss and the unknown code 200 add no entry of their own.
  for (A a : {A::ScrollRight, A::Focus, A::Dismiss, A::Click, A::Focus})
    r.actions.push_back(static_cast<std::uint8_t>(a));
  r.actions.push_back(200);
  const Projected p = project(SemanticsSnapshot{"r", {r}, std::nullopt});
  EXPECT_EQ(p.of("r").actions, (std::vector<AccessibilityAction>{AccessibilityAction::Focus, AccessibilityAction::Click,
                                                                 AccessibilityAction::ScrollRight}));
  EXPECT_EQ(accessibility_action(static_cast<std::uint8_t>(A::SetTextSelection)),
            AccessibilityAction::SetTextSelection);
}

TEST(AccessibilityProjection, StatesRelationsAndRange) {
  SemanticNode both = node("both");
  // With both states set, checked decides: 1 gives True although pressed is 0.
  both.checked = 1;
  both.pressed = 0;
  SemanticNode pressed = node("pressed");
  pressed.pressed = 2;
  SemanticNode slider = node("slider", {}, {}, SemanticRole::Slider);
  slider.range = vesk_ui::RangeValue{};
  slider.range->now = 3;
  slider.range->min = 1;
  slider.range->max = 9;
  // The range text takes precedence over value, so the projected value is "three" and not "3"; the
  // number itself travels separately as numeric_value.
  slider.range->text = "three";
  slider.value = "3";
  slider.orientation = 1;
  slider.described_by = "both";
  slider.labelled_by = "pressed";
  slider.controls = "both";
  slider.active_descendant = "pressed";
  slider.expanded = 0;
  slider.selected = 1;
  slider.live = 2;
  slider.has_popup = 4;
  slider.disabled = slider.modal = slider.busy = slider.invalid = 1;
  // Not checked by the snapshot checks, and without a number: left out.
  SemanticNode dangling = node("dangling");
  dangling.controls = "nowhere";
  dangling.active_descendant = "nowhere";
  const SemanticsSnapshot s{
      "r", {both, pressed, slider, dangling, node("r", {"both", "pressed", "slider", "dangling"})}, std::nullopt};
  const Projected p = project(s);

  EXPECT_EQ(p.of("both").toggled, AccessibilityToggled::True);
  EXPECT_EQ(p.of("pressed").toggled, AccessibilityToggled::Mixed);
  const AccessibilityNode& n = p.of("slider");
  EXPECT_EQ(n.value, "three");
  EXPECT_EQ(n.numeric_value, 3.0);
  EXPECT_EQ(n.min_numeric_value, 1.0);
  EXPECT_EQ(n.max_numeric_value, 9.0);
  EXPECT_EQ(n.orientation, AccessibilityOrientation::Horizontal);
  EXPECT_EQ(n.described_by, p.number("both"));
  EXPECT_EQ(n.labelled_by, p.number("pressed"));
  EXPECT_EQ(n.controls, p.number("both"));
  EXPECT_EQ(n.active_descendant, p.number("pressed"));
  // Code 0 means a known false, which differs from the not-set code that leaves the optional
  // empty.
  EXPECT_EQ(n.expanded, false);
  EXPECT_EQ(n.selected, true);
  EXPECT_EQ(n.live, AccessibilityLive::Assertive);
  EXPECT_EQ(n.has_popup, AccessibilityPopup::Dialog);
  EXPECT_TRUE(n.disabled && n.modal && n.busy && n.invalid);
  // The "not set" codes leave the states out.
  const AccessibilityNode& plain = p.of("r");
  EXPECT_FALSE(plain.toggled || plain.expanded || plain.selected || plain.orientation || plain.live || plain.has_popup);
  EXPECT_FALSE(p.of("dangling").controls);
  EXPECT_FALSE(p.of("dangling").active_descendant);
}

TEST(AccessibilityProjection, ANodeClippedAwayIsHiddenUnlessFocused) {
  struct Case {
    const char* name;
    vesk_ui::SemanticRect bounds;
    std::optional<vesk_ui::SemanticRect> clip;
    bool focused;
    bool hidden;
  };
  // A node is hidden when it has an area and shares none with its clip. Bounds from y = 100 under
  // a clip ending at 100 only touch it, so they are hidden, while bounds from 90 to 120 overlap by
  // 10 and stay. Empty bounds are not judged by the clip, and focus overrides both an empty clip
  // and a missed one.
  const std::vector<Case> cases{
      {"no clip", {500, 500, 600, 600}, std::nullopt, false, false},
      {"inside its clip", {10, 10, 20, 20}, vesk_ui::SemanticRect{0, 0, 100, 100}, false, false},
      {"partly inside", {90, 90, 120, 120}, vesk_ui::SemanticRect{0, 0, 100, 100}, false, false},
      {"scrolled below its clip", {0, 150, 100, 200}, vesk_ui::SemanticRect{0, 0, 100, 100}, false, true},
      {"touching the clip's edge", {0, 100, 100, 120}, vesk_ui::SemanticRect{0, 0, 100, 100}, false, true},
      {"scrolled away but focused", {0, 150, 100, 200}, vesk_ui::SemanticRect{0, 0, 100, 100}, true, false},
      {"empty bounds outside the clip", {300, 300, 300, 300}, vesk_ui::SemanticRect{0, 0, 100, 100}, false, false},
      {"an empty clip", {10, 10, 20, 20}, vesk_ui::SemanticRect{0, 0, 100, 0}, false, true},
      {"an empty clip while focused", {10, 10, 20, 20}, vesk_ui::SemanticRect{0, 0, 100, 0}, true, false},
  };
  for (const Case& c : cases) {
    SemanticNode n = node("n", {}, c.bounds);
    n.clip = c.clip;
    const Projected p = project(
        SemanticsSnapshot{"r", {n, node("r", {"n"})}, c.focused ? std::optional<std::string>("n") : std::nullopt});
    EXPECT_EQ(p.of("n").hidden, c.hidden) << c.name;
  }
}

TEST(AccessibilityProjection, ScrollViewsClipTheirChildren) {
  // The flag follows from the role; the helper sets no clip on either node.
  const Projected p =
      project(SemanticsSnapshot{"r", {node("s", {}, {}, SemanticRole::ScrollView), node("r", {"s"})}, std::nullopt});
  EXPECT_TRUE(p.of("s").clips_children);
  EXPECT_FALSE(p.of("r").clips_children);
}

TEST(AccessibilityProjection, ATextFieldHasATextRunWithACaretAtTheEnd) {
  SemanticNode field = node("f", {}, {5, 6, 105, 26}, SemanticRole::TextField);
  // The accented letter takes two bytes in UTF-8, so the text has 6 bytes but 5 characters; the
  // caret counts characters, and the lengths 1, 2, 1, 1, 1 count bytes.
  field.value = "h\u00E9llo";
  SemanticNode empty = node("e", {}, {0, 0, 1, 1}, SemanticRole::TextField);
  const Projected p = project(SemanticsSnapshot{"r", {field, empty, node("r", {"f", "e"})}, std::nullopt});
  const AccessibilityNodeId run_number = p.registry.text_numbers.at("f");
  const AccessibilityNode& f = p.of("f");
  ASSERT_FALSE(f.children.empty());
  EXPECT_EQ(f.children.back(), run_number);
  EXPECT_EQ(f.text_selection, (TextSelection{{run_number, 5}, {run_number, 5}}));

  const AccessibilityNode& run = p.at(run_number);
  EXPECT_EQ(run.role, AccessibilityRole::TextRun);
  EXPECT_EQ(run.value, "h\u00E9llo");
  EXPECT_EQ(run.character_lengths, (std::vector<std::uint8_t>{1, 2, 1, 1, 1}));
  EXPECT_EQ(run.bounds, f.bounds);
  // Text runs come after every semantic node, in field order.
  ASSERT_EQ(p.update.nodes.size(), 5u);
  // Indexes 0 to 2 hold f, e and r, so the run of f is the fourth entry.
  EXPECT_EQ(p.update.nodes[3].first, run_number);

  // A field without a value still gets a run, which gives the caret at 0 a node to sit in.
  const AccessibilityNode& empty_run = p.at(p.registry.text_numbers.at("e"));
  EXPECT_EQ(empty_run.value, "");
  EXPECT_TRUE(empty_run.character_lengths.empty());
  EXPECT_EQ(p.of("e").text_selection->anchor.character, 0u);
}

TEST(AccessibilityProjection, MalformedFieldTextReachesTheRunAsReplacementCharacters) {
  SemanticNode field = node("f", {}, {0, 0, 10, 10}, SemanticRole::TextField);
  // 0xFF cannot occur in UTF-8 and is replaced by U+FFFD, three bytes long. Lengths and caret are
  // taken from the replaced text: 1 and 3 bytes, 2 characters.
  field.value = std::string("a\xFF", 2);
  const Projected p = project(SemanticsSnapshot{"f", {field}, std::nullopt});
  const AccessibilityNode& run = p.at(p.registry.text_numbers.at("f"));
  EXPECT_EQ(run.value, "a\uFFFD");
  EXPECT_EQ(run.character_lengths, (std::vector<std::uint8_t>{1, 3}));
  EXPECT_EQ(p.of("f").text_selection->focus.character, 2u);
}

TEST(AccessibilityProjection, TheTransformScalesOffsetsFlipsAndNormalises) {
  const SemanticsSnapshot s{"r", {node("r", {}, {10, 20, 30, 60})}, std::nullopt};
  // Corners become an origin and a size: width 30 - 10 = 20, height 60 - 20 = 40.
  EXPECT_EQ(project(s).of("r").bounds, (AccessibilityRect{10, 20, 20, 40}));
  AccessibilityTransform flip;
  flip.height = 100;
  flip.flip = true;
  // y maps to height - y: 20 -> 80 and 60 -> 40, so the top edge is now at 40.
  EXPECT_EQ(project(s, flip).of("r").bounds, (AccessibilityRect{10, 40, 20, 40}));
  // x runs from 2 * 10 + 5 = 25 to 2 * 30 + 5 = 65, a width of 40. y runs from -20 + 1 = -19 to
  // -60 + 1 = -59; the negative factor swaps the edges, so the smaller one becomes the top and the
  // height stays 40.
  AccessibilityTransform scaled{2.0, 5.0, -1.0, 1.0, 0.0, false};
  EXPECT_EQ(project(s, scaled).of("r").bounds, (AccessibilityRect{25, -59, 40, 40}));
}

}  // namespace
}  // namespace vesk_app
