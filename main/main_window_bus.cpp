/*
 * Holds both ends of the hand-over between two starts. In the running program, start() builds the
 * object and serve() connects, exports the window object, starts the serving thread and takes the
 * name, in that order; method_call then runs the stored callback and answers the caller. A later
 * start goes through hand_over_to_running, which with a display calls
 * ask_running_to_show_main_window and turns the outcome into one log line.
 */
#include "main/main_window_bus.h"

#include <string_view>
#include <utility>

#include "framework/base/peer_text.h"
#include "framework/base/thread.h"
#include "main/data_folder.h"

namespace murmel_main {
namespace {

using vesk_platform::CallLimit;
using vesk_platform::GErrorPtr;
using vesk_platform::GVariantPtr;

// No arguments and no answer: nothing a caller sends can reach the program beyond the show itself.
constexpr const char* kMainWindowBusXml =
    "<node><interface name='ai.murmel.app'><method name='ShowMainWindow'/></interface></node>";

// Strips the prefix GDBus puts before a remote error's message, changing the error in place. A
// null error gives the fallback.
std::string window_bus_error_text(const GErrorPtr& error, std::string_view fallback) {
  if (!error) return std::string(fallback);
  if (g_dbus_error_is_remote_error(error.get())) g_dbus_error_strip_remote_error(error.get());
  return vesk::peer_text(error->message);
}

}  // namespace

std::expected<std::unique_ptr<MainWindowBusName>, std::string> MainWindowBusName::start(
    std::function<void()> show, const std::optional<std::string>& bus_address) {
  // The constructor is private, so make_unique cannot reach it. If serve fails, dropping `name`
  // runs the destructor on a half-built object, perhaps with no bus or with object_ still 0.
  std::unique_ptr<MainWindowBusName> name(new MainWindowBusName(std::move(show)));
  auto served = name->serve(bus_address);
  if (!served) return std::unexpected(std::move(served).error());
  return name;
}

std::expected<void, std::string> MainWindowBusName::serve(const std::optional<std::string>& bus_address) {
  auto bus = vesk_platform::connect_session_bus(bus_address, kShowCallLimit);
  if (!bus) return std::unexpected("the session bus could not be reached: " + vesk::peer_text(bus.error()));
  bus_ = std::move(*bus);
  info_.reset(g_dbus_node_info_new_for_xml(kMainWindowBusXml, nullptr));
  if (!info_) return std::unexpected(std::string("the window's interface description does not parse"));

  // Calls are dispatched in the context that is the thread default while the object is
  // registered: the name's own, which only its thread runs.
  context_.reset(g_main_context_new());
  g_main_context_push_thread_default(context_.get());
  static const GDBusInterfaceVTable table = {&MainWindowBusName::method_call, nullptr, nullptr, {}};
  GError* raw = nullptr;
  // The registration keeps `this` as a bare pointer, so the object must stay at one address until
  // it is unregistered. An id of 0 means failure.
  object_ = g_dbus_connection_register_object(bus_.get(), kMainWindowObjectPath, info_->interfaces[0], &table, this,
                                              nullptr, &raw);
  GErrorPtr register_error(raw);
  g_main_context_pop_thread_default(context_.get());
  if (object_ == 0) {
    return std::unexpected("the window's object could not be exported: " + window_bus_error_text(register_error, ""));
  }

  // The thread runs before the name is requested, so that a caller who finds the name also finds
  // its calls served.
  auto thread = vesk::spawn_named("murmel-window-bus", [this, context = context_.get()] {
    vesk_platform::serve_context_until_stopped(context, stopping_);
  });
  if (!thread) return std::unexpected("the window's bus thread could not start: " + thread.error());
  thread_ = std::move(*thread);

  CallLimit call(kShowCallLimit);
  raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", kBundleId, 4u /* do not queue */),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                                                static_cast<int>(kShowCallLimit.count()), call.get(), &raw));
  GErrorPtr error(raw);
  // Stays 0 when the call fails, and the error then gives the reason. When another program owns
  // the name, the call succeeds with answer 3 and no error, so the fallback text is used.
  guint32 answer = 0;
  if (reply) g_variant_get(reply.get(), "(u)", &answer);
  if (answer != 1 /* primary owner */) {
    return std::unexpected(std::string("the name ") + kBundleId + " could not be taken: " +
                           window_bus_error_text(error, "another program owns it"));
  }
  return {};
}

// The order matters: unregistering stops new calls, and the thread must be done before the members
// it uses, such as show_ and context_, are destroyed.
MainWindowBusName::~MainWindowBusName() {
  if (bus_ && object_ != 0) g_dbus_connection_unregister_object(bus_.get(), object_);
  // A show being answered finishes first.
  vesk_platform::stop_serving_thread(thread_, stopping_, context_.get());
  // Closing the connection gives the name back.
  if (bus_) g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr);
}

void MainWindowBusName::method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                    GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
  // The bus has already refused other methods and any arguments against the interface's
  // description; this check only keeps that true should the description grow.
  if (std::string_view(method) != kShowMainWindowMethod) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no such method");
    return;
  }
  // The reply waits for the callback, so a show slower than the caller's limit counts as a failure
  // there even if the window appears later. The null value is an empty reply.
  static_cast<MainWindowBusName*>(self)->show_();
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

std::expected<void, std::string> ask_running_to_show_main_window(const std::optional<std::string>& bus_address,
                                                                 std::chrono::milliseconds limit) {
  auto bus = vesk_platform::connect_session_bus(bus_address, limit);
  if (!bus) return std::unexpected("the session bus could not be reached: " + vesk::peer_text(bus.error()));
  CallLimit call(limit);
  GError* raw = nullptr;
  // Auto-start is off, so a name without an owner gives an error instead of launching a program.
  // The limit covers the connection and the call separately: with the default 2000 ms, a start can
  // wait about 4 s.
  GVariantPtr reply(g_dbus_connection_call_sync(bus->get(), kBundleId, kMainWindowObjectPath, kBundleId,
                                                kShowMainWindowMethod, nullptr, G_VARIANT_TYPE_UNIT,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(limit.count()),
                                                call.get(), &raw));
  GErrorPtr error(raw);
  if (!reply) return std::unexpected(window_bus_error_text(error, "no answer"));
  return {};
}

void hand_over_to_running(bool has_display, const LogLine& log) {
  // Without a display there is no window to bring forward, here or in the other run.
  if (!has_display) {
    log("another Murmel is running");
    return;
  }
  // Success means the other run's callback has returned, as its reply is sent only afterwards.
  if (auto shown = ask_running_to_show_main_window(); !shown) {
    log("another Murmel is running; its window could not be shown: " + shown.error());
    return;
  }
  log("another Murmel is running; showing its window");
}

}  // namespace murmel_main
