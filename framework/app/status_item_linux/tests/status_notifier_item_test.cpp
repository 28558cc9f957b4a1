/*
 * Runs the menu-bar item against a private session bus and checks it from both ends. A
 * FakeTrayHost plays the watcher and records registrations and signals, while a Panel reads
 * properties and layout and sends clicks as a desktop would. Chosen items and clicks come back
 * through the mailbox sink, which the tests drain. Except in the test of the missing watcher, the
 * fake host has to own its name before the item is created, since creation fails otherwise. The
 * last test needs no bus and checks the label and pixel conversions alone.
 */
#include "framework/app/status_item_linux/status_notifier_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/mailbox/host_mailbox.h"
#include "framework/app/menus/live_menus.h"
#include "framework/app/status_item_linux/dbus_menu_export.h"
#include "framework/app/status_item_linux/icon_pixmap.h"
#include "framework/app/status_item_linux/status_notifier_library.h"
#include "framework/app/status_item_linux/tests/fake_tray_host.h"
#include "framework/app/status_item_linux/tests/tray_panel.h"
#include "framework/testing/dbus_session.h"

namespace vesk_app {
namespace {

using vesk_platform::GVariantPtr;

constexpr std::chrono::seconds CALL_LIMIT{30};

MenuItemSpec item(std::string label, MenuAction action, bool enabled = true) {
  ActionItem made;
  made.label = std::move(label);
  made.enabled = enabled;
  made.action = std::move(action);
  return MenuItemSpec{made};
}

// A private bus, the default notifier and a registered mailbox sink for each test.
class StatusNotifierItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = vesk_testing::DbusSession::start();
    VESK_END_TEST_WITHOUT(started);
    session_ = std::move(*started);
    install_default_notifier();
    register_mailbox_sink(sink_, {});
    // The library only stores these options here; the bus is first reached when a test creates the
    // item.
    library_.emplace(StatusNotifierOptions{.bus_address = session_->address(), .call_limit = CALL_LIMIT, .id = "murmel"});
  }
  void TearDown() override {
    // The library is empty when SetUp ended before its last line, and then no item was made.
    // Otherwise the item goes first, while the sink it posts to is still registered.
    if (library_) drop_live_menus(menus_, *library_);
    clear_mailbox_sink();
  }

  // Creates the menu-bar item: its name on the bus, or why it could not be made.
  std::expected<std::string, std::string> create_item() {
    auto created = create_tray(menus_, *library_, tray());
    if (!created) return std::unexpected(created.error());
    // The cast to a reference throws if the library made some other kind of item, so a wrong type
    // fails the test instead of reading a null pointer.
    return dynamic_cast<StatusNotifierItem&>(*menus_.tray->status_item).bus_name();
  }
  const std::string& address() const { return session_->address(); }

  TraySpec tray() {
    TraySpec spec;
    // Two pixels: opaque red, half-transparent blue.
    spec.icon_rgba = {255, 0, 0, 255, 0, 0, 255, 128};
    spec.icon_width = 2;
    spec.icon_height = 1;
    spec.tooltip = "Murmel";
    spec.template_icon = true;
    CheckItem mute;
    mute.item.label = "Mute_All";
    mute.item.action = mute_;
    mute.checked = true;
    // Nodes are numbered from 1 in reading order, with the separator, the submenu and its children
    // counted too: Open 1, Mute_All 2, separator 3, More 4, Save 5, Later 6, Quit 7. The tests
    // click by these numbers.
    spec.menu = {item("Open", open_), MenuItemSpec{mute}, MenuItemSpec{Separator{}},
                 MenuItemSpec{Submenu{"More", true, {item("Save", save_), item("Later", open_, false)}}},
                 MenuItemSpec{PredefinedItem{static_cast<std::uint8_t>(StandardItem::Quit)}}};
    return spec;
  }

