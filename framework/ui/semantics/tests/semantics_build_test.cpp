/*
 * Tests of the flat accessibility node list built from hand-made layout trees, and of the lookups
 * run over such trees and lists. The small factories below make laid-out nodes with a kind, key,
 * style entries and rectangle, so a test needs no real layout pass. Single trees go through a
 * helper that starts with an empty shared state, no clip and the identity transform, then keeps
 * the result beside that state for inspection. The surface tests call the outer entry point
 * instead, which adds the joining of roots, scaling and rectangle checks. Many tests are tables
 * whose rows carry a name that is printed on failure.
 */
#include "framework/ui/semantics/semantics_build.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/tests/tree_fixture_nodes.h"
#include "framework/ui/text_editor/edit_protocol.h"
#include "framework/ui/theme/theme.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_ui {
namespace {

using testing::laid_node;
using testing::style_entry;

// The rectangle is given by its edges (x0, y0, x1, y1), not as position and size. The default of
// 100 by 100 keeps bounds well formed in tests that are about something else.
LayoutNode box(std::string key, std::vector<LayoutNode> children = {}, std::vector<EntryRef> style = {},
               std::array<float, 4> rect = {0, 0, 100, 100}) {
  return laid_node(ElementKind{ElementKind::Box{}}, std::move(key), rect[0], rect[1], rect[2], rect[3],
                   std::move(children), std::move(style));
}
// Takes its arguments in another order than `box`: style comes before the rectangle and the
// children last, so an initialiser moved from one helper to the other has to be rearranged.
LayoutNode of_kind(ElementKind kind, std::string key, std::vector<EntryRef> style = {},
                   std::array<float, 4> rect = {0, 0, 100, 100}, std::vector<LayoutNode> children = {}) {
  return laid_node(std::move(kind), std::move(key), rect[0], rect[1], rect[2], rect[3], std::move(children),
                   std::move(style));
}
// Goes through the widget factory, because a text input has no element kind of its own here: it is
// held by a Leaf node, as the theme search test checks.
LayoutNode field_node(std::string key, TextInputValue value, std::vector<EntryRef> style = {}) {
  return of_kind(text_input_widget_kind(std::move(value)), std::move(key), std::move(style));
}
TextInputValue input_value(std::string value, bool focused = false) {
  TextInputValue record;
  record.value = std::move(value);
  record.focused = focused;
  return record;
}
// Property 82 carries the input spec. With the password type set, the build masks the value and
// fills `grapheme_ends`.
EntryRef password_spec() {
  InputSpec spec;
  spec.input_type = static_cast<std::uint8_t>(InputType::Password);
  return style_entry<82>(Boxed<InputSpec>(spec));
}
// Disabling is read from the interaction states in property 85, so the same entry can be put on a
// node of any kind or role.
EntryRef disabled_state() {
  UiInteractionStyle states;
  states.disabled = true;
  return style_entry<85>(Boxed<UiInteractionStyle>(states));
}

// Keeps the shared state beside the result, because nodes appended before an error stay in the
// list and the focused ID is recorded there, not in the returned value. `node` throws on an
// unknown ID, so a missing node fails the test instead of dereferencing null. The reference it
// gives points into `build`, so the `Built` object must outlive it.
struct Built {
  std::expected<std::optional<std::string>, SemanticsError> result;
  SemanticsBuild build;
  const SemanticNode& node(std::string_view id) const {
    const SemanticNode* found = find_by_name(build.nodes, id);
    if (found == nullptr) throw std::runtime_error("no node " + std::string(id));
    return *found;
  }
};
// A new `SemanticsBuild` for each call means used IDs and the focused node do not carry over from
// one tree to the next.
Built build_tree(const LayoutNode& root) {
  Built built;
  built.result = build_semantics_node(built.build, root, std::nullopt, vesk_math::Affine2d::identity());
  return built;
}
// Turns success into "ok", so that passing and failing trees can share one table of expected
// texts.
std::string error_text(const LayoutNode& root) {
  const Built built = build_tree(root);
  return built.result ? std::string("ok") : to_string(built.result.error());
}

TEST(SemanticsBuild, ErrorsStopTheBuildWithTheirTexts) {
  struct Case {
    const char* name;
    LayoutNode root;
    const char* text;
  };
  std::vector<Case> cases;
  cases.push_back({"a key of spaces", box("r", {box("  ")}), "semantic node IDs must be non-empty"});
  // This key is blank and the node is also left out, yet the error is still expected: the ID is
  // checked before the properties that leave a node out. The next two rows fix the same order for
  // properties 78 and 91.
  cases.push_back({"a blank key left out by 69", box(" ", {}, {style_entry<69>(std::uint8_t{1})}),
                   "semantic node IDs must be non-empty"});
  cases.push_back({"a blank key left out by 78", box("\t", {}, {style_entry<78>(true)}),
                   "semantic node IDs must be non-empty"});
  // U+00A0 is a no-break space, which an ASCII whitespace test would let through, so blankness has
  // to be judged by Unicode whitespace.
  cases.push_back({"a blank key left out by 91", box(" \u00A0", {}, {style_entry<91>(true)}),
                   "semantic node IDs must be non-empty"});
  cases.push_back({"a reused key", box("r", {box("a"), box("a")}), "duplicate semantic node ID: a"});
  // Focus is unique across the whole build, not just among siblings. The message names the two
  // nodes in the order they are built, hence a before b.
  cases.push_back({"two focused text inputs",
                   box("r", {field_node("a", input_value("1", true)), field_node("b", input_value("2", true))}),
                   "multiple focused semantic nodes: a, b"});
  cases.push_back({"one focused text input", box("r", {field_node("a", input_value("1", true)), field_node("b", input_value("2"))}),
                   "ok"});
  for (const Case& c : cases) EXPECT_EQ(error_text(c.root), c.text) << c.name;
}

TEST(SemanticsBuild, ALeftOutNodeHidesItsSubtreeAndLeavesItsIdsFree) {
  // "h" is left out together with its child "x", and both keys are then used again by visible
  // siblings. Recording an ID before finding that its node is left out would turn this into a
  // duplicate error.
  const LayoutNode root = box("r", {box("h", {box("x")}, {style_entry<78>(true)}), box("x"), box("h")});
  const Built built = build_tree(root);
  ASSERT_TRUE(built.result) << to_string(built.result.error());
  EXPECT_EQ(*built.result, std::optional<std::string>("r"));
  EXPECT_EQ(built.node("r").children, (std::vector<std::string>{"x", "h"}));
  // The three nodes are the visible "x", the visible "h" and "r".
  EXPECT_EQ(built.build.nodes.size(), 3u);
  for (const auto& hidden : {style_entry<69>(std::uint8_t{1}), style_entry<91>(true)}) {
    const Built gone = build_tree(box("r", {}, {hidden}));
    ASSERT_TRUE(gone.result);
    // Being left out is not an error: the outer result holds a value, and that value is an empty
    // optional. The two levels have to be checked apart.
    EXPECT_FALSE(*gone.result);
    EXPECT_TRUE(gone.build.nodes.empty());
  }
  // Property 69 counts by its bit 0 only.
  EXPECT_TRUE(*build_tree(box("r", {}, {style_entry<69>(std::uint8_t{2})})).result);
}

TEST(SemanticsBuild, DescendantsComeBeforeTheirAncestors) {
  const LayoutNode root = box("r", {box("a", {box("a1"), box("a2")}), box("b")});
  const Built built = build_tree(root);
  ASSERT_TRUE(built.result);
  std::vector<std::string> order;
  for (const SemanticNode& node : built.build.nodes) order.push_back(node.id);
  // A parent is appended once its children are done: "a1" and "a2" close before "a", then "b"
  // follows, and the root comes last.
  EXPECT_EQ(order, (std::vector<std::string>{"a1", "a2", "a", "b", "r"}));
}

TEST(SemanticsBuild, ClipsAndTransformsPassDownAndAnAnchoredPopupStartsAfresh) {
  Transform2d shift;
  // Property 89 on the scroll node moves it and its descendants up by 50, so its own 0..100
  // becomes -50..50 vertically.
  shift.translate = {0.0f, -50.0f};
  // An anchor in property 52 makes the popup drop both the inherited clip and the inherited
  // transform, though it is a child of the scroll node.
  const LayoutNode popup = box("popup", {}, {style_entry<52>(Boxed<Anchor>(Anchor{}))}, {10, 200, 60, 250});
  const LayoutNode row = box("row", {}, {}, {0, 80, 100, 120});
  const LayoutNode scroll =
      of_kind(ElementKind{ElementKind::Scroll{}}, "s", {style_entry<89>(shift)}, {0, 0, 100, 100}, {row, popup});
  const Built built = build_tree(box("root", {scroll}, {}, {0, 0, 400, 400}));
  ASSERT_TRUE(built.result);
  EXPECT_FALSE(built.node("root").clip);
  EXPECT_EQ(built.node("s").bounds, (SemanticRect{0, -50, 100, 50}));
  // A Scroll node clips without needing property 55, and its clip is taken after its own
  // transform, so it equals its moved bounds.
  EXPECT_EQ(built.node("s").clip, (SemanticRect{0, -50, 100, 50}));
  // The row moves from 80..120 to 30..70. Bounds are not cut by the clip: they reach down to 70
  // although the clip below ends at 50.
  EXPECT_EQ(built.node("row").bounds, (SemanticRect{0, 30, 100, 70}));
  EXPECT_EQ(built.node("row").clip, (SemanticRect{0, -50, 100, 50}));
  // Equal to the layout rectangle; with the scroll node's shift it would have started at 150
  // instead of 200.
  EXPECT_EQ(built.node("popup").bounds, (SemanticRect{10, 200, 60, 250}));
  EXPECT_FALSE(built.node("popup").clip);
}

// Property 55 makes a box clip to its rectangle, intersected with what it inherits. When the two
// do not overlap, the far edge is raised to the near one, giving an empty but ordered rectangle
// rather than an inverted one.
TEST(SemanticsBuild, AClipWhollyOutsideTheInheritedOneCollapsesOntoItsEdge) {
  const LayoutNode left = box("left", {}, {style_entry<55>(true)}, {0, 0, 50, 50});
  const LayoutNode below = box("below", {}, {style_entry<55>(true)}, {120, 300, 150, 350});
  const Built built = build_tree(box("r", {left, below}, {style_entry<55>(true)}, {100, 0, 200, 100}));
  ASSERT_TRUE(built.result);
  // Horizontally 0..50 meets 100..200: the near edge becomes 100, and the far edge, cut to 50, is
  // raised to 100. The width is 0 and the height stays 50.
  EXPECT_EQ(built.node("left").clip, (SemanticRect{100, 0, 100, 50}));
  // Vertically 300..350 meets 0..100: the near edge stays 300, and the far edge, cut to 100, is
  // raised to 300. The horizontal 120..150 lies inside and is kept.
  EXPECT_EQ(built.node("below").clip, (SemanticRect{120, 300, 150, 300}));
}

// Keeps the order it is given and does not sort. Node actions are in ascending code order, so
// expected lists must be written that way too.
std::vector<std::uint8_t> codes(std::initializer_list<SemanticAction> actions) {
  std::vector<std::uint8_t> out;
  for (SemanticAction a : actions) out.push_back(static_cast<std::uint8_t>(a));
  return out;
}

TEST(SemanticsBuild, ActionsFollowKindRoleExpansionAndTheDisabledFlag) {
  using A = SemanticAction;
  const auto role = [](SemanticRole r) { return style_entry<70>(static_cast<std::uint8_t>(r)); };
  struct Case {
    const char* name;
    LayoutNode node;
    std::vector<std::uint8_t> actions;
  };
  // Expansion acts differently by kind: an expanded select offers both Expand and Collapse, while
  // a box offers just the one that changes its state. Disabling empties a button's list, but a
  // slider loses Focus and keeps Increment and Decrement. A role in property 70 is enough to give
  // a plain box the actions of a control.
  const std::vector<Case> cases{
      {"a button", of_kind(ElementKind{ElementKind::Button{"Go"}}, "n"), codes({A::Focus, A::Click})},
      {"a select expanded", of_kind(ElementKind{ElementKind::Select{}}, "n", {style_entry<68>(std::uint8_t{1})}),
       codes({A::Focus, A::Click, A::Expand, A::Collapse})},
      {"a box expanded", box("n", {}, {style_entry<68>(std::uint8_t{1})}), codes({A::Collapse})},
      {"a box collapsed", box("n", {}, {style_entry<68>(std::uint8_t{0})}), codes({A::Expand})},
      {"a scroll view", of_kind(ElementKind{ElementKind::Scroll{}}, "n"),
       codes({A::ScrollUp, A::ScrollDown, A::ScrollLeft, A::ScrollRight})},
      {"a disabled button", of_kind(ElementKind{ElementKind::Button{"Go"}}, "n", {disabled_state()}), {}},
      {"a slider", box("n", {}, {role(SemanticRole::Slider)}), codes({A::Focus, A::Increment, A::Decrement})},
      {"a disabled slider", box("n", {}, {role(SemanticRole::Slider), disabled_state()}), codes({A::Increment, A::Decrement})},
      {"a checkbox role", box("n", {}, {role(SemanticRole::Checkbox)}), codes({A::Focus, A::Click})},
      {"a dialog", box("n", {}, {role(SemanticRole::Dialog)}), codes({A::Dismiss})},
      {"a plain box", box("n"), {}},
      {"a text input", field_node("n", input_value("v")),
       codes({A::Focus, A::SetValue, A::ReplaceSelectedText, A::SetTextSelection})},
  };
  for (const Case& c : cases) {
    const Built built = build_tree(c.node);
    ASSERT_TRUE(built.result) << c.name;
    EXPECT_EQ(built.node("n").actions, c.actions) << c.name;
  }
}

TEST(SemanticsBuild, LabelsValuesLiveAndStatesAreReadFromTheStyleAndKind) {
  struct Case {
    const char* name;
    LayoutNode node;
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::uint8_t live;
    std::uint8_t checked;
  };
  const auto live = [](std::string text) { return style_entry<66>(OptionalText(std::move(text))); };
  // The live text is trimmed but matched with case, so " polite " gives 1 and "Polite" gives 255.
  // A label of blanks counts as absent and the button's text takes over, whereas a label with
  // content keeps its spaces. A switch reports its state twice, as the value "true" and as checked
  // 1.
  const std::vector<Case> cases{
      {"polite trimmed", box("n", {}, {live(" polite ")}), std::nullopt, std::nullopt, 1, 255},
      {"capitalised", box("n", {}, {live("Polite")}), std::nullopt, std::nullopt, 255, 255},
      {"off and assertive", box("n", {}, {live("assertive")}), std::nullopt, std::nullopt, 2, 255},
      {"a blank label falls back", of_kind(ElementKind{ElementKind::Button{"Go"}}, "n", {style_entry<65>(OptionalText("  "))}),
       "Go", std::nullopt, 255, 255},
      {"a label is kept untrimmed", box("n", {}, {style_entry<65>(OptionalText(" Name "))}), " Name ", std::nullopt, 255,
       255},
      {"a text's value", of_kind(ElementKind{ElementKind::Text{"Hello", 1}}, "n"), "Hello", std::nullopt, 255, 255},
      {"a switch", of_kind(ElementKind{ElementKind::Switch{true}}, "n"), std::nullopt, "true", 255, 1},
      {"a select", of_kind(ElementKind{ElementKind::Select{"v"}}, "n"), std::nullopt, "v", 255, 255},
  };
  for (const Case& c : cases) {
    const Built built = build_tree(c.node);
    ASSERT_TRUE(built.result) << c.name;
    const SemanticNode& node = built.node("n");
    EXPECT_EQ(node.label, c.label) << c.name;
    EXPECT_EQ(node.value, c.value) << c.name;
    EXPECT_EQ(node.live, c.live) << c.name;
    EXPECT_EQ(node.checked, c.checked) << c.name;
  }
}

// A reader would speak an icon's file name: an icon without a label is decoration and is left out,
// and a control that shows only an icon is named by it.
TEST(SemanticsBuild, IconsAreLeftOutOrNameTheControlTheyAreTheOnlyContentOf) {
  const auto icon = [](std::string key, std::string name, std::vector<EntryRef> style = {}) {
    return of_kind(ElementKind{ElementKind::Icon{std::move(name)}}, std::move(key), std::move(style));
  };
  const auto label = [](std::string text) { return style_entry<65>(OptionalText(std::move(text))); };
  const auto button_role = style_entry<70>(static_cast<std::uint8_t>(SemanticRole::Button));
  struct Case {
    const char* name;
    LayoutNode node;
    std::optional<std::string> label;  // of "n"
    std::vector<std::string> children;
  };
  const auto text = [](std::string key, std::string value) {
    return of_kind(ElementKind{ElementKind::Text{std::move(value), 1}}, std::move(key));
  };
  // An icon's name becomes a label by dropping the part up to the slash and turning hyphens into
  // spaces: "lucide/circle-alert" gives "circle alert". The lone icon may sit deeper, as under
  // "b", which stays as a child while the icon goes. A label on the icon is used as it is and also
  // keeps the icon in the tree. With a text or a second icon beside it, an icon no longer names
  // the button.
  const std::vector<Case> cases{
      {"an icon beside a text", box("n", {icon("i", "lucide/check"), text("t", "Inserted")}), std::nullopt, {"t"}},
      {"an icon with a label stays", box("n", {icon("i", "lucide/check", {label("Done")})}), std::nullopt, {"i"}},
      {"a button of one icon", box("n", {box("b", {icon("i", "lucide/circle-alert")})}, {button_role}),
       "circle alert", {"b"}},
      {"a button of one labelled icon", box("n", {icon("i", "lucide/x", {label("Remove")})}, {button_role}),
       "Remove", {"i"}},
      {"a button's own label wins", box("n", {icon("i", "lucide/x")}, {button_role, label("Remove English")}),
       "Remove English", {}},
      {"a button of an icon and a text",
       of_kind(ElementKind{ElementKind::Button{""}}, "n", {}, {0, 0, 100, 100},
               {icon("i", "lucide/plus"), text("t", "Add")}),
       "", {"t"}},
      {"a button of two icons", box("n", {icon("i", "lucide/plus"), icon("j", "lucide/x")}, {button_role}),
       std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Built built = build_tree(c.node);
    ASSERT_TRUE(built.result);
    EXPECT_EQ(built.node("n").label, c.label);
    EXPECT_EQ(built.node("n").children, c.children);
    // Looks at every node built, not just "n", so a raw icon name used as a label anywhere in the
    // tree is caught.
    for (const SemanticNode& node : built.build.nodes) {
      EXPECT_FALSE(node.label && node.label->starts_with("lucide/")) << node.id;
    }
  }
}

TEST(SemanticsBuild, ATextInputIsATextFieldAndAPasswordOnlyShowsItsMask) {
  TextInputValue plain = input_value("hello", true);
  // With no label set, the placeholder serves as the label, while the typed text stays in the
  // value.
  plain.placeholder = "Name";
  const Built built = build_tree(field_node("n", plain));
  ASSERT_TRUE(built.result);
  const SemanticNode& node = built.node("n");
  EXPECT_EQ(node.role, 8);
  EXPECT_EQ(node.label, "Name");
  EXPECT_EQ(node.value, "hello");
  EXPECT_FALSE(node.grapheme_ends);
  EXPECT_EQ(built.build.focused, "n");

  // The text has 100 grapheme clusters but 199 UTF-16 units: 1 for "a", 2 for the emoji's
  // surrogate pair, and 98 times 2 for "e" with its combining accent. The differing widths show
  // whether ends are counted in units, code points or bytes.
  std::string secret = "a\U0001F600";  // one unit, then two
  for (int i = 0; i < 98; ++i) secret += "e\u0301";
  const Built masked = build_tree(field_node("p", input_value(secret), {password_spec()}));
  ASSERT_TRUE(masked.result);
  const SemanticNode& field = masked.node("p");
  std::string bullets;
  for (int i = 0; i < 64; ++i) bullets += "\u2022";
  EXPECT_EQ(field.value, bullets);
  ASSERT_TRUE(field.grapheme_ends);
  // 65 entries are the leading 0 plus one for each of the 64 bullets.
  ASSERT_EQ(field.grapheme_ends->size(), 65u);
  EXPECT_EQ(field.grapheme_ends->front(), 0u);
  EXPECT_EQ((*field.grapheme_ends)[1], 1u);
  EXPECT_EQ((*field.grapheme_ends)[2], 3u);
  // The 64th cluster itself ends at 3 + 62 * 2 = 127, but the last entry is stretched to 199, so
  // the capped mask still spans the whole value.
  EXPECT_EQ(field.grapheme_ends->back(), utf16_length(secret));

  const Built empty = build_tree(field_node("e", input_value(""), {password_spec()}));
  EXPECT_EQ(empty.node("e").value, "");
  // An empty password has no clusters, so just the leading 0 remains; the list is present, not
  // missing.
  EXPECT_EQ(empty.node("e").grapheme_ends, (std::vector<std::uint32_t>{0}));
}

TEST(SurfaceSemantics, JoinsRootsScalesAndChecksTheRectangles) {
  const auto ids = [](const SemanticsSnapshot& s) {
    std::vector<std::string> out;
    for (const SemanticNode& n : s.nodes) out.push_back(n.id);
    return out;
  };
  const std::vector<LayoutNode> one{box("a", {}, {}, {0, 0, 10, 10})};
  const auto single = build_surface_semantics(one, 2.0f);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->root, "a");
  // A single root is its own snapshot root, with no gathering node added.
  EXPECT_EQ(ids(*single), std::vector<std::string>{"a"});
  EXPECT_EQ(single->nodes[0].bounds, (SemanticRect{0, 0, 20, 20}));

  const std::vector<LayoutNode> two{box("a", {}, {}, {0, 0, 10, 10}),
                                    box("b", {}, {style_entry<55>(true)}, {20, 5, 30, 40})};
  const auto joined = build_surface_semantics(two, 1.0f);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->root, kSurfaceSemanticRoot);
  EXPECT_EQ(ids(*joined), (std::vector<std::string>{"a", "b", std::string(kSurfaceSemanticRoot)}));
  const SemanticNode& root = joined->nodes.back();
  EXPECT_EQ(root.children, (std::vector<std::string>{"a", "b"}));
  // The smallest near edges and largest far edges of the two roots: x from 0 to 30, y from 0 to
  // 40.
  EXPECT_EQ(root.bounds, (SemanticRect{0, 0, 30, 40}));
  EXPECT_EQ(root.role, 0);

