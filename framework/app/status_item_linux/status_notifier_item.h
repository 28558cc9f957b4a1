#pragma once
// The menu-bar item as a StatusNotifierItem on the session bus, with its menu exported as
// com.canonical.dbusmenu, registered with the desktop's org.kde.StatusNotifierWatcher.
//
// The bus calls into the item (property reads, the menu's layout, clicks) on a GLib thread of its
// own, which reads a copy of the icon, tooltip and menu kept under the item's lock; the host's
// changes (main thread) update that copy and tell the tray host through the protocol's signals.
// Clicks and chosen items go to the process-wide menu event handler.
#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "framework/app/menus/menu_library.h"
#include "framework/platform/linux/session_bus.h"

namespace vesk_app {

struct StatusNotifierOptions {
  std::optional<std::string> bus_address;  // none: the session bus the environment names
  std::chrono::milliseconds call_limit{5000};
  std::string id = "vesk";  // the item's Id, how tray hosts tell applications apart
};

inline constexpr const char* STATUS_NOTIFIER_WATCHER = "org.kde.StatusNotifierWatcher";
inline constexpr const char* STATUS_NOTIFIER_ITEM_PATH = "/StatusNotifierItem";
inline constexpr const char* DBUS_MENU_PATH = "/MenuBar";

class StatusNotifierItem final : public StatusItem {
 public:
  // Connects, exports the item and its menu, and registers it with the watcher. Fails with
  // "the session bus has no org.kde.StatusNotifierWatcher, so no tray shows the menu-bar item"
  // when nothing owns the watcher's name, or with what went wrong on the bus.
  static std::expected<std::unique_ptr<StatusNotifierItem>, std::string> create(const StatusNotifierOptions& options,
                                                                               StatusItemSetup setup);
  ~StatusNotifierItem() override;
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  std::expected<void, std::string> set_image(const TrayIcon& icon, bool template_icon) override;
  std::expected<void, std::string> set_tooltip(const std::optional<std::string>& tooltip) override;

  // The well-known name the item is registered under ("org.kde.StatusNotifierItem-<pid>-<n>").
  const std::string& bus_name() const { return bus_name_; }

 private:
  struct Shown {
    TrayIcon icon{};
    bool template_icon = false;  // no counterpart in the protocol: kept, never sent
    std::optional<std::string> tooltip{};
    std::string title{};
    NativeMenu menu{};  // a copy of the host's menu, refreshed on every change
  };

  explicit StatusNotifierItem(StatusItemSetup setup);
  std::expected<void, std::string> start(const StatusNotifierOptions& options);
  void menu_changed(NativeNodeId node);
  void emit(const char* path, const char* interface, const char* signal, GVariant* arguments);

  // Called on the GLib thread.
  static void item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                 GError** error, gpointer self);
  static void menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                 GError** error, gpointer self);
  static void watcher_changed(GDBusConnection* bus, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer self);
  // Reports a "clicked" event on `id`; false when no item of that id exists.
  bool menu_event(std::int32_t id, std::string_view event);

  std::shared_ptr<NativeMenu> host_menu_;  // the host's model, watched on the main thread
  mutable std::mutex mutex_;
  Shown shown_;            // guarded by mutex_
  std::uint32_t revision_ = 1;  // the menu's layout revision; the layout never changes shape

  vesk_platform::GObjectPtr<GDBusConnection> bus_;
  vesk_platform::GMainContextPtr context_;
  std::atomic<bool> stopping_{false};
  guint item_object_ = 0;
  guint menu_object_ = 0;
  guint watcher_subscription_ = 0;
  std::thread thread_;
  std::string id_;
  std::chrono::milliseconds call_limit_{0};
  std::string bus_name_;
};

}  // namespace vesk_app