  std::unique_ptr<vesk_testing::DbusSession> session_;
  std::optional<StatusNotifierLibrary> library_;
  LiveMenus menus_;
  MailboxSink sink_ = new_mailbox_sink();
  // Two items share this handle, "Open" and the disabled "Later", so a change addressed to it
  // touches nodes 1 and 6.
  MenuAction open_ = make_menu_action(std::string("open"));
  MenuAction mute_ = make_menu_action(std::string("mute"));
  MenuAction save_ = make_menu_action(std::string("save"));
};

TEST_F(StatusNotifierItemTest, TheTrayHostSeesTheItemItsIconTooltipAndMenu) {
  FakeTrayHost host(address());
  ASSERT_TRUE(host.owns_watcher_name());
  auto name = create_item();
  ASSERT_TRUE(name) << name.error();
  // Read without waiting: creation must return only after the watcher has recorded the name.
  EXPECT_EQ(host.registered(), std::vector<std::string>{*name});

  Panel panel(address(), *name);
  GVariantPtr properties = panel.item_properties();
  ASSERT_TRUE(properties);
  EXPECT_EQ(string_of(properties.get(), "Id"), "murmel");
  EXPECT_EQ(string_of(properties.get(), "Title"), "");
  EXPECT_EQ(string_of(properties.get(), "Status"), "Active");
  gboolean is_menu = FALSE;
  ASSERT_TRUE(g_variant_lookup(properties.get(), "ItemIsMenu", "b", &is_menu));
  EXPECT_TRUE(is_menu);
  const gchar* menu_path = nullptr;
  ASSERT_TRUE(g_variant_lookup(properties.get(), "Menu", "&o", &menu_path));
  EXPECT_STREQ(menu_path, DBUS_MENU_PATH);

  GVariantPtr pixmaps(g_variant_lookup_value(properties.get(), "IconPixmap", G_VARIANT_TYPE("a(iiay)")));
  ASSERT_TRUE(pixmaps);
  ASSERT_EQ(g_variant_n_children(pixmaps.get()), 1U);
  gint32 width = 0;
  gint32 height = 0;
  GVariant* bytes = nullptr;
  g_variant_get_child(pixmaps.get(), 0, "(ii@ay)", &width, &height, &bytes);
  // The "@ay" format hands over a reference of its own, which this releases. The data pointer
  // below points into that value, so it has to live until the bytes are compared.
  GVariantPtr bytes_owned(bytes);
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  // Alpha moves from last to first in each pixel and the colours are not scaled by it: 0, 0, 255,
  // 128 becomes 128, 0, 0, 255.
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), (std::vector<std::uint8_t>{255, 255, 0, 0, 128, 0, 0, 255}));

  GVariantPtr tooltip(g_variant_lookup_value(properties.get(), "ToolTip", G_VARIANT_TYPE("(sa(iiay)ss)")));
  ASSERT_TRUE(tooltip);
  const gchar* tooltip_title = nullptr;
  g_variant_get_child(tooltip.get(), 2, "&s", &tooltip_title);
  EXPECT_STREQ(tooltip_title, "Murmel");

  // The rows are flat, with a submenu's children right after it. The underscore in "Mute_All"
  // arrives doubled because a single one marks the access key in a dbusmenu label.
  EXPECT_EQ(layout_rows(panel), (std::vector<std::string>{"1 Open enabled", "2 Mute__All enabled checked",
                                                          "3 separator", "4 More enabled submenu", "5 Save enabled",
                                                          "6 Later disabled", "7 Quit enabled"}));

  // Dropping the item takes it off the bus.
  drop_live_menus(menus_, *library_);
  // Asked straight after the drop, so the name has to be released by the time drop_live_menus
  // returns.
  EXPECT_FALSE(panel.item_has_owner());
}

