#pragma once
// A stand-in for the desktop's AT-SPI bus launcher, for the permission probes' and requests' tests.
#include <gio/gio.h>

#include <atomic>
#include <string>

#include "framework/testing/gdbus_peer_thread.h"

namespace vesk_platform::testing {

// The AT-SPI bus launcher on a test's bus, from a thread of its own: owns "org.a11y.Bus", answers
// GetAddress and IsEnabled (starting at `enabled`), takes a Set of IsEnabled when `writable`
// (recording each), and refuses it otherwise as a launcher without the switch would.
class A11yBusStandIn {
 public:
  A11yBusStandIn(const std::string& address, bool enabled, bool writable)
      : writable_(writable),
        enabled_(enabled),
        peer_(address, [this](GDBusConnection* bus) { return serve(bus); },
              [this](GDBusConnection* bus) { stop(bus); }) {}
  bool owned() const { return peer_.ready(); }
  int sets() const { return sets_.load(); }
  bool enabled() const { return enabled_.load(); }

 private:
  bool serve(GDBusConnection* bus) {
    const std::string xml = std::string("<node><interface name='org.a11y.Bus'><method name='GetAddress'>") +
                            "<arg type='s' direction='out'/></method></interface>" +
                            "<interface name='org.a11y.Status'><property name='IsEnabled' type='b' access='" +
                            (writable_ ? "readwrite" : "read") + "'/></interface></node>";
    registrations_.node = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
    if (bus == nullptr || registrations_.node == nullptr) return false;
    static const GDBusInterfaceVTable bus_table = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           GDBusMethodInvocation* invocation, gpointer) {
          g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", "unix:path=/tmp/fake-a11y"));
        },
        nullptr, nullptr, {}};
    static const GDBusInterfaceVTable status_table = {
        nullptr,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
           gpointer self) -> GVariant* {
          return g_variant_new_boolean(static_cast<A11yBusStandIn*>(self)->enabled_.load());
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* value, GError**,
           gpointer self) -> gboolean {
          auto* fake = static_cast<A11yBusStandIn*>(self);
          fake->enabled_ = g_variant_get_boolean(value);
          ++fake->sets_;
          return TRUE;
        },
        {}};
    registrations_.object = g_dbus_connection_register_object(bus, "/org/a11y/bus", registrations_.node->interfaces[0],
                                                              &bus_table, this, nullptr, nullptr);
    status_object_ = g_dbus_connection_register_object(bus, "/org/a11y/bus", registrations_.node->interfaces[1],
                                                       &status_table, this, nullptr, nullptr);
    return status_object_ != 0 && vesk_testing::request_bus_name(bus, "org.a11y.Bus");
  }

  void stop(GDBusConnection* bus) {
    if (bus != nullptr && status_object_ != 0) g_dbus_connection_unregister_object(bus, status_object_);
    registrations_.release(bus);
  }

  const bool writable_;
  std::atomic<bool> enabled_;
  std::atomic<int> sets_{0};
  vesk_testing::PeerRegistrations registrations_;  // touched only on the peer's thread
  guint status_object_ = 0;
  vesk_testing::GdbusPeerThread peer_;  // last: it serves the members above
};

}  // namespace vesk_platform::testing
