/*
 * Checks the rules a LaunchSpec must meet for its windows, tray and menus, the conversion of
 * shortcuts to menu key equivalents, and the values a new spec starts with. Small builders make
 * parts that pass by default, and each table row changes a fresh spec in one respect before
 * check_windows_tray_menus judges it. Two action types defined here, with the names and formatters
 * that the error messages draw on, exercise the match between menu actions and the event handler.
 */
#include "framework/app/launch_description.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace app_test {
// The action type that the handler in these tests is declared for. It has the same layout as
// ForeignAction, so only the type itself can tell the two apart.
struct ChosenAction {
  int id = 0;
};
struct ForeignAction {
  int id = 0;
};
}  // namespace app_test

// The handler below stores this name, and the mismatch message quotes it as the expected action
// type, so the string must agree with the text in that test case.
template <>
struct vesk::TypeName<app_test::ChosenAction> : vesk::NamedAs<"app_test::ChosenAction"> {};
template <>
struct vesk::TypeName<app_test::ForeignAction> : vesk::NamedAs<"app_test::ForeignAction"> {};

// Inheriting from the string_view formatter supplies parse(); only format() has to be written. The
// result is the text by which an error message shows an action, as in `ForeignAction(7)`.
template <>
struct fmt::formatter<app_test::ChosenAction> : fmt::formatter<std::string_view> {
  auto format(const app_test::ChosenAction& a, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "ChosenAction({})", a.id);
  }
};
template <>
struct fmt::formatter<app_test::ForeignAction> : fmt::formatter<std::string_view> {
  auto format(const app_test::ForeignAction& a, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "ForeignAction({})", a.id);
  }
};

