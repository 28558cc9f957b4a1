#pragma once
// The desktop's side of the StatusNotifierItem protocol, played by the test on its private bus: it
// owns org.kde.StatusNotifierWatcher, records the items that register, and listens for the item's
// change signals, on a GLib thread of its own. Its calls into the item (property reads, the menu's
// layout, clicks) are made from the test's thread on a second connection, as a panel would.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform/linux/session_bus.h"

namespace vesk_app {

struct RecordedSignal {
  std::string interface;
  std::string member;
  vesk_platform::GVariantPtr arguments;
};

class FakeTrayHost {
 public:
  explicit FakeTrayHost(const std::string& address) {
    std::promise<bool> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, address, &ready] { serve(address, ready); });
    owned_ = started.get();
  }
  ~FakeTrayHost() {
    g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
  }
  FakeTrayHost(const FakeTrayHost&) = delete;
  FakeTrayHost& operator=(const FakeTrayHost&) = delete;

  bool owns_watcher_name() const { return owned_; }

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

  // Waits (with a generous bound, for a loaded machine) until `count` change signals have come.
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
  void serve(const std::string& address, std::promise<bool>& ready) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    g_main_context_push_thread_default(context_);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.kde.StatusNotifierWatcher'>"
        "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
        "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
        "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
        "<property name='ProtocolVersion' type='i' access='read'/>"
        "</interface></node>",
        nullptr);
    bool owned = false;
    guint object = 0;
    std::vector<guint> subscriptions;
    if (bus != nullptr && node != nullptr) {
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
      object = g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &table, this,
                                                 nullptr, nullptr);
      for (const char* interface : {"org.kde.StatusNotifierItem", "com.canonical.dbusmenu"}) {
        subscriptions.push_back(g_dbus_connection_signal_subscribe(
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
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
          -1, nullptr, nullptr);
      if (reply != nullptr) {
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        owned = answer == 1;
        g_variant_unref(reply);
      }
    }
    ready.set_value(owned);
    g_main_loop_run(loop_);
    if (bus != nullptr) {
      for (guint subscription : subscriptions) g_dbus_connection_signal_unsubscribe(bus, subscription);
      if (object != 0) g_dbus_connection_unregister_object(bus, object);
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    if (node != nullptr) g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  bool owned_ = false;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> registered_;   // guarded by mutex_
  std::vector<RecordedSignal> signals_;   // guarded by mutex_
  std::thread thread_;
};

}  // namespace vesk_app
