#pragma once
// The desktop's side of AT-SPI, played by the test on its private bus: it owns
// org.a11y.atspi.Registry, answers Embed with its desktop object and records the applications
// embedded, and records every object and window event, on a GLib thread of its own.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/linux/session_bus.h"
#include "framework/testing/gdbus_peer_thread.h"

namespace vesk_app {

struct AtspiEvent {
  std::string interface;
  std::string member;
  std::string path;
  std::string detail;
  int detail1 = 0;
  vesk_platform::GVariantPtr data;  // the event's any_data, unwrapped
};

struct EmbeddedPlug {
  std::string name;
  std::string path;
  bool operator==(const EmbeddedPlug&) const = default;
};

class FakeAtspiRegistry {
 public:
  explicit FakeAtspiRegistry(const std::string& address)
      : peer_(
            address, [this](GDBusConnection* bus) { return serve(bus); }, [this](GDBusConnection* bus) { stop(bus); }) {
  }
  FakeAtspiRegistry(const FakeAtspiRegistry&) = delete;
  FakeAtspiRegistry& operator=(const FakeAtspiRegistry&) = delete;

  bool owns_registry_name() const { return peer_.ready(); }
  // The registry's unique name: the desktop object's bus name.
  std::string name() const {
    std::lock_guard lock(mutex_);
    return name_;
  }

  std::vector<EmbeddedPlug> embedded() const {
    std::lock_guard lock(mutex_);
    return embedded_;
  }

  // Waits (with a generous bound, for a loaded machine) until an event that `wanted` accepts has
  // come; answers whether one did.
  bool wait_for_event(const std::function<bool(const AtspiEvent&)>& wanted) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::ranges::any_of(events_, [&](const AtspiEvent& e) { return wanted(e); });
    });
  }

 private:
  bool serve(GDBusConnection* bus) {
    registered_on_bus_.node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.a11y.atspi.Socket'>"
        "<method name='Embed'><arg type='(so)' direction='in'/><arg type='(so)' direction='out'/></method>"
        "</interface></node>",
        nullptr);
    if (bus == nullptr || registered_on_bus_.node == nullptr) return false;
    {
      std::lock_guard lock(mutex_);
      name_ = g_dbus_connection_get_unique_name(bus);
    }
    static const GDBusInterfaceVTable table = {
        [](GDBusConnection* connection, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer self) {
          const gchar* plug_name = nullptr;
          const gchar* plug_path = nullptr;
          g_variant_get(parameters, "((&s&o))", &plug_name, &plug_path);
          auto* registry = static_cast<FakeAtspiRegistry*>(self);
          {
            std::lock_guard lock(registry->mutex_);
            registry->embedded_.push_back({plug_name, plug_path});
          }
          g_dbus_method_invocation_return_value(invocation,
                                                g_variant_new("((so))", g_dbus_connection_get_unique_name(connection),
                                                              "/org/a11y/atspi/accessible/root"));
        },
        nullptr,
        nullptr,
        {}};
    registered_on_bus_.object = g_dbus_connection_register_object(
        bus, "/org/a11y/atspi/accessible/root", registered_on_bus_.node->interfaces[0], &table, this, nullptr, nullptr);
    for (const char* interface : {"org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window"}) {
      registered_on_bus_.subscriptions.push_back(g_dbus_connection_signal_subscribe(
          bus, nullptr, interface, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
          [](GDBusConnection*, const gchar*, const gchar* path, const gchar* interface_name, const gchar* member,
             GVariant* arguments, gpointer self) {
            auto* registry = static_cast<FakeAtspiRegistry*>(self);
            const gchar* detail = nullptr;
            gint32 detail1 = 0;
            gint32 detail2 = 0;
            GVariant* data = nullptr;
            GVariant* properties = nullptr;
            g_variant_get(arguments, "(&siiv@a{sv})", &detail, &detail1, &detail2, &data, &properties);
            g_variant_unref(properties);
            {
              std::lock_guard lock(registry->mutex_);
              registry->events_.push_back(
                  {interface_name, member, path, detail, detail1, vesk_platform::GVariantPtr(data)});
            }
            registry->changed_.notify_all();
          },
          this, nullptr));
    }
    return vesk_testing::request_bus_name(bus, "org.a11y.atspi.Registry");
  }

  void stop(GDBusConnection* bus) { registered_on_bus_.release(bus); }

  vesk_testing::PeerRegistrations registered_on_bus_;  // touched only on the peer's thread

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string name_;                    // guarded by mutex_
  std::vector<EmbeddedPlug> embedded_;  // guarded by mutex_
  std::vector<AtspiEvent> events_;      // guarded by mutex_
  vesk_testing::GdbusPeerThread peer_;  // last: it serves the members above
};

}  // namespace vesk_app
