#pragma once
// A connection of our own to the session bus, and time limits for the calls made on it. A private
// connection (never GLib's shared one) lets each port choose its bus, answer "no bus" as a value and
// bound every call.
#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vesk_platform {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error != nullptr) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref {
  void operator()(GVariant* value) const {
    if (value != nullptr) g_variant_unref(value);
  }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GMainContextUnref {
  void operator()(GMainContext* context) const {
    if (context != nullptr) g_main_context_unref(context);
  }
};
using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;

struct GDBusNodeInfoUnref {
  void operator()(GDBusNodeInfo* info) const {
    if (info != nullptr) g_dbus_node_info_unref(info);
  }
};
using GDBusNodeInfoPtr = std::unique_ptr<GDBusNodeInfo, GDBusNodeInfoUnref>;

// Serves `context` as the calling thread's default context until `stopping` is set; whoever sets
// it then wakes the context (g_main_context_wakeup). A stop flag rather than a main loop's quit: a
// quit asked before the loop runs is lost, while a wakeup stays pending until the next iteration
// sees it.
void serve_context_until_stopped(GMainContext* context, const std::atomic<bool>& stopping);

// Ends `thread`, which serves `context` until `stopping` is set: a call being answered there
// finishes first, and nothing is dispatched after it. Nothing when the thread never started.
void stop_serving_thread(std::thread& thread, std::atomic<bool>& stopping, GMainContext* context);

// A cancellable that cancels itself once `limit` has passed, so a bus that never answers ends the
// call with G_IO_ERROR_CANCELLED instead of holding the caller's thread.
class CallLimit {
 public:
  explicit CallLimit(std::chrono::milliseconds limit);
  ~CallLimit();
  CallLimit(const CallLimit&) = delete;
  CallLimit& operator=(const CallLimit&) = delete;
  GCancellable* get() const { return cancellable_.get(); }

 private:
  GObjectPtr<GCancellable> cancellable_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread watcher_;
};

// Connects to `address`, or to the session bus the environment names when there is none; the
// failure is GLib's message.
std::expected<GObjectPtr<GDBusConnection>, std::string> connect_session_bus(const std::optional<std::string>& address,
                                                                            std::chrono::milliseconds limit);

}  // namespace vesk_platform
