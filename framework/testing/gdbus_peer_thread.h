#pragma once
// A peer of the code under test on a test's private bus (a stand-in for a desktop service): a
// connection and a GLib context of its own, served on a thread of its own until it is destroyed.
// Header only, so that vesk_testing links no GLib: the tests that include it link GIO already.
#include <gio/gio.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vesk_testing {

// Asks the bus for `name` without queueing; true when `bus` became its primary owner.
inline bool request_bus_name(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", name, 4u /* do not queue */),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply == nullptr) return false;
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  return answer == 1;  // the primary owner
}

// What a peer put on its connection: one object of one parsed interface and its signal
// subscriptions. Touched only on the peer's thread; its teardown releases them.
struct PeerRegistrations {
  GDBusNodeInfo* node = nullptr;
  guint object = 0;
  std::vector<guint> subscriptions;

  void release(GDBusConnection* bus) {
    if (bus != nullptr) {
      for (guint subscription : subscriptions) g_dbus_connection_signal_unsubscribe(bus, subscription);
      if (object != 0) g_dbus_connection_unregister_object(bus, object);
    }
    if (node != nullptr) g_dbus_node_info_unref(node);
    node = nullptr;
    object = 0;
    subscriptions.clear();
  }
};

class GdbusPeerThread {
 public:
  using Setup = std::function<bool(GDBusConnection* bus)>;
  using Teardown = std::function<void(GDBusConnection* bus)>;

  // `setup` runs on the peer's thread with its connection (null when it could not connect) and
  // the peer's context as the thread default, so the objects and subscriptions it makes are served
  // there; its answer is `ready()`. `teardown` runs there, after serving, while the connection is
  // still open. Returns once `setup` has run.
  GdbusPeerThread(const std::string& address, Setup setup, Teardown teardown = {})
      : teardown_(std::move(teardown)) {
    std::promise<bool> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, address, setup = std::move(setup), &ready] { serve(address, setup, ready); });
    ready_ = started.get();
  }
  ~GdbusPeerThread() {
    // The context is the serving thread's from before `ready` was answered, so the quit is queued
    // to it rather than run here.
    g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
  }
  GdbusPeerThread(const GdbusPeerThread&) = delete;
  GdbusPeerThread& operator=(const GdbusPeerThread&) = delete;

  bool ready() const { return ready_; }

 private:
  void serve(const std::string& address, const Setup& setup, std::promise<bool>& ready) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    g_main_context_push_thread_default(context_);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ready.set_value(setup(bus));
    g_main_loop_run(loop_);
    if (teardown_) teardown_(bus);
    if (bus != nullptr) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_context_pop_thread_default(context_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  Teardown teardown_;
  GMainContext* context_ = nullptr;  // set by the serving thread before `ready` is answered
  GMainLoop* loop_ = nullptr;
  bool ready_ = false;
  std::thread thread_;
};

}  // namespace vesk_testing
