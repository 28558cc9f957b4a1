#pragma once
// The desktop's colour scheme as the settings portal publishes it (`org.freedesktop.appearance`,
// `color-scheme`), on a session-bus connection of its own. No bus or no portal reads as no
// preference, so the window then follows its own setting in the light palette.
#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/ui/main_window/colour_scheme_source.h"
#include "framework/platform/linux/session_bus.h"

namespace murmel_app::ui::settings {

// The preference a portal reply carries: `ReadOne`'s (v) or the older `Read`'s (v) holding a
// variant, around a u32; any other shape gives no preference.
std::string colour_scheme_from_reply(GVariant* reply);

class PortalColourSchemeSource final : public ColourSchemeSource {
 public:
  // `address` is the bus to use; none means the session bus the environment names.
  explicit PortalColourSchemeSource(std::optional<std::string> address = std::nullopt);
  ~PortalColourSchemeSource() override;
  PortalColourSchemeSource(const PortalColourSchemeSource&) = delete;
  PortalColourSchemeSource& operator=(const PortalColourSchemeSource&) = delete;

  std::string read() override;
  // Starts one thread that serves the change signal's subscription until the source goes.
  void watch(std::function<void()> changed) override;

 private:
  static void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer self);

  vesk_platform::GObjectPtr<GDBusConnection> connection_;
  std::mutex mutex_;
  std::function<void()> changed_;
  vesk_platform::GMainContextPtr context_;
  std::atomic<bool> stopping_{false};
  std::thread serving_;
};

}  // namespace murmel_app::ui::settings
