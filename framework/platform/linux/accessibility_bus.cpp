/*
 * Talks to the AT-SPI launcher over the session bus, to switch accessibility on or to learn the
 * accessibility bus address. find_accessibility_bus_address tries the environment first, then
 * connects, asks through ask_accessibility_bus_address and closes the connection. Each call blocks
 * its thread, bounded by the given limit.
 */
#include "framework/platform/linux/accessibility_bus.h"

#include <cstdlib>

#include "framework/base/peer_text.h"

namespace vesk_platform {

GVariantPtr call_accessibility_launcher(GDBusConnection* session, const char* interface, const char* method,
                                        GVariant* arguments, const GVariantType* reply,
                                        std::chrono::milliseconds limit) {
  CallLimit call(limit);
  // The error slot is null, so callers learn only that there was no usable reply, not why; a reply
  // of a type other than `reply` also counts as none.
  return GVariantPtr(g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", interface, method, arguments,
                                                 reply, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                 static_cast<int>(limit.count()), call.get(), nullptr));
}

std::expected<void, std::string> enable_accessibility_bus(GDBusConnection* session, std::chrono::milliseconds limit) {
  CallLimit call(limit);
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(
      session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), G_VARIANT_TYPE_UNIT,
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(limit.count()), call.get(), &raw));
  GErrorPtr error(raw);
  // The message comes from another process, so it goes through peer_text before it is passed on.
  if (!reply) return std::unexpected(vesk::peer_text(error ? error->message : "no answer"));
  return {};
}

std::optional<std::string> ask_accessibility_bus_address(GDBusConnection* session, std::chrono::milliseconds limit) {
  GVariantPtr reply =
      call_accessibility_launcher(session, "org.a11y.Bus", "GetAddress", nullptr, G_VARIANT_TYPE("(s)"), limit);
  if (!reply) return std::nullopt;
  const gchar* text = nullptr;
  // "&s" lends a pointer into the reply instead of copying, so the text must be copied into a
  // string before `reply` is released.
  g_variant_get(reply.get(), "(&s)", &text);
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text);
}

std::expected<std::string, std::string> find_accessibility_bus_address(
    const std::optional<std::string>& session_address, std::chrono::milliseconds limit) {
  if (const char* named = std::getenv("AT_SPI_BUS_ADDRESS"); named != nullptr && *named != '\0') {
    return std::string(named);
  }
  auto session = connect_session_bus(session_address, limit);
  if (!session) return std::unexpected("the session bus could not be reached: " + vesk::peer_text(session.error()));
  std::optional<std::string> address = ask_accessibility_bus_address(session->get(), limit);
  // The address is already an owned string, so the connection can be closed here, ahead of the
  // check, and both outcomes leave it closed.
  g_dbus_connection_close_sync(session->get(), nullptr, nullptr);
  if (!address) return std::unexpected(std::string("the session bus has no accessibility bus (org.a11y.Bus)"));
  return *address;
}

}  // namespace vesk_platform
