// Focus candidates: which nodes can take focus, and the scopes, roving groups and directions
// recorded on the way through the document.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ui/layout/focus_candidates.h"

namespace {

using namespace vesk_ui;

LayoutNode candidate_node(ElementKind kind, std::string key, std::vector<LayoutNode> children = {},
                          const std::function<void(Style&)>& style = {}) {
  LayoutNode made;
  made.kind = std::move(kind);
  made.key = make_shared_text(std::move(key));
  // Callers without a style edit pass an empty function, and calling an empty `std::function`
  // would throw.
  if (style) style(made.style);
  made.children = std::move(children);
  return made;
}

LayoutNode button(std::string key, const std::function<void(Style&)>& style = {}) {
  return candidate_node(ElementKind{ElementKind::Button{"OK"}}, std::move(key), {}, style);
}

LayoutNode candidate_box(std::string key, std::vector<LayoutNode> children = {},
                         const std::function<void(Style&)>& style = {}) {
  return candidate_node(ElementKind{ElementKind::Box{}}, std::move(key), std::move(children), style);
}

// Property 87 holds the focus spec. As the tests below use it, its fields are tab index, scope,
// roving group and autofocus, in that order.
void focus_spec(Style& style, FocusSpec spec) { style.put<87>(std::move(spec)); }

std::vector<std::string> keys(const FocusCandidates& candidates) {
  std::vector<std::string> out;
  for (const FocusEntry& entry : candidates.entries) out.push_back(entry.key);
  return out;
}

TEST(CollectFocusables, FocusabilityAndSkippedSubtrees) {
  std::vector<LayoutNode> roots;
  // Pushing into a vector moves each node in, where a braced list would have to copy it.
  roots.push_back(candidate_box("root", [] {
    std::vector<LayoutNode> children;
    children.push_back(button("plain"));
    children.push_back(button("disabled", [](Style& s) { s.set_states(UiInteractionStyle{false, true, true, true, {}}); }));
    // A button with no interaction states set is a candidate, as "plain" shows, but one given a
    // default-made `UiInteractionStyle` is not.
    children.push_back(button("not-focusable", [](Style& s) { s.set_states(UiInteractionStyle{}); }));
    children.push_back(candidate_box("tabbable", {}, [](Style& s) { focus_spec(s, FocusSpec{std::int32_t{3}, {}, {}, true}); }));
    children.push_back(candidate_box("box"));
    children.push_back(candidate_node(ElementKind{ElementKind::Link{"a", "b"}}, "link"));
    // The button inside would qualify by itself. Its absence from the result shows that property
    // 78 takes out the whole subtree, not just the box that carries it.
    children.push_back(candidate_box("inert", [] { std::vector<LayoutNode> c; c.push_back(button("under-inert")); return c; }(),
                           [](Style& s) { s.put<78>(true); }));
    children.push_back(candidate_box("hidden-a11y", [] { std::vector<LayoutNode> c; c.push_back(button("under-hidden")); return c; }(),
                           [](Style& s) { s.put<69>(1); }));
    children.push_back(button("ghost", [](Style& s) { s.set_prop_91(); }));
    children.push_back(button("rtl", [](Style& s) { s.update_direction(1); }));
    return children;
  }()));
  roots.push_back(button("second-root"));

  const FocusCandidates candidates = collect_focusables(roots);
  // Entries come in document order, one root after the other. A plain box is left out, while
  // "tabbable" gets in through the tab index in its focus spec and the link needs no spec at all.
  EXPECT_EQ(keys(candidates), (std::vector<std::string>{"plain", "tabbable", "link", "rtl", "second-root"}));
  EXPECT_EQ(candidates.entries[1].tab_index, 3);
  EXPECT_TRUE(candidates.entries[1].autofocus);
  EXPECT_EQ(candidates.entries[0].tab_index, 0);
  // Directions are recorded only where a node sets one, so five candidates yield a single pair.
  EXPECT_EQ(candidates.directions, (std::vector<std::pair<std::string, std::uint8_t>>{{"rtl", 1}}));
}

// The tree is outer(inner(in-inner), after-inner, toolbar(tool)) followed by "outside". "outer"
// and "inner" declare a scope but no tab index, so they shape the paths without being candidates;
// the toolbar has tab index 0 and is one itself.
TEST(CollectFocusables, ScopePathsAndRovingGroups) {
  std::vector<LayoutNode> inner_children;
  inner_children.push_back(button("in-inner"));
  std::vector<LayoutNode> outer_children;
  outer_children.push_back(candidate_box("inner", std::move(inner_children),
                               [](Style& s) { focus_spec(s, FocusSpec{{}, FocusScope::Return, {}, false}); }));
  outer_children.push_back(button("after-inner"));
  std::vector<LayoutNode> toolbar_children;
  toolbar_children.push_back(button("tool"));
  outer_children.push_back(candidate_box("toolbar", std::move(toolbar_children), [](Style& s) {
    focus_spec(s, FocusSpec{std::int32_t{0}, {}, RovingFocus{Axis::Horizontal, true}, false});
  }));
  std::vector<LayoutNode> roots;
  roots.push_back(candidate_box("outer", std::move(outer_children),
                      [](Style& s) { focus_spec(s, FocusSpec{{}, FocusScope::Trap, {}, false}); }));
  roots.push_back(button("outside"));

  const FocusCandidates candidates = collect_focusables(roots);
  // Fatal on mismatch, because the checks below index up to `entries[4]`.
  ASSERT_EQ(keys(candidates), (std::vector<std::string>{"in-inner", "after-inner", "toolbar", "tool", "outside"}));
  // Scope paths run from the outermost scope inwards. "inner" must be dropped again when its
  // subtree ends, which is why "after-inner" has only "outer", and "outside" has none.
  EXPECT_EQ(candidates.entries[0].scope_path, (std::vector<std::string>{"outer", "inner"}));
  EXPECT_EQ(candidates.entries[1].scope_path, (std::vector<std::string>{"outer"}));
  EXPECT_TRUE(candidates.entries[4].scope_path.empty());
  // The declaring node is not in its own group; its descendants are.
  EXPECT_EQ(candidates.entries[2].roving, std::nullopt);
  // The group takes the declaring node's key as its name and carries over the axis and flag from
  // its `RovingFocus`.
  EXPECT_EQ(candidates.entries[3].roving, (RovingGroup{"toolbar", Axis::Horizontal, true}));
  EXPECT_EQ(candidates.entries[1].roving, std::nullopt);
  // Scopes are listed in the order they are entered, so the enclosing one comes first.
  EXPECT_EQ(candidates.scopes,
            (std::vector<std::pair<std::string, FocusScope>>{{"outer", FocusScope::Trap}, {"inner", FocusScope::Return}}));
}

}  // namespace
