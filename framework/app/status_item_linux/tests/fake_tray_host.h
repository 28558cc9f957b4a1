#pragma once
// The desktop's side of the StatusNotifierItem protocol, played by the test on its private bus: it
// owns org.kde.StatusNotifierWatcher, records the items that register, and listens for the item's
// change signals, on a GLib thread of its own. Its calls into the item (property reads, the menu's
// layout, clicks) are made from the test's thread on a second connection, as a panel would.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/linux/session_bus.h"
#include "framework/testing/gdbus_peer_thread.h"

namespace vesk_app {

struct RecordedSignal {
  std::string interface;
  std::string member;
  vesk_platform::GVariantPtr arguments;
};

class FakeTrayHost {
 public:
  explicit FakeTrayHost(const std::string& address)
      : peer_(address, [this](GDBusConnection* bus) { return serve(bus); },
              [this](GDBusConnection* bus) { stop(bus); }) {}
  FakeTrayHost(const FakeTrayHost&) = delete;
  FakeTrayHost& operator=(const FakeTrayHost&) = delete;

  bool owns_watcher_name() const { return peer_.ready(); }

  // The service names registered so far, in order.
  std::vector<std::string> registered() const {
    std::lock_guard lock(mutex_);
    return registered_;
  }

  // Waits (with a generous bound, for a loaded machine) until `count` items have registered.
  std::vector<std::string> wait_for_registrations(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return registered_.size() >= count; });
    return registered_;
  }

  // Waits (with the same bound) until `count` change signals have come.
  std::vector<RecordedSignal> wait_for_signals(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return signals_.size() >= count; });
    std::vector<RecordedSignal> copy;
    for (const auto& s : signals_) {
      copy.push_back({s.interface, s.member, vesk_platform::GVariantPtr(g_variant_ref(s.arguments.get()))});
    }
    return copy;
  }

 private:
  bool serve(GDBusConnection* bus) {
    registered_on_bus_.node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.kde.StatusNotifierWatcher'>"
        "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
        "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
        "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
        "<property name='ProtocolVersion' type='i' access='read'/>"
        "</interface></node>",
        nullptr);
    if (bus == nullptr || registered_on_bus_.node == nullptr) return false;
    static const GDBusInterfaceVTable table = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer self) {
          if (std::string_view(method) == "RegisterStatusNotifierItem") {
            const gchar* service = nullptr;
            g_variant_get(parameters, "(&s)", &service);
            auto* host = static_cast<FakeTrayHost*>(self);
            {
              std::lock_guard lock(host->mutex_);
              host->registered_.emplace_back(service);
            }
            host->changed_.notify_all();
          }
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
           gpointer) -> GVariant* {
          if (std::string_view(property) == "ProtocolVersion") return g_variant_new_int32(0);
          return g_variant_new_boolean(TRUE);
        },
        nullptr, {}};
    registered_on_bus_.object = g_dbus_connection_register_object(
        bus, "/StatusNotifierWatcher", registered_on_bus_.node->interfaces[0], &table, this, nullptr, nullptr);
    for (const char* interface : {"org.kde.StatusNotifierItem", "com.canonical.dbusmenu"}) {
      registered_on_bus_.subscriptions.push_back(g_dbus_connection_signal_subscribe(
          bus, nullptr, interface, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
          [](GDBusConnection*, const gchar*, const gchar*, const gchar* interface_name, const gchar* member,
             GVariant* arguments, gpointer self) {
            auto* host = static_cast<FakeTrayHost*>(self);
            {
              std::lock_guard lock(host->mutex_);
              host->signals_.push_back({interface_name, member, vesk_platform::GVariantPtr(g_variant_ref(arguments))});
            }
            host->changed_.notify_all();
          },
          this, nullptr));
    }
    return vesk_testing::request_bus_name(bus, "org.kde.StatusNotifierWatcher");
  }

  void stop(GDBusConnection* bus) { registered_on_bus_.release(bus); }

  vesk_testing::PeerRegistrations registered_on_bus_;  // touched only on the peer's thread

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> registered_;  // guarded by mutex_
  std::vector<RecordedSignal> signals_;  // guarded by mutex_
  vesk_testing::GdbusPeerThread peer_;   // last: it serves the members above
};

}  // namespace vesk_app
