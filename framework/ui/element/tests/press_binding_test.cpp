/*
 * Checks what binding a press handler writes into an element, and how the ready-made handlers for
 * menus, choices, switches and form fields change the signals they are given. Press binding is
 * compared through the interaction bytes and the marker property 94, with and without a theme in
 * the context. The menu tests share a fixture whose state starts open; they call a handler
 * directly and then read the signals untracked. Death tests cover a handler that outlives its
 * signal's owner and a style entry whose payload does not fit its id. The motion factory, once
 * installed, stays until it is replaced, so its test removes it again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/element/control_handlers.h"
#include "framework/ui/element/element.h"
#include "framework/ui/element/menu_handlers.h"
#include "framework/ui/element/tests/role_widget.h"
#include "framework/ui/owner.h"
#include "framework/ui/setup_context.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using vesk_ui::testing::RoleWidget;

// Provides a theme for as long as the object lives. Frames are pushed and popped as a stack, so
// these objects must end in the reverse order of their creation, and a copy would pop a second
// time.
struct ThemeProvided {
  explicit ThemeProvided(std::shared_ptr<theme::Theme> theme) {
    ContextFrame frame;
    frame.emplace(vesk::type_identity<theme::Theme>(), std::move(theme));
    push_context_frame(std::move(frame));
  }
  ~ThemeProvided() { pop_context_frame(); }
};

// Each call makes a new object, so two handlers can be told apart by pointer.
SharedHandler handler() { return std::make_shared<const PressHandler>([](const PressArgument&) { return HandlerResponse{}; }); }

ElementKind leaf_reporting(SemanticRole role) {
  return ElementKind{ElementKind::Leaf{std::make_shared<RoleWidget>(role)}};
}

TEST(PressBinding, SettingsFollowThePressClassAndTheProvidedTheme) {
  struct Case {
    const char* what;
    ElementKind kind;
    bool themed;
    // a and b are the expected interaction bytes 0 and 2; bytes 1 and 3 stay at kUnsetOverride in
    // every case. With no theme, a is 0xFF and b is the press class: 0 for a button or text field,
    // 1 for a switch or checkbox, 2 for an option.
    std::uint8_t a;
    std::uint8_t b;
  };
  const std::vector<Case> cases{
      {"switch, no theme", ElementKind{ElementKind::Switch{}}, false, 0xFF, 1},
      {"option, no theme", ElementKind{ElementKind::Option{}}, false, 0xFF, 2},
      {"button, no theme", ElementKind{ElementKind::Button{}}, false, 0xFF, 0},
      {"checkbox leaf, no theme", leaf_reporting(SemanticRole::Checkbox), false, 0xFF, 1},
      {"text field leaf, no theme", leaf_reporting(SemanticRole::TextField), false, 0xFF, 0},
      {"button, themed", ElementKind{ElementKind::Button{}}, true, 10, 20},
      {"switch, themed", ElementKind{ElementKind::Switch{}}, true, 11, 21},
      {"option, themed", ElementKind{ElementKind::Option{}}, true, 12, 22},
  };
  auto themed = std::make_shared<theme::Theme>();
  // The press class indexes both triples, the first feeding byte 0 and the second byte 2. A switch
  // has class 1, so it gets 11 and 21.
  themed->press_table = {theme::PressTriple{10, 11, 12}, theme::PressTriple{20, 21, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The optional is local to the loop body, so a themed case's frame is popped before the next
    // case runs.
    std::optional<ThemeProvided> provided;
    if (c.themed) provided.emplace(themed);
    Element element = Element::on_press(Element::new_element(c.kind, "e"), handler());
    EXPECT_EQ(element.interaction, (InteractionBytes{c.a, kUnsetOverride, c.b, kUnsetOverride}));
    EXPECT_TRUE(element.style.prop_94());
  }
}

TEST(PressBinding, AThemeWithOnlyOneTripleSetLeavesTheOtherAtItsUnsetRule) {
  auto theme = std::make_shared<theme::Theme>();
  // The marker in the first place unsets the whole triple: an option would otherwise read 1 from
  // the third place, but 0xFF is expected. The second triple is judged on its own and still gives
  // 9.
  theme->press_table = {theme::PressTriple{theme::press_triple_unset, 1, 1}, theme::PressTriple{7, 8, 9}};
  ThemeProvided provided(theme);
  Element element = Element::on_press(Element::new_element(ElementKind{ElementKind::Option{}}, "o"), handler());
  EXPECT_EQ(element.interaction[0], 0xFF);
  EXPECT_EQ(element.interaction[2], 9);
}

TEST(PressBinding, PressingTwiceKeepsTheSecondHandlerAndOneEntry) {
  const SharedHandler first = handler();
  const SharedHandler second = handler();
  Element element = Element::new_element(ElementKind{ElementKind::Button{}}, "b");
  const Style before = element.style;
  element = Element::on_press(std::move(element), first);
  element = Element::on_press(std::move(element), second);
  EXPECT_EQ(element.handlers().press, second);
  // The second binding finds the marker entry already there and must not append another.
  ASSERT_EQ(element.style.size(), 1u);
  EXPECT_EQ(element.style.entries()[0]->id(), 94);
  EXPECT_TRUE(element.style.prop_94());
  // The shared style the element started from is untouched.
  EXPECT_FALSE(before.prop_94());
}

// ---- the menu handlers ----

std::optional<Anchor> button_anchor() {
  Anchor anchor;
  anchor.target = "button";
  return anchor;
}

// The menu starts open, anchored to "button", with an empty path. The callback captures this, so a
// handler made from it must not outlive the fixture.
struct MenuFixture : ::testing::Test {
  MenuState state{Signal<bool>(true), Signal<bool>(false), Signal<std::optional<Anchor>>(button_anchor()),
                  Signal<MenuPath>(MenuPath{})};
  std::vector<std::string> called;
  MenuCallback callback = std::make_shared<const std::function<void(const std::string&)>>(
      [this](const std::string& id) { called.push_back(id); });

  // Closing means three writes: open goes false, the anchor is cleared and the path is emptied.
  void expect_closed() {
    EXPECT_FALSE(state.open.get_untracked());
    EXPECT_EQ(state.anchor.get_untracked(), std::nullopt);
    EXPECT_TRUE(state.path.get_untracked().empty());
  }
};

TEST_F(MenuFixture, AChoiceRowPressedTwiceWritesOnceButCallsAndClosesBothTimes) {
  Signal<std::string> selected(std::string("a"));
  const SharedPressHandler press = menu_choice_row_press_handler("b", "row-b", callback, selected, state);
  // Counting writes shows what the value alone cannot: the second press finds "b" already selected
  // and must not write it again, so the count rises by one over two presses.
  const std::uint64_t start = selected.cell()->write_count;
  EXPECT_TRUE((*press)(PressArgument{}).handled);
  expect_closed();
  // Reopened so that the second press has something to close.
  state.open.set(true);
  EXPECT_TRUE((*press)(PressArgument{}).handled);
  EXPECT_EQ(selected.get_untracked(), "b");
  EXPECT_EQ(selected.cell()->write_count, start + 1);
  EXPECT_EQ(called, (std::vector<std::string>{"row-b", "row-b"}));
  expect_closed();
}

TEST_F(MenuFixture, RowAndCheckRowCallThenClose) {
  Signal<bool> checked(false);
  EXPECT_EQ((*menu_row_press_handler("plain", callback, state))(PressArgument{}), HandlerResponse::handled_response());
  expect_closed();
  // The check row flips its signal from false to true and also reports its id through the
  // callback.
  EXPECT_TRUE((*menu_check_row_press_handler("check", callback, checked, state))(PressArgument{}).handled);
  EXPECT_TRUE(checked.get_untracked());
  EXPECT_EQ(called, (std::vector<std::string>{"plain", "check"}));
}

TEST_F(MenuFixture, PathOperations) {
  state.path.set(MenuPath{"a", "b"});
  const std::uint64_t start = state.path.cell()->write_count;
  // The path has two entries, so popping to 2 or to 5 removes nothing, and it must not count as a
  // write either.
  menu_pop_to(state.path, 2);
  menu_pop_to(state.path, 5);
  EXPECT_EQ(state.path.cell()->write_count, start);
  // Opening at a level keeps that many entries and appends the new one: level 1 keeps "a", drops
  // "b" and adds "c". Level 9 lies past the end, so everything is kept and "d" simply follows,
  // while level 0 below replaces the whole path.
  menu_open_submenu(state.path, 1, "c");
  EXPECT_EQ(state.path.get_untracked(), (MenuPath{"a", "c"}));
  menu_open_submenu(state.path, 9, "d");
  EXPECT_EQ(state.path.get_untracked(), (MenuPath{"a", "c", "d"}));
  (*submenu_row_press_handler("e", state.path, 0))(PressArgument{});
  EXPECT_EQ(state.path.get_untracked(), (MenuPath{"e"}));

  // A level closed alone pops itself; at depth 0 there is nothing to pop; true closes it all.
  state.path.set(MenuPath{"a", "b"});
  (*menu_level_close_handler(state, 2))(false);
  EXPECT_EQ(state.path.get_untracked(), (MenuPath{"a"}));
  (*menu_level_close_handler(state, 0))(false);
  EXPECT_EQ(state.path.get_untracked(), (MenuPath{"a"}));
  // Popping a level changes the path only; the menu itself stays open.
  EXPECT_TRUE(state.open.get_untracked());
  (*menu_level_close_handler(state, 1))(true);
  expect_closed();
}

// The direction flag decides which arrow means back: the left one normally, the right one when it
// is set.
KeyEvent key(EditorKey code, bool rtl = false) {
  KeyEvent event;
  event.key = code;
  event.right_to_left = rtl ? 1 : 0;
  return event;
}
KeyEvent typed(std::string text, std::optional<std::string> target = std::nullopt) {
  KeyEvent event;
  event.key = editor_key::Character{std::move(text)};
  event.target = std::move(target);
  return event;
}

TEST_F(MenuFixture, MenuKeys) {
  // A typed search starts after the target row, wraps round, ignores case and matches from the
  // start of the text. From "big", the last row, "b" wraps past "new" to "bold"; from "bold" it
  // goes on to "big". An unknown target starts at the top, where "o" skips "Bold", which merely
  // contains it, and finds "open".
  const std::vector<MenuRow> rows{{"new", "New"}, {"bold", "Bold"}, {"open", "Open"}, {"big", "Bigger"}};
  struct Case {
    const char* what;
    KeyEvent event;
    std::size_t depth;
    MenuPath path;
    bool handled;
    MenuPath path_after;
    std::optional<std::string> target;
  };
  // Without the modifier this "b" would find "bold"; with control held the key must be left
  // unhandled.
  KeyEvent with_control = typed("b");
  with_control.modifiers.control = true;
  const std::vector<Case> cases{
      {"tab closes", key(editor_key::Tab{}), 1, {"x"}, true, {}, std::nullopt},
      {"back at depth 0", key(editor_key::ArrowLeft{}), 0, {}, false, {}, std::nullopt},
      {"back at depth 2", key(editor_key::ArrowLeft{}), 2, {"x", "y"}, true, {"x"}, std::nullopt},
      {"rtl back at depth 1", key(editor_key::ArrowRight{}, true), 1, {"x"}, true, {}, std::nullopt},
      {"forward is not back", key(editor_key::ArrowRight{}), 1, {"x"}, false, {"x"}, std::nullopt},
      {"typed b from the last row wraps", typed("b", "big"), 0, {}, true, {}, std::string("bold")},
      {"typed b from bold goes on", typed("b", "bold"), 0, {}, true, {}, std::string("big")},
      {"typed B is the same search", typed("B", "big"), 0, {}, true, {}, std::string("bold")},
      {"unknown target starts at the top", typed("o", "gone"), 0, {}, true, {}, std::string("open")},
      {"longer than the label", typed("openx"), 0, {}, false, {}, std::nullopt},
      {"no match", typed("zz"), 0, {}, false, {}, std::nullopt},
      {"a space is not searched", typed(" "), 0, {}, false, {}, std::nullopt},
      {"with control held", with_control, 0, {}, false, {}, std::nullopt},
      {"enter", key(editor_key::Enter{}), 0, {}, false, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state.open.set(true);
    // Both signals are set again for each case because an earlier one may have closed the menu or
    // changed the path.
    state.path.set(c.path);
    const HandlerResponse response = (*menu_key_handler(rows, state, c.depth))(c.event);
    EXPECT_EQ(response.handled, c.handled);
    // A key that is handled also stops propagating, and one that is not handled goes on, so one
    // expected value serves both checks.
    EXPECT_EQ(response.stop_propagation, c.handled);
    EXPECT_EQ(response.target, c.target);
    EXPECT_EQ(state.path.get_untracked(), c.path_after);
  }
  // The table compares only the path, so Tab is run once more to check that the menu really
  // closes.
  state.open.set(true);
  (*menu_key_handler(rows, state, 0))(key(editor_key::Tab{}));
  expect_closed();
}

TEST_F(MenuFixture, SubmenuRowKeys) {
  struct Case {
    const char* what;
    KeyEvent event;
    bool opens;
  };
  // Sets the target on events made by key(), which takes none; typed() already accepts one.
  auto aimed = [](KeyEvent event, std::optional<std::string> target) {
    event.target = std::move(target);
    return event;
  };
  const std::vector<Case> cases{
      {"space", typed(" ", "row"), true},
      {"enter", aimed(key(editor_key::Enter{}), "row"), true},
      {"forward arrow", aimed(key(editor_key::ArrowRight{}), "row"), true},
      {"forward arrow rtl", aimed(key(editor_key::ArrowLeft{}, true), "row"), true},
      {"back arrow", aimed(key(editor_key::ArrowLeft{}), "row"), false},
      {"other target", aimed(key(editor_key::Enter{}), "other"), false},
      {"no target", key(editor_key::Enter{}), false},
      {"typed letter", typed("a", "row"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row opens its submenu at level 1, so a key that opens turns top/old into top/sub, and
    // any other key must leave "old" in place.
    state.path.set(MenuPath{"top", "old"});
    const HandlerResponse response = (*submenu_row_key_handler("row", "sub", state.path, 1))(c.event);
    EXPECT_EQ(response.handled, c.opens);
    EXPECT_EQ(state.path.get_untracked(), c.opens ? (MenuPath{"top", "sub"}) : (MenuPath{"top", "old"}));
  }
}

TEST(ControlHandlers, ChoiceSwitchAndFormField) {
  Signal<std::string> selected(std::string("a"));
  (*choice_select_handler("b", selected))(false);
  // Being told false does not clear the choice or select "b"; only true writes the value.
  EXPECT_EQ(selected.get_untracked(), "a");
  (*choice_select_handler("b", selected))(true);
  EXPECT_EQ(selected.get_untracked(), "b");
  EXPECT_TRUE((*choice_press_handler("c", selected))(PressArgument{}).handled);
  EXPECT_EQ(selected.get_untracked(), "c");

  Signal<bool> on(false);
  // The handler reads the signal at each press instead of remembering its first value, so pressing
  // the same handler twice returns to false.
  const SharedPressHandler toggle = switch_toggle_handler(on);
  (*toggle)(PressArgument{});
  EXPECT_TRUE(on.get_untracked());
  (*toggle)(PressArgument{});
  EXPECT_FALSE(on.get_untracked());

  // The signal follows the flag both ways, but the callback runs only when the flag goes false:
  // the count stays 0 after true and becomes 1 after false.
  int cleared = 0;
  Signal<bool> flag(false);
  const SharedFlagHandler field = form_field_flag_handler(std::function<void()>([&] { ++cleared; }), flag);
  (*field)(true);
  EXPECT_TRUE(flag.get_untracked());
  EXPECT_EQ(cleared, 0);
  (*field)(false);
  EXPECT_FALSE(flag.get_untracked());
  EXPECT_EQ(cleared, 1);

  std::vector<int> seen;
  // The first function decides: its result is returned, and the second runs only if it is true. So
  // (1, 2) records 3, while (-1, 2) returns false and records nothing.
  auto chained = form_field_chained_handler<int, int>(
      [](int a, int) { return a > 0; }, std::function<void(int, int)>([&](int a, int b) { seen.push_back(a + b); }));
  EXPECT_TRUE((*chained)(1, 2));
  EXPECT_FALSE((*chained)(-1, 2));
  EXPECT_EQ(seen, (std::vector<int>{3}));
}

TEST(ControlHandlersDeathTest, AHandlerRunAfterItsOwnerWasDisposedStops) {
  // The signal has to be created inside the block, while the setup scope is the current owner, yet
  // be used after it, hence the optional.
  std::optional<Signal<bool>> on;
  ScopeHandle setup(create_scope(OwnerKind::ComponentSetup));
  {
    CurrentOwnerSwap swap(OwnerScope{setup.scope()});
    on.emplace(false);
  }
  const SharedPressHandler toggle = switch_toggle_handler(*on);
  // Disposing the scope ends the signal it owns while the handler still refers to it, so the press
  // below must stop with the message instead of writing.
  setup.dispose();
  EXPECT_DEATH((*toggle)(PressArgument{}), "used after the Component or scope that created it was disposed");
}

}  // namespace

namespace {

using namespace vesk_ui;

struct CountedMotion final : ElementMotionRecord {
  // Clones are made directly, not through the installed factory, so they do not add to the count
  // in the test below.
  std::unique_ptr<ElementMotionRecord> clone() const override { return std::make_unique<CountedMotion>(); }
  void push_transition(const TransitionSpec&) override {}
  // Compares the type alone: any two of these records are equal.
  bool equals(const ElementMotionRecord& other) const override {
    return dynamic_cast<const CountedMotion*>(&other) != nullptr;
  }
};

TEST(StyleAccessors, TheMotionRecordIsMadeByTheInstalledFactoryWhenMissing) {
  // Without a factory the property is inserted but its record stays missing.
  set_element_motion_factory({});
  Style style = Style::shared_empty();
  EXPECT_FALSE(style.prop_90_record_mut().has_value());
  ASSERT_EQ(style.size(), 1u);

  int made = 0;
  set_element_motion_factory([&made] {
    ++made;
    return std::make_unique<CountedMotion>();
  });
  const Style shared = style;
  // The entry already exists from the call above, so it is the missing record, not a missing
  // entry, that makes the factory run.
  ElementMotionBox& record = style.prop_90_record_mut();
  EXPECT_TRUE(record.has_value());
  EXPECT_EQ(made, 1);
  // The handle that shared the list keeps its own entry, still without a record.
  EXPECT_FALSE(shared.motion().has_value());
  // A record already there is returned as it is.
  style.prop_90_record_mut();
  EXPECT_EQ(made, 1);
  // The factory holds a reference to the local made, so it must be removed before the test
  // returns.
  set_element_motion_factory({});
}

}  // namespace

namespace {

using namespace vesk_ui;

TEST(PressBindingDeathTest, AMarkerEntryOfAnotherKindStopsWithTheUnreachableMessage) {
  // The list is built by hand because the entry is deliberately inconsistent: it carries the
  // marker's id 94 but a 16-bit payload placed at index 21. Binding a press looks the marker up by
  // id, meets the wrong payload and must stop instead of reading it.
  std::vector<EntryRef> entries;
  entries.push_back(EntryRef::make(
      StyleProperty::mismatched_for_testing(94, StyleProperty::Payload(std::in_place_index<21>, std::uint16_t{600}))));
  Element element = Element::new_element(ElementKind{ElementKind::Button{}}, "b");
  element.style = Style::new_style_arc(std::move(entries));
  EXPECT_DEATH(Element::on_press(std::move(element), nullptr), "property ids and variants come from one schema");
}

}  // namespace