  // The gathering node's ID counts as used like any other, so a root that already has it collides
  // once a second root makes gathering necessary.
  const std::vector<LayoutNode> taken{box(std::string(kSurfaceSemanticRoot)), box("b")};
  ASSERT_FALSE(build_surface_semantics(taken, 1.0f));
  EXPECT_EQ(to_string(build_surface_semantics(taken, 1.0f).error()),
            "duplicate semantic node ID: vesk:surface-semantic-root");

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<LayoutNode> broken{box("bad", {}, {}, {0, 0, nan, 10})};
  EXPECT_EQ(to_string(build_surface_semantics(broken, 1.0f).error()), "invalid design bounds on bad");
  const std::vector<LayoutNode> clipped{box("c", {}, {style_entry<55>(true)}, {0, 0, 10, 10})};
  // The layout rectangle is fine here; the NaN scale spoils both the bounds and the clip, and the
  // bounds are reported because they are checked first.
  EXPECT_EQ(to_string(build_surface_semantics(clipped, nan).error()), "invalid design bounds on c");
  const std::vector<LayoutNode> focus{field_node("f", input_value("x", true))};
  EXPECT_EQ(build_surface_semantics(focus, 1.0f)->focused, "f");
}

TEST(SemanticQueries, FindByNameGivesTheFirstNodeWithTheId) {
  std::vector<SemanticNode> nodes(3);
  nodes[0].id = "a";
  nodes[1].id = "b";
  nodes[1].role = 1;
  nodes[2].id = "b";
  // Compares addresses, since two nodes share the ID: the result must be the earlier element of
  // the caller's own vector, not a copy.
  EXPECT_EQ(find_by_name(nodes, "b"), &nodes[1]);
  EXPECT_EQ(find_by_name(nodes, "c"), nullptr);
  EXPECT_EQ(find_by_name(nodes, "B"), nullptr);
}

