/*
 * Exercises menus and the tray from their specs to what a library receives, with the recording
 * library taking the desktop's place. Small helpers build specs, the code under test turns them
 * into native nodes and a table of generated ids, and the checks go back from an id such as
 * vesk.tray.2 to its node. Action handles are the link between the two: an update names a handle,
 * and it reaches the entries that carry it.
 */
#include "framework/app/menus/menu_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/menus/live_menus.h"
#include "framework/app/menus/recording_menu_library.h"

namespace vesk_app {
namespace {

// Handles count by identity: two calls with the same name make two handles, which the update test
// depends on, so a test keeps the handle it wants to find again.
MenuAction action(const char* name) { return make_menu_action(std::string(name)); }

ActionItem action_item(std::string label, MenuAction act, bool enabled = true) {
  ActionItem made;
  made.label = std::move(label);
  made.enabled = enabled;
  made.action = std::move(act);
  return made;
}
MenuItemSpec menu_item(std::string label, MenuAction act, bool enabled = true) {
  return MenuItemSpec{action_item(std::move(label), std::move(act), enabled)};
}
MenuItemSpec check(std::string label, MenuAction act, bool checked) {
  return MenuItemSpec{CheckItem{action_item(std::move(label), std::move(act)), checked}};
}
TraySpec tray_of(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                 std::vector<MenuItemSpec> menu = {}) {
  TraySpec spec;
  spec.icon_rgba = std::move(rgba);
  spec.icon_width = width;
  spec.icon_height = height;
  spec.menu = std::move(menu);
  return spec;
}
MenuItemSpec submenu(std::string label, std::vector<MenuItemSpec> items, bool enabled = true) {
  return MenuItemSpec{Submenu{std::move(label), enabled, std::move(items)}};
}

std::vector<std::string> entry_ids(const MenuTable& table) {
  std::vector<std::string> ids;
  for (const auto& entry : table.entries) ids.push_back(entry.id);
  return ids;
}

// at() throws for an id the table does not hold, so a wrong number fails the test there. The
// reference points into the built menu.
const NativeNode& node_of(const BuiltMenu& built, const std::string& id) {
  return built.menu->node(built.table.native_items.at(id).node);
}

TraySpec one_pixel_menu_tray(std::vector<MenuItemSpec> menu = {}) {
  // Four bytes make one pixel and 1 x 1 is one pixel, so the icon check passes and the test can
  // look at something else.
  return tray_of({1, 2, 3, 4}, 1, 1, std::move(menu));
}

TEST(BuildNativeMenuTest, ItemsAreNumberedDepthFirstAndSubmenusGetNone) {
  const auto open = action("open");
  const auto mute = action("mute");
  const auto low = action("low");
  const auto high = action("high");
  // Open takes 0, Mute 1, Level no number, and its children go on with 2 and 3.
  auto built = build_native_menu(TRAY_ID_PREFIX, {menu_item("Open", open), check("Mute", mute, true),
                                                  submenu("Level", {menu_item("Low", low), menu_item("High", high)})});
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(entry_ids(built->table),
            (std::vector<std::string>{"vesk.tray.0", "vesk.tray.1", "vesk.tray.2", "vesk.tray.3"}));
  EXPECT_EQ(built->table.entries[1].action, mute);
  EXPECT_EQ(built->table.entries[3].action, high);
  EXPECT_EQ(built->table.native_items.at("vesk.tray.1").kind, NativeItemKind::CheckItem);
  EXPECT_EQ(built->table.native_items.at("vesk.tray.2").kind, NativeItemKind::Item);
  EXPECT_EQ(node_of(*built, "vesk.tray.2").label, "Low");
  EXPECT_EQ(built->menu->node(node_of(*built, "vesk.tray.2").parent).label, "Level");
  EXPECT_TRUE(node_of(*built, "vesk.tray.1").checked);
  EXPECT_EQ(built->table.native_items.size(), 4U);

  // The main menu counts from 0 across all its menus.
  RecordingMenuLibrary library;
  LiveMenus menus;
  // New and Close take 0 and 1, and Undo in the second menu goes on with 2 instead of starting
  // again. The false disables Edit itself.
  ASSERT_TRUE(create_main_menu(menus, library,
                               {MenuSpec{"File", {menu_item("New", open), menu_item("Close", mute)}},
                                MenuSpec{"Edit", {menu_item("Undo", low)}, false}}));
  EXPECT_EQ(entry_ids(menus.main_menu->table), (std::vector<std::string>{"vesk.bar.0", "vesk.bar.1", "vesk.bar.2"}));
  EXPECT_EQ(library.main_menu(), menus.main_menu->menu);
  const NativeMenu& bar = *menus.main_menu->menu;
  ASSERT_EQ(bar.node(NATIVE_MENU_ROOT).children.size(), 2U);
  const NativeNode& edit = bar.node(bar.node(NATIVE_MENU_ROOT).children[1]);
  EXPECT_EQ(edit.kind, NativeNodeKind::Submenu);
  EXPECT_EQ(edit.label, "Edit");
  EXPECT_FALSE(edit.enabled);
  EXPECT_EQ(menus.main_menu->table.action_of("vesk.bar.2"), low);
  // Three items end at vesk.bar.2, so 3 is the first id without an entry and gives a null handle.
  EXPECT_EQ(menus.main_menu->table.action_of("vesk.bar.3"), nullptr);
}

TEST(BuildNativeMenuTest, LabelsShortcutsStandardItemsAndSeparators) {
  const auto save_key = vesk_input::Shortcut::chord(vesk_input::Modifiers::CONTROL, vesk_input::NamedKey::S);
  auto save_item = action_item("Save & Quit", action("save"));
  save_item.shortcut = save_key;
  const MenuItemSpec save{save_item};
  // Bytes 5 and 0 are Quit and About. The submenu and these two make three top nodes, while only
  // the save item gets an id.
  auto built = build_native_menu(BAR_ID_PREFIX, {submenu("R&D", {save, MenuItemSpec{Separator{}}}),
                                                 MenuItemSpec{PredefinedItem{5}}, MenuItemSpec{PredefinedItem{0}}});
  ASSERT_TRUE(built) << built.error();
  const NativeMenu& menu = *built->menu;
  const auto& top = menu.node(NATIVE_MENU_ROOT).children;
  ASSERT_EQ(top.size(), 3U);
  // A single & would mark a mnemonic, so the build doubles it, for submenu titles as well as
  // items.
  EXPECT_EQ(menu.node(top[0]).label, "R&&D");
  const NativeNode& saved = node_of(*built, "vesk.bar.0");
  EXPECT_EQ(saved.label, "Save && Quit");
  ASSERT_TRUE(saved.key.has_value());
  EXPECT_EQ(saved.key->key, U"s");
  EXPECT_EQ(menu.node(menu.node(top[0]).children[1]).kind, NativeNodeKind::Separator);
  // Quit is the one standard item with a Linux counterpart; the rest are shown disabled.
  EXPECT_EQ(menu.node(top[1]).label, "Quit");
  EXPECT_EQ(menu.node(top[1]).activation_id, "vesk.quit");
  EXPECT_TRUE(menu.can_activate(top[1]));
  EXPECT_EQ(menu.node(top[2]).label, "About");
  EXPECT_FALSE(menu.can_activate(top[2]));
  EXPECT_EQ(built->table.entries.size(), 1U);  // standard items and separators have no ids

  for (int which = 0; which < STANDARD_ITEM_COUNT; ++which) {
    NativeMenu all;
    const auto id = all.add_standard_item(NATIVE_MENU_ROOT, static_cast<StandardItem>(which));
    EXPECT_FALSE(all.node(id).label.empty()) << which;
    EXPECT_EQ(all.node(id).enabled, which == static_cast<int>(StandardItem::Quit)) << which;
  }
}

TEST(BuildNativeMenuTest, TheFirstErrorEndsTheBuild) {
  const auto fn_key = vesk_input::Shortcut::chord(vesk_input::Modifiers::FN, vesk_input::NamedKey::A);
  auto fn_item = action_item("Dictate", action("d"));
  fn_item.shortcut = fn_key;
  const MenuItemSpec with_fn{fn_item};
  struct Case {
    const char* name;
    std::vector<MenuItemSpec> nodes;
    std::string error;
  };
  // In the first case Open is valid and the failure sits one level down, yet the whole build fails
  // with the text of the inner item. In the second the Fn shortcut would fail too, but 16 comes
  // before it, so its text is the one returned.
  const std::vector<Case> cases = {
      {"a shortcut inside a submenu", {menu_item("Open", action("o")), submenu("More", {with_fn})},
       "menu item `Dictate`: menu shortcuts cannot use Fn"},
      {"a predefined byte past the sixteen", {MenuItemSpec{PredefinedItem{16}}, with_fn},
       "predefined menu item 16 is not a standard item (0 to 15)"},
  };
  for (const auto& c : cases) {
    auto built = build_native_menu(TRAY_ID_PREFIX, c.nodes);
    ASSERT_FALSE(built) << c.name;
    EXPECT_EQ(built.error(), c.error) << c.name;
  }
}

TEST(UpdateMenuItemsTest, CommandsReachEveryEntryOfTheirHandle) {
  const auto shared = action("shared");
  const auto plain = action("plain");
  const auto toggle = action("toggle");
  RecordingMenuLibrary library;
  LiveMenus menus;
  // The shared handle lands at vesk.tray.2, inside Sub at vesk.tray.3 and in the bar at
  // vesk.bar.0; Plain is 0 and Toggle is 1.
  ASSERT_TRUE(create_tray(menus, library,
                          one_pixel_menu_tray({menu_item("Plain", plain), check("Toggle", toggle, false),
                                               menu_item("Shared", shared),
                                               submenu("Sub", {menu_item("Shared again", shared)})})));
  ASSERT_TRUE(create_main_menu(menus, library, {MenuSpec{"File", {menu_item("Shared in bar", shared)}}}));
  const BuiltMenu& tray = menus.tray->menu;
  const BuiltMenu& bar = *menus.main_menu;

  // A plain item has no checked state.
  int changes = 0;
  // Watches the tray's menu alone, so changes in the main menu have to be checked on their nodes.
  tray.menu->set_observer([&](NativeNodeId) { ++changes; });
  // The handle is in the table, but its entry is a plain item; a count of 0 shows that the setter
  // was not even called, since it would notify.
  update_live_menu_items(menus, SetMenuItemChecked{plain, true});
  EXPECT_FALSE(node_of(tray, "vesk.tray.0").checked);
  EXPECT_EQ(changes, 0);
  update_live_menu_items(menus, SetMenuItemChecked{toggle, true});
  EXPECT_TRUE(node_of(tray, "vesk.tray.1").checked);
  EXPECT_EQ(changes, 1);

  // One handle in three places, across both menus.
  update_live_menu_items(menus, SetMenuItemText{"Save & Quit", shared});
  EXPECT_EQ(node_of(tray, "vesk.tray.2").label, "Save && Quit");
  EXPECT_EQ(node_of(tray, "vesk.tray.3").label, "Save && Quit");
  EXPECT_EQ(node_of(bar, "vesk.bar.0").label, "Save && Quit");
  update_live_menu_items(menus, SetMenuItemEnabled{shared, false});
  EXPECT_FALSE(node_of(tray, "vesk.tray.3").enabled);
  EXPECT_FALSE(node_of(bar, "vesk.bar.0").enabled);
  EXPECT_TRUE(node_of(tray, "vesk.tray.0").enabled);

  // A handle in no table, even one equal in value to a known one, changes nothing.
  changes = 0;
  // A new handle with the same name: if handles were compared by value, the shared entries would
  // become enabled again and the count would rise.
  update_live_menu_items(menus, SetMenuItemEnabled{action("shared"), true});
  update_live_menu_items(menus, SetMenuItemText{"x", nullptr});
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(node_of(bar, "vesk.bar.0").enabled);
}

TEST(LiveTrayTest, TheStatusItemGetsTheIconTooltipEmptyTitleAndMenu) {
  RecordingMenuLibrary library;
  LiveMenus menus;
  auto spec = one_pixel_menu_tray({menu_item("Open", action("o"))});
  spec.template_icon = true;
  spec.tooltip = "Murmel";
  ASSERT_TRUE(create_tray(menus, library, spec));
  ASSERT_EQ(library.status_items().size(), 1U);
  const RecordedStatusItem& shown = *library.status_items()[0];
  EXPECT_EQ(shown.icon, (TrayIcon{{1, 2, 3, 4}, 1, 1}));
  EXPECT_TRUE(shown.template_icon);
  EXPECT_EQ(shown.tooltip, "Murmel");
  EXPECT_EQ(shown.title, "");
  // The same menu object, not a copy, so later updates to the live menu reach what the library
  // holds.
  EXPECT_EQ(shown.menu, menus.tray->menu.menu);
}

TEST(LiveTrayTest, IconsAreCheckedWithTheLibraryTexts) {
  struct Case {
    const char* name;
    std::size_t bytes;
    std::uint32_t width;
    std::uint32_t height;
    std::string error;  // empty: the icon is taken
  };
  // 10 leaves a remainder of 2, so the sides are not looked at. 512 bytes are 128 pixels against
  // 16 x 16 = 256. 65536 x 65536 is 4294967296, which would wrap to 0 in 32 bits. 1024 bytes are
  // exactly 256 pixels.
  const std::vector<Case> cases = {
      {"10 bytes", 10, 2, 1,
       "tray icon: The length of the `rgba` argument (10) isn't divisible by 4, making it impossible to interpret as "
       "32bpp RGBA pixels."},
      {"16 x 16 with 512 bytes", 512, 16, 16,
       "tray icon: The specified dimensions (16x16) don't match the number of pixels supplied by the `rgba` argument "
       "(128). For those dimensions, the expected pixel count is 256."},
      {"sides whose product is past 32 bits", 4, 65536, 65536,
       "tray icon: The specified dimensions (65536x65536) don't match the number of pixels supplied by the `rgba` "
       "argument (1). For those dimensions, the expected pixel count is 4294967296."},
      {"16 x 16 with 1024 bytes", 1024, 16, 16, ""},
  };
  for (const auto& c : cases) {
    RecordingMenuLibrary library;
    LiveMenus menus;
    auto created = create_tray(menus, library, tray_of(std::vector<std::uint8_t>(c.bytes, 7), c.width, c.height));
    if (c.error.empty()) {
      EXPECT_TRUE(created) << c.name;
      EXPECT_EQ(library.status_items().size(), 1U) << c.name;
      continue;
    }
    ASSERT_FALSE(created) << c.name;
    EXPECT_EQ(created.error(), c.error) << c.name;
    // The icon is refused before the library creates anything, so there is neither a record nor a
    // live tray.
    EXPECT_TRUE(library.status_items().empty()) << c.name;
    EXPECT_FALSE(menus.tray.has_value()) << c.name;

    // The same checks guard an icon update; the live icon stays as it was.
    ASSERT_TRUE(create_tray(menus, library, one_pixel_menu_tray()));
    auto updated = set_tray_icon(menus, std::vector<std::uint8_t>(c.bytes, 7), c.width, c.height);
    ASSERT_FALSE(updated) << c.name;
    EXPECT_EQ(updated.error(), c.error) << c.name;
    // Updates the item refuses are counted too, so 0 means the bytes did not get as far as the
    // item.
    EXPECT_EQ(library.status_items()[0]->image_updates, 0) << c.name;
  }
}

TEST(LiveTrayTest, IconAndTooltipUpdatesAndTheirFailures) {
  RecordingMenuLibrary library;
  LiveMenus menus;
  // Without a menu-bar item (never made, or its creation failed) both updates do nothing.
  library.fail_status_items("the desktop has no status area");
  auto failed = create_tray(menus, library, one_pixel_menu_tray());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the desktop has no status area");
  // One byte for 9 x 9 would fail both checks, so success here shows that the missing tray is
  // noticed first.
  EXPECT_TRUE(set_tray_icon(menus, {1}, 9, 9));
  EXPECT_TRUE(set_tray_tooltip(menus, "ignored"));

  library.fail_status_items(std::nullopt);
  ASSERT_TRUE(create_tray(menus, library, one_pixel_menu_tray()));
  // Index 0 is the second attempt, as a failed creation leaves no record.
  const RecordedStatusItem& shown = *library.status_items()[0];
  ASSERT_TRUE(set_tray_icon(menus, std::vector<std::uint8_t>(16, 9), 2, 2));
  EXPECT_EQ(shown.icon, (TrayIcon{std::vector<std::uint8_t>(16, 9), 2, 2}));
  ASSERT_TRUE(set_tray_tooltip(menus, "Listening"));
  EXPECT_EQ(shown.tooltip, "Listening");
  ASSERT_TRUE(set_tray_tooltip(menus, std::nullopt));
  EXPECT_EQ(shown.tooltip, std::nullopt);

  // Set after the tray was made and still effective, because the item shares the failure texts
  // with the library.
  library.fail_image_updates("the image could not be drawn");
  library.fail_tooltip_updates("the tooltip could not be set");
  // Four bytes for 1 x 1 pass the size check, so the text comes from the item, with the prefix put
  // before it on the way back.
  auto icon = set_tray_icon(menus, std::vector<std::uint8_t>(4, 1), 1, 1);
  ASSERT_FALSE(icon);
  EXPECT_EQ(icon.error(), "tray icon: the image could not be drawn");
  auto tooltip = set_tray_tooltip(menus, "x");
  ASSERT_FALSE(tooltip);
  EXPECT_EQ(tooltip.error(), "tray tooltip: the tooltip could not be set");
}

TEST(LiveMenusTest, TeardownRemovesTheItemAndClearsTheMainMenuItInstalled) {
  RecordingMenuLibrary library;
  LiveMenus menus;
  ASSERT_TRUE(create_tray(menus, library, one_pixel_menu_tray()));
  ASSERT_TRUE(create_main_menu(menus, library, {MenuSpec{"File", {menu_item("New", action("n"))}}}));
  drop_live_menus(menus, library);
  // The library keeps the record after the item is gone, which is what makes this readable.
  EXPECT_TRUE(library.status_items()[0]->removed);
  EXPECT_FALSE(menus.tray.has_value());
  EXPECT_FALSE(menus.main_menu.has_value());
  EXPECT_EQ(library.main_menu(), nullptr);
  // One change for installing the menu and one for clearing it.
  EXPECT_EQ(library.main_menu_changes(), 2);

  // A main menu someone else replaced in the meantime is left installed.
  ASSERT_TRUE(create_main_menu(menus, library, {MenuSpec{"File", {menu_item("New", action("n"))}}}));
  const auto other = std::make_shared<NativeMenu>();
  library.set_main_menu(other);
  // There is no tray this time, and the installed menu is not the one held in menus, so the
  // teardown has nothing to clear in the library.
  drop_live_menus(menus, library);
  EXPECT_EQ(library.main_menu(), other);
}

}  // namespace
}  // namespace vesk_app
