// Kit menus: initial focus, submenu rows, what pressing rows does, Escape through the key routing,
// row keys, and the Signals a menu tracks.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/input/key_routing.h"
#include "framework/ui/kit/menu.h"
#include "framework/ui/kit/tests/kit_test_support.h"

namespace vesk_ui::kit {
namespace {

using namespace vesk_ui::kit::testing;

// Puts identifier and label first for readability; the leading false makes a row that can be used.
MenuItem menu_action(std::string id, std::string label, std::optional<std::string> shortcut = std::nullopt) {
  return MenuItem{MenuAction{false, std::move(shortcut), std::move(id), std::move(label)}};
}

struct Selections {
  std::vector<std::string> ids;
  MenuCallback callback() {
    // The callback captures `this`, so the Selections object must stay in place and outlive each
    // menu built with it.
    return std::make_shared<const std::function<void(const std::string&)>>(
        [this](const std::string& id) { ids.push_back(id); });
  }
};

// Builds the tree for the state as it is now. The key "m" makes the level "m.menu" and a row
// "m.menu.new". A tree does not follow later writes to the state, so tests build again after
// changing it. The recipe is passed in, so no context frame is needed.
Element built(const MenuState& state, const std::vector<MenuItem>& items, MenuCallback callback = nullptr,
              std::optional<Anchor> anchor = std::nullopt) {
  return menu("m", std::move(anchor), state, items, std::move(callback), std::make_shared<const BuiltInRecipe>());
}

// Positions matter here: separators and headings have no identifier and are keyed by index, so the
// separator at index 1 is "m.menu.sep1" and the heading at index 3 is "m.menu.label3".
std::vector<MenuItem> file_menu() {
  return {menu_action("new", "New"), MenuItem{MenuSeparator{}}, menu_action("open", "Open", "Ctrl+O"),
          MenuItem{MenuHeading{"Recent"}}, MenuItem{MenuSubmenu{"recent", "Recent files", {menu_action("a", "a.txt")}}}};
}

TEST(KitMenu, TheLevelIsAFocusTrapWithRovingRowsAndFocusStartsFirstOrLast) {
  const MenuState state = open_menu_state();
  Anchor button;
  button.target = "file-button";
  const Element level = built(state, file_menu(), nullptr, button);
  EXPECT_EQ(level.name_text(), "m.menu");
  EXPECT_EQ(level.style.role(), static_cast<std::uint8_t>(SemanticRole::Menu));
  EXPECT_EQ(level.style.focus().scope, FocusScope::Trap);
  EXPECT_EQ(level.style.focus().roving, (RovingFocus{Axis::Vertical, true}));
  EXPECT_EQ(level.style.a11y_state().orientation, Axis::Vertical);
  ASSERT_TRUE(level.style.anchor_target().has_value());
  EXPECT_EQ(level.style.anchor_target()->target, "file-button");
  EXPECT_EQ(level.style.surface(), "menu");
  // `focus_last` has not been set yet, so focus starts on the first row.
  EXPECT_TRUE(part(level, "m.menu.new").style.focus().autofocus);
  EXPECT_EQ(part(level, "m.menu.new").style.focus().tab_index, -1);
  EXPECT_EQ(part(level, "m.menu.sep1").style.role(), static_cast<std::uint8_t>(SemanticRole::Separator));
  EXPECT_EQ(std::get<ElementKind::Text>(part(level, "m.menu.label3").kind.value).value, "Recent");
  const Element& shortcut = part(level, "m.menu.open.shortcut");
  EXPECT_EQ(std::get<ElementKind::Text>(shortcut.kind.value).max_lines, 1u);
  EXPECT_EQ(shortcut.style.a11y_hidden(), 1);

  // Clears the anchor kept in the state, while the next build passes none either, so neither place
  // can supply one.
  state.anchor.set(std::nullopt);
  state.focus_last.set(true);
  const Element upwards = built(state, file_menu());
  EXPECT_FALSE(upwards.style.anchor_target().has_value()) << "no anchor: the property is removed";
  EXPECT_FALSE(part(upwards, "m.menu.new").style.focus().autofocus);
  // The last item is a submenu row, which can take the initial focus like a plain action.
  EXPECT_TRUE(part(upwards, "m.menu.recent").style.focus().autofocus);
}

TEST(KitMenu, AClosedMenuBuildsNothing) {
  const MenuState state = kit_menu_state_new();
  const Element closed = built(state, file_menu());
  // A closed menu is still an element, an empty wrapper, so a caller can add it as a child without
  // asking first whether the menu is open.
  EXPECT_TRUE(Element::is_wrapper(closed));
  EXPECT_TRUE(closed.children.empty());
}

TEST(KitMenu, ASubmenuRowAnnouncesItsPopupAndControlsItOnlyWhileOpen) {
  const MenuState state = open_menu_state();
  const Element closed = built(state, file_menu());
  // A reference into `closed`, which must therefore stay alive until the press below.
  const Element& row = part(closed, "m.menu.recent");
  EXPECT_EQ(row.style.a11y_state().has_popup, PopupKind::Menu);
  EXPECT_EQ(row.style.expanded(), 0);
  EXPECT_EQ(row.style.a11y_state().controls, std::nullopt);
  EXPECT_EQ(part(closed, "m.menu.recent.chevron").style.a11y_hidden(), 1);
  // The submenu is not in the tree at all while closed, so a `controls` value would name an
  // element that does not exist.
  EXPECT_FALSE(has_part(closed, "m.menu.recent.menu"));

  // The handler writes to the state and leaves this tree as it is; the submenu appears in the next
  // build.
  press(row);
  EXPECT_EQ(state.path.get_untracked(), (MenuPath{"recent"}));
  Anchor button;
  button.target = "file-button";
  const Element open = built(state, file_menu(), nullptr, button);
  EXPECT_TRUE(open.style.anchor_target().has_value());
  const Element& open_row = part(open, "m.menu.recent");
  EXPECT_EQ(open_row.style.expanded(), 1);
  EXPECT_EQ(open_row.style.a11y_state().controls, "m.menu.recent.menu");
  const Element& submenu = part(open, "m.menu.recent.menu");
  EXPECT_TRUE(part(submenu, "m.menu.recent.menu.a").style.focus().autofocus);
  // The anchor given to this build applies to the root level alone.
  EXPECT_FALSE(submenu.style.anchor_target().has_value()) << "a submenu flows inside its row";
  // This handler is what lets Escape close a submenu; the root level has none, as the key routing
  // test shows.
  EXPECT_NE(submenu.handlers().dismiss, nullptr);
  EXPECT_EQ(open_row.style.surface(), "sidebar-item-active") << "an open submenu row is active";
}

TEST(KitMenu, PressingARowCallsBackThenClosesTheMenu) {
  Selections selections;
  const Signal<bool> wrap(false);
  const Signal<std::string> zoom(std::string("100"));
  const std::vector<MenuItem> items{menu_action("copy", "Copy"), MenuItem{MenuCheck{wrap, "wrap", "Wrap"}},
                                    MenuItem{MenuRadio{zoom, "zoom-150", "150%", "150"}}};
  struct Case {
    const char* row;
    const char* id;
  };
  // Each round starts from a fresh state with anchor, path and `focus_last` all set, so that it
  // shows which of them closing resets. The path "view" names no row here; it only has to be
  // non-empty.
  for (const Case c : {Case{"m.menu.copy", "copy"}, Case{"m.menu.wrap", "wrap"}, Case{"m.menu.zoom-150", "zoom-150"}}) {
    MenuState state = open_menu_state();
    Anchor anchor;
    anchor.target = "edit-button";
    state.anchor.set(anchor);
    state.path.set({"view"});
    state.focus_last.set(true);
    // The tree is a temporary, but it lives until the end of the full expression, so the row
    // reference stays valid during the press.
    EXPECT_EQ(press(part(built(state, items, selections.callback()), c.row)), HandlerResponse::handled_response());
    // The callback gets the row's identifier, not the radio's value: "zoom-150", while the Signal
    // receives "150".
    EXPECT_EQ(selections.ids.back(), c.id);
    EXPECT_FALSE(state.open.get_untracked()) << c.row;
    EXPECT_EQ(state.anchor.get_untracked(), std::nullopt) << c.row;
    EXPECT_TRUE(state.path.get_untracked().empty()) << c.row;
    EXPECT_TRUE(state.focus_last.get_untracked()) << c.row << ": closing leaves it alone";
  }
  // The rows hold handles to the same Signals as these variables, so the writes made by the
  // presses are visible here: false became true and "100" became "150".
  EXPECT_TRUE(wrap.get_untracked());
  EXPECT_EQ(zoom.get_untracked(), "150");

  // The states used above are closed by now and would build nothing, so a new open one is needed
  // to see the marks.
  const MenuState state = open_menu_state();
  const Element checked = built(state, items);
  EXPECT_EQ(part(checked, "m.menu.wrap").style.a11y_state().checked, CheckedState::True);
  EXPECT_EQ(part(checked, "m.menu.zoom-150").style.a11y_state().checked, CheckedState::True);
  EXPECT_EQ(part(checked, "m.menu.zoom-150").style.role(), static_cast<std::uint8_t>(SemanticRole::MenuItemRadio));
}

TEST(KitMenu, EscapeThroughTheKeyRoutingClosesOnlyTheOpenSubmenu) {
  const MenuState state = open_menu_state();
  KeyEvent escape;
  escape.key = editor_key::Escape{};
  {
    const Element root = built(state, file_menu());
    EXPECT_EQ(route_key_event(root, "m.menu.new", escape), KeyRouteResult(key_route::NotHandled{}))
        << "the root level has no dismiss handler";
  }
  // Opens the submenu through the state, without a press; the path is all that the next build
  // needs.
  state.path.set({"recent"});
  const Element open = built(state, file_menu());
  const KeyRouteResult result = route_key_event(open, "m.menu.recent.menu.a", escape);
  ASSERT_TRUE(std::holds_alternative<key_route::Dismissed>(result));
  // The path runs from the root level down to the submenu whose handler was called, although the
  // event started one step deeper, on row "a".
  EXPECT_EQ(std::get<key_route::Dismissed>(result).key_path,
            (std::vector<std::string>{"m.menu", "m.menu.recent", "m.menu.recent.menu"}));
  EXPECT_TRUE(state.path.get_untracked().empty());
  EXPECT_TRUE(state.open.get_untracked()) << "the menu itself stays open";
}

TEST(KitMenu, ArrowsAndTabMoveBetweenLevels) {
  const MenuState state = open_menu_state();
  const Element root = built(state, file_menu());
  KeyEvent forward;
  forward.key = editor_key::ArrowRight{};
  forward.target = "m.menu.recent";
  EXPECT_TRUE(key(part(root, "m.menu.recent"), forward).handled);
  EXPECT_EQ(state.path.get_untracked(), (MenuPath{"recent"}));

  // `root` was built before the submenu opened and does not contain it, so the tree has to be
  // built again.
  const Element open = built(state, file_menu());
  KeyEvent back;
  back.key = editor_key::ArrowLeft{};
  EXPECT_FALSE(key(open, back).handled) << "the root level has no level to go back to";
  // Going back removes the one entry from the path, which closes the submenu and leaves the menu
  // open.
  EXPECT_TRUE(key(part(open, "m.menu.recent.menu"), back).handled);
  EXPECT_TRUE(state.path.get_untracked().empty());

  KeyEvent tab;
  tab.key = editor_key::Tab{};
  // Unlike ArrowLeft, Tab on the root level closes the whole menu.
  EXPECT_TRUE(key(open, tab).handled);
  EXPECT_FALSE(state.open.get_untracked());
}

TEST(MenuRowKeyAndLabel, KeysRowsWithAnIdentifierOnly) {
  const Signal<bool> flag(false);
  // Braces are needed: with round brackets around `std::string()` the line would declare a
  // function instead of a Signal.
  const Signal<std::string> group{std::string()};
  struct Case {
    MenuItem item;
    std::optional<std::pair<std::string, std::string>> expected;
  };
  // The prefix is used as given and joined with a dot: "m" and "copy" give "m.copy", without the
  // ".menu" that a built level adds to its key.
  const Case cases[] = {
      {menu_action("copy", "Copy"), std::pair<std::string, std::string>{"m.copy", "Copy"}},
      {MenuItem{MenuCheck{flag, "wrap", "Wrap"}}, std::pair<std::string, std::string>{"m.wrap", "Wrap"}},
      {MenuItem{MenuRadio{group, "small", "Small", "s"}}, std::pair<std::string, std::string>{"m.small", "Small"}},
      {MenuItem{MenuSubmenu{"more", "More", {}}}, std::pair<std::string, std::string>{"m.more", "More"}},
      {MenuItem{MenuSeparator{}}, std::nullopt},
      {MenuItem{MenuHeading{"Heading"}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(menu_row_key_and_label("m", c.item), c.expected);
}

TEST(KitMenu, TrackingReadsTheStateAndEveryRowSignalDownIntoSubmenus) {
  const MenuState state = open_menu_state();
  const Signal<bool> nested(false);
  const Signal<std::string> group(std::string("a"));
  // The check sits inside a submenu that is closed at first, so tracking must go through the items
  // themselves and not through the rows on screen.
  const std::vector<MenuItem> items{
      MenuItem{MenuRadio{group, "a", "A", "a"}},
      MenuItem{MenuSubmenu{"more", "More", {MenuItem{MenuCheck{nested, "deep", "Deep"}}}}}};
  int runs = 0;
  const Signal<int> tracked = computed([&] {
    menu_track_signals(state, items);
    return ++runs;
  });
  EXPECT_EQ(tracked.get_untracked(), 1);
  // Each write changes a value, because an equal one would notify nobody. The first closes the
  // menu, so the remaining four also show that a closed menu goes on tracking its Signals.
  const std::vector<std::function<void()>> writes{
      [&] { state.open.set(false); },       [&] { state.anchor.set(Anchor{}); }, [&] { state.path.set({"more"}); },
      [&] { group.set("b"); },             [&] { nested.set(true); },
  };
  int expected = 1;
  for (const auto& write : writes) {
    write();
    // One more run for each write: the count goes from 1 to 6. Reading after every write keeps
    // several of them from being merged into a single rerun.
    EXPECT_EQ(tracked.get_untracked(), ++expected);
  }
  // This changes the value too, from false to true, so the unchanged count means that the Signal
  // is not read by the tracking.
  state.focus_last.set(true);
  EXPECT_EQ(tracked.get_untracked(), expected) << "focus_last only says where focus starts when the menu opens";
}

}  // namespace
}  // namespace vesk_ui::kit
