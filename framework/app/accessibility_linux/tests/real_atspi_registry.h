#pragma once
// The desktop's own AT-SPI registry daemon (at-spi2-core's at-spi2-registryd), started on a test's
// private bus as the accessibility bus launcher starts it on a desktop: it owns
// org.a11y.atspi.Registry there and keeps the desktop object whose children are the applications.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <expected>
#include <string>

#include "framework/platform/linux/session_bus.h"
#include "framework/testing/eventually.h"

namespace vesk_app {

inline constexpr const char* kRegistryDaemon = "/usr/libexec/at-spi2-registryd";

class RealAtspiRegistry {
 public:
  // Fails with a text saying why the daemon is not serving on `address`.
  static std::expected<void, std::string> start(RealAtspiRegistry& registry, const std::string& address) {
    if (::access(kRegistryDaemon, X_OK) != 0) return std::unexpected(std::string(kRegistryDaemon) + " is not installed");
    auto bus = vesk_platform::connect_session_bus(address, std::chrono::seconds(30));
    if (!bus) return std::unexpected(bus.error());
    registry.pid_ = ::fork();
    if (registry.pid_ < 0) return std::unexpected(std::string("cannot start the registry daemon"));
    if (registry.pid_ == 0) {
      // The daemon finds its bus as every AT-SPI process does: the accessibility bus variable.
      ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
      ::setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
      ::execl(kRegistryDaemon, kRegistryDaemon, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const bool serving = vesk_testing::eventually([&] { return owns_registry_name(bus->get()); });
    if (!serving) return std::unexpected(std::string("the registry daemon did not take its bus name"));
    return {};
  }

  RealAtspiRegistry() = default;
  ~RealAtspiRegistry() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  RealAtspiRegistry(const RealAtspiRegistry&) = delete;
  RealAtspiRegistry& operator=(const RealAtspiRegistry&) = delete;

 private:
  static bool owns_registry_name(GDBusConnection* bus) {
    GError* raw = nullptr;
    vesk_platform::GVariantPtr reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.a11y.atspi.Registry"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 30000,
        nullptr, &raw));
    vesk_platform::GErrorPtr error(raw);
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    return owned != FALSE;
  }

  pid_t pid_ = -1;
};

}  // namespace vesk_app