TEST_F(StatusNotifierItemTest, ClicksAndChosenItemsReachTheMailbox) {
  FakeTrayHost host(address());
  ASSERT_TRUE(host.owns_watcher_name());
  auto name = create_item();
  ASSERT_TRUE(name) << name.error();
  Panel panel(address(), *name);

  // A menu node keeps its native number on the bus; the host's item "vesk.tray.1" is the check
  // item, the menu's second node.
  const NativeNodeId tray_1 = menus_.tray->menu.table.native_items.at("vesk.tray.1").node;
  // The two numberings differ: "vesk.tray.1" counts from 0 and the node from 1, so the second
  // entry is 1 in one and 2 in the other.
  ASSERT_EQ(tray_1, 2);
  // Each call is answered after the item has posted, so the sink holds the message on return.
  ASSERT_TRUE(panel.click(tray_1));
  ASSERT_TRUE(panel.click(1));  // "Open", vesk.tray.0
  ASSERT_TRUE(panel.click(6));  // disabled: nothing
  ASSERT_TRUE(panel.click(4));  // a submenu: nothing
  ASSERT_TRUE(panel.click(7));  // Quit
  std::string error;
  // Unlike a click on a disabled item or a submenu, which is answered and ignored, an unknown id
  // makes the call itself fail.
  EXPECT_FALSE(panel.click(99, &error));
  EXPECT_NE(error.find("no menu item 99"), std::string::npos) << error;
  ASSERT_TRUE(panel.call(STATUS_NOTIFIER_ITEM_PATH, "org.kde.StatusNotifierItem", "Activate",
                         g_variant_new("(ii)", 10, 10), "()"));
  ASSERT_TRUE(panel.call(STATUS_NOTIFIER_ITEM_PATH, "org.kde.StatusNotifierItem", "SecondaryActivate",
                         g_variant_new("(ii)", 10, 10), "()"));
  // This call is answered as well but posts nothing, which the count of five messages below
  // confirms.
  ASSERT_TRUE(panel.call(STATUS_NOTIFIER_ITEM_PATH, "org.kde.StatusNotifierItem", "ContextMenu",
                         g_variant_new("(ii)", 10, 10), "()"));

  const auto messages = mailbox_sink_drain(sink_);
  // Three chosen items (2, 1 and 7) and two clicks on the icon, in the order they were sent.
  // Activate arrives as button 0 and SecondaryActivate as button 2.
  ASSERT_EQ(messages.size(), 5U);
  EXPECT_EQ(std::get<PostedMenuActivation>(messages[0]).id, "vesk.tray.1");
  EXPECT_EQ(std::get<PostedMenuActivation>(messages[1]).id, "vesk.tray.0");
  EXPECT_EQ(std::get<PostedMenuActivation>(messages[2]).id, "vesk.quit");
  EXPECT_EQ(std::get<TrayClicked>(messages[3]).button, 0);
  EXPECT_EQ(std::get<TrayClicked>(messages[4]).button, 2);
}