namespace vesk_app {
namespace {

using vesk_input::InputKey;
using vesk_input::Modifiers;
using vesk_input::NamedKey;
using vesk_input::Shortcut;

// The default size is non-zero, so a case that gives only a name can fail on nothing but that
// name.
WindowSpec window(std::string name, std::uint32_t width = 360, std::uint32_t height = 44) {
  WindowSpec spec;
  spec.name = std::move(name);
  spec.width = width;
  spec.height = height;
  return spec;
}

// The byte count is separate from the side length so that a case can make them disagree. A
// matching icon needs side x side x 4 bytes: 1024 for side 16, and 4 for side 1.
TraySpec tray(std::uint32_t side, std::size_t bytes, std::vector<MenuItemSpec> menu = {}) {
  TraySpec spec;
  spec.icon_width = side;
  spec.icon_height = side;
  spec.icon_rgba.assign(bytes, 0);
  spec.menu = std::move(menu);
  return spec;
}

// Without further arguments the item has neither shortcut nor action, which leaves its label as
// the only thing to check.
MenuItemSpec labelled_item(std::string label, std::optional<Shortcut> shortcut = std::nullopt,
                           MenuAction action = nullptr) {
  return MenuItemSpec{ActionItem{std::move(label), true, shortcut, std::move(action)}};
}

// One row of the table: `change` edits a spec that is otherwise at its start values, and the other
// fields tell what the check must then report.
struct SpecCase {
  std::string name;
  std::function<void(LaunchSpec&)> change;
  std::string code;  // empty: passes
  std::string message;
};

TEST(LaunchSpecTest, WindowTrayAndMenuChecks) {
  const auto chosen = make_menu_action(app_test::ChosenAction{1});
  const auto foreign = make_menu_action(app_test::ForeignAction{7});
  // The first member is null; what these cases depend on is the action type name in the second.
  const DesktopEventHandler handler{nullptr, vesk::TypeName<app_test::ChosenAction>::name};
  // Blankness and equality treat spaces differently. A name made of an ASCII space and the wide
  // space U+3000 counts as blank, yet " a" and "a" are two names, and " main" is not the reserved
  // "main". A 0x0 icon with 0 bytes satisfies width x height x 4 but is refused all the same.
  const std::vector<SpecCase> cases = {
      {"nothing declared", [](LaunchSpec&) {}, "", ""},
      {"same name twice", [](LaunchSpec& s) { s.windows = {window("a"), window("b"), window("a")}; },
       "invalid_window", "window `a` is declared twice"},
      {"leading space differs", [](LaunchSpec& s) { s.windows = {window("a"), window(" a")}; }, "", ""},
      {"blank name", [](LaunchSpec& s) { s.windows = {window(" \u3000")}; }, "invalid_window",
       "window names must be non-empty"},
      {"main", [](LaunchSpec& s) { s.windows = {window("main")}; }, "invalid_window",
       "`main` names the root Component's window; pick another window name"},
      {"spaced main", [](LaunchSpec& s) { s.windows = {window(" main")}; }, "", ""},
      {"zero width", [](LaunchSpec& s) { s.windows = {window("w", 0, 44)}; }, "invalid_window",
       "window `w` must have a non-zero size, got 0x44"},
      {"icon exact", [](LaunchSpec& s) { s.tray = tray(16, 1024); }, "", ""},
      {"icon short", [](LaunchSpec& s) { s.tray = tray(16, 1023); }, "invalid_tray",
       "tray icon is 16x16 but has 1023 bytes; it needs width x height x 4 RGBA bytes"},
      {"icon empty", [](LaunchSpec& s) { s.tray = tray(0, 0); }, "invalid_tray",
       "tray icon is 0x0 but has 0 bytes; it needs width x height x 4 RGBA bytes"},
      {"tray label of spaces", [](LaunchSpec& s) { s.tray = tray(1, 4, {labelled_item("   ")}); }, "invalid_tray",
       "menu items and menus need a label"},
      {"menu label of spaces",
       [](LaunchSpec& s) { s.menu_bar = std::vector<MenuSpec>{MenuSpec{"File", {labelled_item("   ")}, true}}; },
       "invalid_menu_bar", "menu items and menus need a label"},
      {"blank menu title",
       [](LaunchSpec& s) { s.menu_bar = std::vector<MenuSpec>{MenuSpec{" ", {labelled_item("Open")}, true}}; },
       "invalid_menu_bar", "menu items and menus need a label"},
      {"blank label in a nested submenu",
       [](LaunchSpec& s) {
         // The outer label is fine and the inner one is empty, so this passes only if the check
         // descends into submenus.
         s.tray = tray(1, 4, {MenuItemSpec{Submenu{"More", true, {labelled_item("")}}}});
       },
       "invalid_tray", "menu items and menus need a label"},
      {"predefined and separator unchecked",
       [](LaunchSpec& s) { s.tray = tray(1, 4, {MenuItemSpec{PredefinedItem{3}}, MenuItemSpec{Separator{}}}); },
       "", ""},
      {"foreign action without handler",
       [&](LaunchSpec& s) { s.tray = tray(1, 4, {labelled_item("Quit", std::nullopt, foreign)}); }, "", ""},
      {"own action with handler",
       [&](LaunchSpec& s) {
         // With no handler set, as in the case before, an action of a foreign type is accepted;
         // once a handler is there, the types must match.
         s.event_handler = handler;
         s.tray = tray(1, 4, {labelled_item("Quit", std::nullopt, chosen)});
       },
       "", ""},
      {"foreign action in a menu-bar submenu",
       [&](LaunchSpec& s) {
         // The tray item matches the handler, so the error has to come from the menu bar, and from
         // one level down in its submenu.
         s.event_handler = handler;
         s.tray = tray(1, 4, {labelled_item("Quit", std::nullopt, chosen)});
         s.menu_bar = std::vector<MenuSpec>{
             MenuSpec{"File", {MenuItemSpec{Submenu{"Recent", true, {labelled_item("Old", std::nullopt, foreign)}}}}, true}};
       },
       "invalid_menu_action",
       "menu action ForeignAction(7) is not a `app_test::ChosenAction`, the action type of the desktop "
       "event handler"},
      {"window checks come first",
       [](LaunchSpec& s) {
         // Both the window and the tray are wrong here. Getting the window error fixes the order
         // of the checks, since just one error is returned.
         s.windows = {window("main")};
         s.tray = tray(0, 0);
       },
       "invalid_window", "`main` names the root Component's window; pick another window name"},
  };
  for (const auto& test_case : cases) {
    LaunchSpec spec("app");
    test_case.change(spec);
    const auto error = check_windows_tray_menus(spec);
    if (test_case.code.empty()) {
      EXPECT_FALSE(error.has_value()) << test_case.name << ": " << error->message;
    } else {
      // Fatal, because the lines below dereference the optional.
      ASSERT_TRUE(error.has_value()) << test_case.name;
      EXPECT_EQ(error->code, test_case.code) << test_case.name;
      EXPECT_EQ(error->message, test_case.message) << test_case.name;
    }
  }
}

// A chord whose key is itself a modifier gets the same answer as a shortcut made of modifiers
// alone. Fn is refused even beside an ordinary key, and a key with no menu equivalent is named in
// the message, a raw code in the form `Key0x3f`.
TEST(LaunchSpecTest, MenuShortcutTexts) {
  const struct {
    Shortcut shortcut;
    std::string message;  // empty: converts
  } cases[] = {
      {Shortcut::modifier_only(vesk_input::ModifierKeySet::of({vesk_input::ModifierKey::MetaLeft}),
                               vesk_input::ModifierGesture::Hold),
       "menu item `Open`: a menu shortcut needs a key, not only modifiers"},
      {Shortcut::chord(Modifiers::META, InputKey(vesk_input::ModifierKey::ShiftLeft)),
       "menu item `Open`: a menu shortcut needs a key, not only modifiers"},
      {Shortcut::chord(Modifiers::META | Modifiers::FN, NamedKey::O),
       "menu item `Open`: menu shortcuts cannot use Fn"},
      {Shortcut::chord(Modifiers::META, NamedKey::Numpad1),
       "menu item `Open`: `Numpad1` cannot be a menu shortcut key"},
      {Shortcut::chord(Modifiers::META, InputKey::raw(0x3f)),
       "menu item `Open`: `Key0x3f` cannot be a menu shortcut key"},
      {Shortcut::chord(Modifiers::META, NamedKey::O), ""},
      {Shortcut::chord(Modifiers::META | Modifiers::SHIFT, NamedKey::F24), ""},
      {Shortcut::chord(Modifiers::CONTROL, NamedKey::PageDown), ""},
  };
  for (const auto& test_case : cases) {
    const auto result = menu_shortcut_key("Open", test_case.shortcut);
    if (test_case.message.empty()) {
      EXPECT_TRUE(std::holds_alternative<MenuKeyEquivalent>(result)) << fmt_shortcut(test_case.shortcut);
    } else {
      ASSERT_TRUE(std::holds_alternative<MenuSpecError>(result)) << test_case.message;
      EXPECT_EQ(menu_spec_error_text(std::get<MenuSpecError>(result)), test_case.message);
    }
  }
  // The letter key O becomes the lower-case text "o", with the modifiers kept beside it and not
  // folded into the character.
  const auto converted = menu_shortcut_key("Open", Shortcut::chord(Modifiers::META, NamedKey::O));
  EXPECT_EQ(std::get<MenuKeyEquivalent>(converted), (MenuKeyEquivalent{U"o", Modifiers::META}));
}

// The default host class is itself among the supported hosts, so an untouched spec gets through
// the host check of validate_launch_spec.
TEST(LaunchSpecTest, StartValuesFollowTheDefaultRunConfiguration) {
  const LaunchSpec spec("app");
  EXPECT_FALSE(spec.config.root_window_resizable);
  EXPECT_TRUE(spec.config.root_window_visible);
  EXPECT_EQ(spec.host_class, "generic");
  EXPECT_EQ(spec.supported_hosts, (std::vector<std::string>{"generic", "native", "wasm"}));
  EXPECT_EQ(spec.foundation_contract_digest, "foundation-unset");
  EXPECT_EQ(spec.source_digest, "source-unset");
  // Two specs must not share a queue, or commands meant for one launch could reach another.
  ASSERT_NE(spec.command_queue, nullptr);
  EXPECT_NE(LaunchSpec("other").command_queue, spec.command_queue);
  // The numeric values are pinned, so inserting or reordering enumerators ahead of these fails
  // here.
  EXPECT_EQ(static_cast<int>(WindowAnchor::TopCenter), 1);
  EXPECT_EQ(static_cast<int>(WindowAnchor::BottomCenter), 2);
  EXPECT_EQ(static_cast<int>(WindowAnchor::TopLeft), 5);
}

}  // namespace
}  // namespace vesk_app
