#include "framework/platform/linux/session_bus.h"

namespace vesk_platform {

CallLimit::CallLimit(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
  watcher_ = std::thread([this, limit] {
    std::unique_lock lock(mutex_);
    if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_.get());
  });
}

CallLimit::~CallLimit() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  done_cv_.notify_one();
  watcher_.join();
}

void stop_serving_thread(std::thread& thread, std::atomic<bool>& stopping, GMainContext* context) {
  if (!thread.joinable()) return;
  stopping.store(true, std::memory_order_release);
  g_main_context_wakeup(context);
  thread.join();
}

void serve_context_until_stopped(GMainContext* context, const std::atomic<bool>& stopping) {
  g_main_context_push_thread_default(context);
  while (!stopping.load(std::memory_order_acquire)) g_main_context_iteration(context, TRUE);
  g_main_context_pop_thread_default(context);
}

std::expected<GObjectPtr<GDBusConnection>, std::string> connect_session_bus(const std::optional<std::string>& address,
                                                                            std::chrono::milliseconds limit) {
  CallLimit call(limit);
  GError* raw = nullptr;
  std::string where;
  if (address) {
    where = *address;
  } else {
    gchar* found = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, call.get(), &raw);
    if (found == nullptr) {
      GErrorPtr error(raw);
      return std::unexpected(std::string(error ? error->message : "no session bus address"));
    }
    where = found;
    g_free(found);
  }
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      where.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, call.get(), &raw);
  if (connection == nullptr) {
    GErrorPtr error(raw);
    return std::unexpected(std::string(error ? error->message : "the session bus could not be reached"));
  }
  // A bus that goes away must end our calls, never the process.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  return GObjectPtr<GDBusConnection>(connection);
}

}  // namespace vesk_platform
