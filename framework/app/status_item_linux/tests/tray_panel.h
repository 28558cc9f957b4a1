#pragma once
// The panel's side of a tray host in tests: calls into a registered StatusNotifierItem over a
// connection of its own (its properties, its menu's layout, a click), and the layout as rows.
#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/status_item_linux/status_notifier_item.h"
#include "framework/platform/linux/session_bus.h"

namespace vesk_app {

inline constexpr std::chrono::seconds PANEL_CALL_LIMIT{30};

using vesk_platform::GVariantPtr;

// The panel's side: calls into the item over its own connection.
class Panel {
 public:
  Panel(const std::string& address, std::string item_name)
      : bus_(std::move(vesk_platform::connect_session_bus(address, PANEL_CALL_LIMIT)).value()), item_(std::move(item_name)) {}

  GVariantPtr call(const char* path, const char* interface, const char* method, GVariant* arguments,
                   const char* reply_type, std::string* error_text = nullptr) {
    GError* raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(bus_.get(), item_.c_str(), path, interface, method, arguments,
                                                  reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  static_cast<int>(PANEL_CALL_LIMIT.count() * 1000), nullptr, &raw));
    vesk_platform::GErrorPtr error(raw);
    if (error_text != nullptr && error) *error_text = error->message;
    return reply;
  }

  // Every property of the item, as a{sv}.
  GVariantPtr item_properties() {
    GVariantPtr reply = call(STATUS_NOTIFIER_ITEM_PATH, "org.freedesktop.DBus.Properties", "GetAll",
                             g_variant_new("(s)", "org.kde.StatusNotifierItem"), "(a{sv})");
    return reply ? GVariantPtr(g_variant_get_child_value(reply.get(), 0)) : nullptr;
  }

  // The whole menu's layout: (ia{sv}av).
  GVariantPtr layout() {
    GVariantPtr reply = call(DBUS_MENU_PATH, "com.canonical.dbusmenu", "GetLayout",
                             g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), "(u(ia{sv}av))");
    return reply ? GVariantPtr(g_variant_get_child_value(reply.get(), 1)) : nullptr;
  }

  bool click(std::int32_t id, std::string* error_text = nullptr) {
    return call(DBUS_MENU_PATH, "com.canonical.dbusmenu", "Event",
                g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), "()", error_text) != nullptr;
  }

  bool item_has_owner() {
    GError* raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", item_.c_str()), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
    vesk_platform::GErrorPtr error(raw);
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    return owned;
  }

 private:
  vesk_platform::GObjectPtr<GDBusConnection> bus_;
  std::string item_;
};

inline std::string string_of(GVariant* dict, const char* key) {
  GVariantPtr value(g_variant_lookup_value(dict, key, G_VARIANT_TYPE_STRING));
  return value ? g_variant_get_string(value.get(), nullptr) : "<none>";
}

// One row per menu node of a layout: "id label enabled toggle-state", depth first.
inline void flatten(GVariant* layout, std::vector<std::string>& rows) {
  gint32 id = 0;
  GVariant* properties = nullptr;
  GVariant* children = nullptr;
  g_variant_get(layout, "(i@a{sv}@av)", &id, &properties, &children);
  GVariantPtr properties_owned(properties);
  GVariantPtr children_owned(children);
  if (id != 0) {
    std::string row = std::to_string(id) + " ";
    if (string_of(properties, "type") == "separator") {
      row += "separator";
    } else {
      gboolean enabled = TRUE;
      g_variant_lookup(properties, "enabled", "b", &enabled);
      row += string_of(properties, "label") + (enabled ? " enabled" : " disabled");
      gint32 toggle = -1;
      if (g_variant_lookup(properties, "toggle-state", "i", &toggle)) row += toggle == 1 ? " checked" : " unchecked";
      if (GVariantPtr(g_variant_lookup_value(properties, "children-display", nullptr))) row += " submenu";
    }
    rows.push_back(row);
  }
  GVariantIter iter;
  g_variant_iter_init(&iter, children);
  GVariant* child = nullptr;
  while (g_variant_iter_next(&iter, "v", &child)) {
    GVariantPtr owned(child);
    flatten(child, rows);
  }
}

inline std::vector<std::string> layout_rows(Panel& panel) {
  std::vector<std::string> rows;
  GVariantPtr layout = panel.layout();
  if (layout) flatten(layout.get(), rows);
  return rows;
}

}  // namespace vesk_app