TEST(SemanticQueries, FirstScrollMetricsMeasureTheFirstScrollNode) {
  const auto scroll = [](float offset, std::vector<LayoutNode> children) {
    // The scroll node starts at y 100 and is 100 high, so a mix-up of absolute and relative child
    // positions would show in the results.
    return of_kind(ElementKind{ElementKind::Scroll{offset}}, "s", {}, {0, 100, 50, 200}, std::move(children));
  };
  EXPECT_FALSE(first_scroll_metrics(box("r")));
  // A child reaching 250 gives 150 below the top, plus the offset.
  EXPECT_EQ(first_scroll_metrics(box("r", {scroll(30, {box("c", {}, {}, {0, 100, 50, 250})})})),
            (ScrollMetrics{"s", 100, 180, 30}));
  // Children above the top count as reaching the top; a negative offset counts as 0.
  EXPECT_EQ(first_scroll_metrics(scroll(-20, {box("c", {}, {}, {0, 0, 50, 40})})), (ScrollMetrics{"s", 100, 100, -20}));
  // A viewport of no height is reported as 1, the floor for that field.
  EXPECT_EQ(first_scroll_metrics(of_kind(ElementKind{ElementKind::Scroll{}}, "flat", {}, {0, 0, 0, 0}))->viewport_height,
            1.0f);
}

