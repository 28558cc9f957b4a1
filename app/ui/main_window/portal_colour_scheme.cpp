/*
 * Reads the desktop's colour scheme from the settings portal over the session bus and listens for
 * its change signal. read() makes blocking calls on the caller's thread, while watch() subscribes
 * and starts one thread that serves a private main context, where the callback runs. The callback
 * only reports that something changed; the new value is fetched by another read(). Replies that
 * are missing or have another type become "no_preference". The destructor stops and joins the
 * thread.
 */
#include "app/ui/main_window/portal_colour_scheme.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace murmel_app::ui::settings {
namespace {

constexpr const char* PORTAL_NAME = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* SETTINGS_INTERFACE = "org.freedesktop.portal.Settings";
// This view and the next are made from literals, so data() is null-terminated, as the "(ss)"
// format needs.
constexpr std::string_view APPEARANCE_NAMESPACE = "org.freedesktop.appearance";
constexpr std::string_view COLOUR_SCHEME_KEY = "color-scheme";
constexpr auto CALL_LIMIT = std::chrono::milliseconds(2000);

// Takes the value out of any depth of variant wrapping.
GVariant* unwrapped(GVariant* value) {
  // Consumes the caller's reference and returns one the caller must release, or null. Read wraps
  // its answer in one variant more than ReadOne, so a doubly wrapped uint32 1 takes two rounds to
  // reach the number.
  while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    // The inner value holds its own reference, so the outer one can be released before the next
    // round.
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  return value;
}

std::string colour_scheme_from_value(GVariant* value) {
  // The value is only borrowed, so an extra reference is taken for unwrapped() to consume.
  const vesk_platform::GVariantPtr inner(unwrapped(value != nullptr ? g_variant_ref(value) : nullptr));
  if (!inner || !g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32)) {
    return std::string(NO_COLOUR_SCHEME_PREFERENCE);
  }
  return colour_scheme_text(g_variant_get_uint32(inner.get()));
}

}  // namespace

std::string colour_scheme_from_reply(GVariant* reply) {
  // The type is checked first, because taking child 0 requires a container that has one.
  if (reply == nullptr || !g_variant_is_of_type(reply, G_VARIANT_TYPE("(v)"))) {
    return std::string(NO_COLOUR_SCHEME_PREFERENCE);
  }
  const vesk_platform::GVariantPtr value(g_variant_get_child_value(reply, 0));
  return colour_scheme_from_value(value.get());
}

PortalColourSchemeSource::PortalColourSchemeSource(std::optional<std::string> address) {
  auto connection = vesk_platform::connect_session_bus(address, CALL_LIMIT);
  // On failure connection_ stays empty; read() then answers no preference and watch() starts no
  // thread.
  if (connection) connection_ = std::move(*connection);
}

PortalColourSchemeSource::~PortalColourSchemeSource() {
  if (serving_.joinable()) {
    // The flag is set before the wakeup, so the loop finds it when it wakes. The join has to
    // finish before the members go, since the thread uses the context and the connection.
    stopping_.store(true);
    g_main_context_wakeup(context_.get());
    serving_.join();
  }
}

std::string PortalColourSchemeSource::read() {
  if (!connection_) return std::string(NO_COLOUR_SCHEME_PREFERENCE);
  // ReadOne first; portals older than version 2 only answer Read.
  for (const char* method : {"ReadOne", "Read"}) {
    // A fresh limit for each method, so a failed ReadOne does not use up the time of Read.
    const vesk_platform::CallLimit call(CALL_LIMIT);
    GError* raw = nullptr;
    const vesk_platform::GVariantPtr reply(g_dbus_connection_call_sync(
        connection_.get(), PORTAL_NAME, PORTAL_PATH, SETTINGS_INTERFACE, method,
        g_variant_new("(ss)", APPEARANCE_NAMESPACE.data(), COLOUR_SCHEME_KEY.data()), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, call.get(), &raw));
    // Owned only so that it is freed; a failed call simply moves on to the next method.
    const vesk_platform::GErrorPtr error(raw);
    if (reply) return colour_scheme_from_reply(reply.get());
  }
  return std::string(NO_COLOUR_SCHEME_PREFERENCE);
}

void PortalColourSchemeSource::on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                                  const gchar*, GVariant* parameters, gpointer self) {
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  // "&s" borrows the strings from parameters, while "v" returns a new reference, which held
  // releases on every path out.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  const vesk_platform::GVariantPtr held(value);
  if (APPEARANCE_NAMESPACE != name_space || COLOUR_SCHEME_KEY != key) return;
  auto* source = static_cast<PortalColourSchemeSource*>(self);
  std::function<void()> changed;
  {
    const std::lock_guard lock(source->mutex_);
    changed = source->changed_;
  }
  if (changed) changed();
}

void PortalColourSchemeSource::watch(std::function<void()> changed) {
  {
    const std::lock_guard lock(mutex_);
    changed_ = std::move(changed);
  }
  // A later call only replaces the callback; the subscription and its thread are made once.
  if (!connection_ || serving_.joinable()) return;
  context_.reset(g_main_context_new());
  // The subscription's callbacks run in the context that is the thread default when it is made.
  g_main_context_push_thread_default(context_.get());
  const guint subscription = g_dbus_connection_signal_subscribe(
      connection_.get(), PORTAL_NAME, SETTINGS_INTERFACE, "SettingChanged", PORTAL_PATH, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &PortalColourSchemeSource::on_setting_changed, this, nullptr);
  g_main_context_pop_thread_default(context_.get());
  // The subscription exists before the thread starts, so a signal arriving in between waits in the
  // context until it is served.
  serving_ = std::thread([this, subscription] {
    g_main_context_push_thread_default(context_.get());
    vesk_platform::serve_context_until_stopped(context_.get(), stopping_);
    g_dbus_connection_signal_unsubscribe(connection_.get(), subscription);
    // Dispatch what the unsubscription left queued, so nothing reaches this source afterwards.
    while (g_main_context_iteration(context_.get(), FALSE)) {
    }
    g_main_context_pop_thread_default(context_.get());
  });
}

}  // namespace murmel_app::ui::settings