TEST_F(StatusNotifierItemTest, UpdatesReachTheBus) {
  FakeTrayHost host(address());
  ASSERT_TRUE(host.owns_watcher_name());
  auto name = create_item();
  ASSERT_TRUE(name) << name.error();
  Panel panel(address(), *name);

  update_live_menu_items(menus_, SetMenuItemText{"Save & Quit", save_});
  update_live_menu_items(menus_, SetMenuItemChecked{mute_, false});
  // "Later" was disabled from the start, yet its node is still announced, so this one change
  // yields two signals.
  update_live_menu_items(menus_, SetMenuItemEnabled{open_, false});  // both places of the handle
  ASSERT_TRUE(set_tray_tooltip(menus_, "Listening"));
  ASSERT_TRUE(set_tray_icon(menus_, {1, 2, 3, 4}, 1, 1));

  EXPECT_EQ(layout_rows(panel), (std::vector<std::string>{"1 Open disabled", "2 Mute__All enabled unchecked",
                                                          "3 separator", "4 More enabled submenu",
                                                          "5 Save & Quit enabled", "6 Later disabled",
                                                          "7 Quit enabled"}));
  // A disabled item is not chosen even when a host sends the click.
  ASSERT_TRUE(panel.click(1));
  // An empty sink also shows that the five updates above posted nothing to the host.
  EXPECT_TRUE(mailbox_sink_drain(sink_).empty());

  // The host hears of every change: one properties update per changed node, then the tooltip
  // and the icon.
  const auto signals = host.wait_for_signals(6);
  std::vector<std::string> members;
  for (const auto& s : signals) members.push_back(s.member);
  EXPECT_EQ(members, (std::vector<std::string>{"ItemsPropertiesUpdated", "ItemsPropertiesUpdated",
                                               "ItemsPropertiesUpdated", "ItemsPropertiesUpdated", "NewToolTip",
                                               "NewIcon"}));
  // The first signal belongs to the first change, the new text of "Save", so it lists node 5
  // alone. Child 0 of the arguments is the list of updated nodes with their properties.
  GVariantPtr updated(g_variant_get_child_value(signals[0].arguments.get(), 0));
  ASSERT_EQ(g_variant_n_children(updated.get()), 1U);
  gint32 id = 0;
  GVariant* properties = nullptr;
  g_variant_get_child(updated.get(), 0, "(i@a{sv})", &id, &properties);
  GVariantPtr properties_owned(properties);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(string_of(properties, "label"), "Save & Quit");

  // NewToolTip carries no text in the protocol; a host reads the property again, as is done here.
  GVariantPtr shown = panel.item_properties();
  ASSERT_TRUE(shown);
  GVariantPtr tooltip(g_variant_lookup_value(shown.get(), "ToolTip", G_VARIANT_TYPE("(sa(iiay)ss)")));
  const gchar* tooltip_title = nullptr;
  g_variant_get_child(tooltip.get(), 2, "&s", &tooltip_title);
  EXPECT_STREQ(tooltip_title, "Listening");
}

TEST_F(StatusNotifierItemTest, ARestartedTrayHostGetsTheItemAgain) {
  auto first = std::make_unique<FakeTrayHost>(address());
  ASSERT_TRUE(first->owns_watcher_name());
  auto name = create_item();
  ASSERT_TRUE(name) << name.error();
  // The first host has to give up the watcher's name before the second can own it.
  first.reset();
  FakeTrayHost second(address());
  ASSERT_TRUE(second.owns_watcher_name());
  // The wait is needed because the item registers again from its GLib thread when the name changes
  // hands, not in a call the test makes. It has to come back under the same name.
  EXPECT_EQ(second.wait_for_registrations(1), std::vector<std::string>{*name});
}

TEST_F(StatusNotifierItemTest, WithoutAWatcherCreationFailsWithOurText) {
  auto name = create_item();
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error(), "the session bus has no org.kde.StatusNotifierWatcher, so no tray shows the menu-bar item");
  // A failed creation must leave no half-made tray behind in the live menus.
  EXPECT_FALSE(menus_.tray.has_value());
}

TEST(StatusNotifierFormsTest, LabelsAndPixels) {
  struct Case {
    const char* library_label;
    const char* bus_label;
  };
  // "&&" stands for a literal ampersand and a single "&" before a character becomes the "_" mark.
  // In "R&&&D" the first two give "&" and the third marks the D, hence "R&_D". A trailing "&" has
  // nothing to mark and stays as it is.
  for (const auto& c : std::vector<Case>{{"Save && Quit", "Save & Quit"},
                                         {"Mute_All", "Mute__All"},
                                         {"&Open", "_Open"},
                                         {"Trailing &", "Trailing &"},
                                         {"R&&&D", "R&_D"}}) {
    EXPECT_EQ(dbusmenu_label(c.library_label), c.bus_label) << c.library_label;
  }
  EXPECT_EQ(argb32_from_rgba({1, 2, 3, 4, 5, 6, 7, 8}), (std::vector<std::uint8_t>{4, 1, 2, 3, 8, 5, 6, 7}));
}

}  // namespace
}  // namespace vesk_app
