#pragma once
// Where the desktop's accessibility bus is: the AT-SPI launcher (org.a11y.Bus on the session bus)
// hands out its address, and AT_SPI_BUS_ADDRESS overrides it, as every AT-SPI toolkit reads it.
#include <gio/gio.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "framework/platform/linux/session_bus.h"

namespace vesk_platform {

// One call to the launcher's bus name on `session`. It is never started for the call: a desktop
// with accessibility on runs it already. Null when it did not answer in time.
GVariantPtr call_accessibility_launcher(GDBusConnection* session, const char* interface, const char* method,
                                        GVariant* arguments, const GVariantType* reply,
                                        std::chrono::milliseconds limit);

// Sets the launcher's IsEnabled (org.a11y.Status) to true, which is how a desktop turns
// accessibility on for every toolkit. Unlike the reads, this call may start the launcher: the user
// asked for it. The failure is the bus's answer.
std::expected<void, std::string> enable_accessibility_bus(GDBusConnection* session, std::chrono::milliseconds limit);

// The address the launcher on `session` gives; none when it does not answer or gives none.
std::optional<std::string> ask_accessibility_bus_address(GDBusConnection* session, std::chrono::milliseconds limit);

// AT_SPI_BUS_ADDRESS when it is set and not empty, else the launcher's answer on the session bus at
// `session_address` (none: the environment's session bus). The failure says which step failed.
std::expected<std::string, std::string> find_accessibility_bus_address(
    const std::optional<std::string>& session_address, std::chrono::milliseconds limit);

}  // namespace vesk_platform
