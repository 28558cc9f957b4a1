// Focus kept in step with successive layouts: traps and return scopes that open and close, a
// focused element that leaves the tree, and the order of the notifications elements hear.
#include "framework/ui/input/focus_sync.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/focus/focus_notify.h"

namespace vesk_ui {
namespace {

using Log = std::vector<std::string>;

// Plain candidates differ only in key, scopes and autofocus; a test that needs a tab index sets it
// afterwards.
FocusCandidate entry(std::string key, std::vector<std::string> scopes = {}, bool autofocus = false) {
  return FocusCandidate{std::move(key), std::move(scopes), std::nullopt, 0, autofocus};
}

// A flat tree whose elements log their focus notifications.
struct Fixture {
  // The tree is built once and keeps its elements throughout a test. Only the candidates passed to
  // sync change, which is why an element that has left the layout can still log its loss of focus.
  Log log;
  Element tree = Element::new_element(ElementKind{ElementKind::Box{}}, "root");
  SurfaceInteraction state;

  // The handlers capture this, so a Fixture must stay where it was built; copying or moving it
  // would leave them writing to the old log.
  explicit Fixture(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      Element element = Element::new_element(ElementKind{ElementKind::Box{}}, key);
      element.handlers_mut().focus_change = std::make_shared<const FocusChangeHandler>(
          [this, key](bool focused) { log.push_back("change:" + key + ":" + (focused ? "true" : "false")); });
      element.handlers_mut().focus_visible = std::make_shared<const FocusVisibleHandler>(
          [this, key](bool visible) { log.push_back("visible:" + key + ":" + (visible ? "true" : "false")); });
      tree.children.push_back(std::move(element));
    }
  }
  // The log is cleared first, so each expectation covers one sync and not the requests made before
  // it.
  void sync(const FocusCandidates& layout) {
    log.clear();
    sync_focus(state, tree, layout);
  }
  // Moves focus through the state alone and has no tree to notify; the log changes only at the
  // next sync.
  std::optional<std::string> tab(const FocusCandidates& layout, bool shift = false) {
    return focus_move(state.focus, layout.entries, editor_key::Tab{}, KeyModifiers{shift, false, false, false}, false);
  }
};

TEST(SyncFocus, TrapTakesFocusConfinesTabAndGivesItBack) {
  Fixture fixture({"open", "other", "d-first", "d-field", "d-last"});
  const FocusCandidates page{{entry("open"), entry("other")}, {}, {}};
  fixture.sync(page);
  EXPECT_TRUE(focus_request_notify(fixture.state, fixture.tree, page, "open"));
  EXPECT_EQ(fixture.state.focus.focused, "open");

  const FocusCandidates with_dialog{{entry("open"), entry("other"), entry("d-first", {"dialog"}),
                                     entry("d-field", {"dialog"}, true), entry("d-last", {"dialog"})},
                                    {{"dialog", FocusScope::Trap}},
                                    {}};
  fixture.sync(with_dialog);
  // Autofocus beats position: d-first comes earlier in the scope, yet d-field takes the focus.
  EXPECT_EQ(fixture.state.focus.focused, "d-field");
  // The old element hears everything before the new one. It loses its ring and then its focus,
  // while the new one gains focus before it is told about the ring.
  EXPECT_EQ(fixture.log, (Log{"visible:open:false", "change:open:false", "change:d-field:true", "visible:d-field:false"}));
  EXPECT_EQ(fixture.state.focus.order, (std::vector<std::string>{"d-first", "d-field", "d-last"}));
  ASSERT_EQ(fixture.state.focus.scopes.size(), 1u);
  EXPECT_EQ(fixture.state.focus.scopes[0], (FocusScopeEntry{"dialog", "open", true}));

  // Starting at d-field, Tab reaches d-last, wraps to d-first, and Shift+Tab wraps back to d-last.
  // The page's own entries are never visited.
  EXPECT_EQ(fixture.tab(with_dialog), "d-last");
  EXPECT_EQ(fixture.tab(with_dialog), "d-first");
  EXPECT_EQ(fixture.tab(with_dialog, true), "d-last");
  // A request for a key outside the open trap is refused and leaves focus where it was.
  EXPECT_FALSE(focus_request_notify(fixture.state, fixture.tree, with_dialog, "other"));
  EXPECT_EQ(fixture.state.focus.focused, "d-last");

  // The ring shows after the keyboard moves, and the next sync says so.
  fixture.sync(with_dialog);
  EXPECT_EQ(fixture.log, (Log{"visible:d-last:true"}));

  // Closing the trap returns focus to open, the key stored when it opened. The ring follows, since
  // the last move came from the keyboard.
  fixture.sync(page);
  EXPECT_EQ(fixture.state.focus.focused, "open");
  EXPECT_TRUE(fixture.state.focus.scopes.empty());
  EXPECT_EQ(fixture.log, (Log{"visible:d-last:false", "change:d-last:false", "change:open:true", "visible:open:true"}));
}

TEST(SyncFocus, ClosingTrapDoesNotRestoreAKeyThatIsGone) {
  Fixture fixture({"open", "field"});
  fixture.sync(FocusCandidates{{entry("open")}, {}, {}});
  // Focus must be on open before the trap appears, or there would be no key to give it back to.
  focus_request_notify(fixture.state, fixture.tree, FocusCandidates{{entry("open")}, {}, {}}, "open");
  fixture.sync(FocusCandidates{{entry("open"), entry("field", {"dialog"})}, {{"dialog", FocusScope::Trap}}, {}});
  EXPECT_EQ(fixture.state.focus.focused, "field");
  // The trap closes in the same layout that removed the element it would give focus back to:
  // focus goes to nothing rather than to a key that names no element.
  fixture.sync(FocusCandidates{{entry("later")}, {}, {}});
  EXPECT_EQ(fixture.state.focus.focused, std::nullopt);
}

TEST(SyncFocus, ReturnScopeConfinesNothingButReturnsFocus) {
  Fixture fixture({"open", "other", "m1", "m2"});
  const FocusCandidates page{{entry("open"), entry("other")}, {}, {}};
  fixture.sync(page);
  focus_request_notify(fixture.state, fixture.tree, page, "open");
  const FocusCandidates with_menu{
      {entry("open"), entry("other"), entry("m1", {"menu"}), entry("m2", {"menu"})}, {{"menu", FocusScope::Return}}, {}};
  fixture.sync(with_menu);
  EXPECT_EQ(fixture.state.focus.focused, "m1");
  // Unlike a trap, a return scope leaves the page's entries in the Tab order beside its own.
  EXPECT_EQ(fixture.state.focus.order, (std::vector<std::string>{"open", "other", "m1", "m2"}));
  // Focus may leave the menu and come back without losing the stored key: closing it from m2 still
  // returns to open.
  EXPECT_TRUE(focus_request_notify(fixture.state, fixture.tree, with_menu, "other"));
  EXPECT_TRUE(focus_request_notify(fixture.state, fixture.tree, with_menu, "m2"));
  fixture.sync(page);
  EXPECT_EQ(fixture.state.focus.focused, "open");
}

TEST(SyncFocus, FocusedElementLeavingHandsFocusToItsSuccessor) {
  Fixture fixture({"a", "b", "c", "d", "e"});
  const FocusCandidates all{{entry("a"), entry("b"), entry("c"), entry("d")}, {}, {}};
  fixture.sync(all);
  focus_request_notify(fixture.state, fixture.tree, all, "b");
  fixture.sync(all);
  // Both b and its neighbour c disappear at once, so the successor is d, the next key of the
  // former order that still exists.
  fixture.sync(FocusCandidates{{entry("a"), entry("d")}, {}, {}});
  EXPECT_EQ(fixture.state.focus.focused, "d");
  EXPECT_EQ(fixture.log, (Log{"visible:b:false", "change:b:false", "change:d:true", "visible:d:false"}));
  // Here d was last in the former order and has no successor. Focus goes to the surviving a and
  // not to the newcomer e.
  fixture.sync(FocusCandidates{{entry("a"), entry("e")}, {}, {}});
  EXPECT_EQ(fixture.state.focus.focused, "a");
  // With no candidate left, a hears that it lost ring and focus, and nothing gains them.
  fixture.sync(FocusCandidates{});
  EXPECT_EQ(fixture.state.focus.focused, std::nullopt);
  EXPECT_EQ(fixture.log, (Log{"visible:a:false", "change:a:false"}));
}

TEST(SyncFocus, OpeningScopeWithoutAutofocusTakesItsFirstInOrderOrNothing) {
  Fixture fixture({"x"});
  FocusCandidate later = entry("later", {"panel"});
  FocusCandidate first = entry("first", {"panel"});
  // The tab index of 1 puts this candidate ahead of later, although it comes second in the list.
  first.tab_index = 1;
  fixture.sync(FocusCandidates{{later, first}, {{"panel", FocusScope::Trap}}, {}});
  EXPECT_EQ(fixture.state.focus.focused, "first");
  Fixture empty({"x"});
  // The trap has no members of its own. Focus stays empty and does not fall on outside, which the
  // trap shuts out.
  empty.sync(FocusCandidates{{entry("outside")}, {{"panel", FocusScope::Trap}}, {}});
  EXPECT_EQ(empty.state.focus.focused, std::nullopt);
}

TEST(SyncFocus, DropsAStalePress) {
  Fixture fixture({"a"});
  // The path ends in a key the tree does not contain, so the sync must drop the press even though
  // the layout has no candidates.
  fixture.state.gesture.press = PressState{1, {"root", "gone"}, 0, nullptr, std::nullopt};
  fixture.sync(FocusCandidates{});
  EXPECT_FALSE(fixture.state.gesture.press);
}

}  // namespace
}  // namespace vesk_ui