TEST(SemanticQueries, NodeSearchesGiveTheNearestThemeOnThePath) {
  const ThemeHandle outer = theme::theme_or_default();
  const auto own = std::make_shared<theme::Theme>();
  // Two nodes are keyed "f": the text input under "x" and a plain box after it. The override on
  // "x" applies to "x" itself and to what lies below it, not to "r".
  const LayoutNode tree = box("r", {box("x", {field_node("f", input_value("v"))}, {style_entry<95>(ThemeHandle(own))}),
                                    box("f")});
  const std::optional<FoundLayoutNode> field = find_text_input(tree, "f", outer);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->theme.get(), own.get());
  EXPECT_TRUE(std::holds_alternative<ElementKind::Leaf>(field->node->kind.value));
  const std::optional<FoundLayoutNode> node = find_node(tree, "x", outer);
  EXPECT_EQ(node->theme.get(), own.get());
  EXPECT_EQ(find_node(tree, "r", outer)->theme.get(), outer.get());
  // "x" exists but is a box, so the key alone does not satisfy this search.
  EXPECT_FALSE(find_text_input(tree, "x", outer));

  std::vector<SlotRect> slots;
  // The box around the slot adds no entry, and the rectangle comes back as laid out, with no
  // scaling.
  collect_slots(box("r", {of_kind(ElementKind{ElementKind::Slot{"game"}}, "s1", {}, {1, 2, 3, 4})}), slots);
  EXPECT_EQ(slots, (std::vector<SlotRect>{{"game", {1, 2, 3, 4}}}));
}

}  // namespace
}  // namespace vesk_ui
