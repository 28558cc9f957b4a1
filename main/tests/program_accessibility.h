#pragma once
// What a screen reader reads of the running program: the trees its windows export over AT-SPI on
// the run's private bus, where the test runs the desktop's registry daemon. Every node of every
// application under the registry's desktop is read again whenever a signal comes on the bus (the
// program announces each change of its trees), until the node the test waits for is there. The
// extents a node gives are the ones the program hit-tests a press against.
#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/linux/session_bus.h"

namespace murmel_main::testing {

inline constexpr const char* kAtspiRootPath = "/org/a11y/atspi/accessible/root";

struct ShownNode {
  std::string application;  // the unique bus name that exports the node
  std::string path;
  std::string role;  // AT-SPI's role name: "push button", "page tab", "toggle button", ...
  std::string name;
};

// Window coordinates, in pixels.
struct NodeBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class ProgramAccessibility {
 public:
  static constexpr std::chrono::seconds kCallLimit{30};

  explicit ProgramAccessibility(const std::string& address)
      : bus_(std::move(vesk_platform::connect_session_bus(address, kCallLimit)).value()),
        context_(g_main_context_new()) {
    // Signals are handed to the context that was the thread's default when subscribing: ours,
    // which only `wait_for` iterates.
    g_main_context_push_thread_default(context_.get());
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
          ++static_cast<ProgramAccessibility*>(self)->signals_;
        },
        this, nullptr);
    g_main_context_pop_thread_default(context_.get());
  }
  ~ProgramAccessibility() { g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_); }
  ProgramAccessibility(const ProgramAccessibility&) = delete;
  ProgramAccessibility& operator=(const ProgramAccessibility&) = delete;

  // Every node of every application the registry lists, depth first.
  std::vector<ShownNode> nodes() {
    std::vector<ShownNode> found;
    for (const auto& [application, root] : children("org.a11y.atspi.Registry", kAtspiRootPath)) {
      walk(application, root, found);
    }
    return found;
  }

  // Waits (with a generous bound) for the first node with `role` (any role when empty) and `name`
  // that AT-SPI says is showing on the screen, reading the trees again after every signal.
  std::optional<ShownNode> wait_for(const std::string& role, const std::string& name,
                                    std::chrono::steady_clock::duration limit = std::chrono::seconds(90)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      while (g_main_context_iteration(context_.get(), FALSE)) {
      }
      const std::uint64_t seen = signals_;
      for (const ShownNode& node : nodes()) {
        if ((role.empty() || node.role == role) && node.name == name && showing(node)) return node;
      }
      if (!wait_for_signal_after(seen, until)) return std::nullopt;
    }
  }

  std::optional<NodeBox> extents(const ShownNode& node) {
    vesk_platform::GVariantPtr reply = call(node.application, node.path, "org.a11y.atspi.Component", "GetExtents",
                                            g_variant_new("(u)", ATSPI_COORD_TYPE_WINDOW), "((iiii))");
    if (!reply) return std::nullopt;
    NodeBox box;
    g_variant_get(reply.get(), "((iiii))", &box.x, &box.y, &box.width, &box.height);
    return box;
  }

  // The node's action named `action` ("click"), found and asked as a screen reader finds and asks
  // it; whether the program said it did it.
  bool do_action(const ShownNode& node, std::string_view action) {
    vesk_platform::GVariantPtr listed =
        call(node.application, node.path, "org.a11y.atspi.Action", "GetActions", nullptr, "(a(sss))");
    if (!listed) return false;
    vesk_platform::GVariantPtr list(g_variant_get_child_value(listed.get(), 0));
    const gsize count = g_variant_n_children(list.get());
    for (gsize index = 0; index < count; ++index) {
      const gchar* name = nullptr;
      g_variant_get_child(list.get(), index, "(&s&s&s)", &name, nullptr, nullptr);
      if (name == nullptr || action != name) continue;
      vesk_platform::GVariantPtr reply = call(node.application, node.path, "org.a11y.atspi.Action", "DoAction",
                                              g_variant_new("(i)", static_cast<gint32>(index)), "(b)");
      gboolean done = FALSE;
      if (reply) g_variant_get(reply.get(), "(b)", &done);
      return done != FALSE;
    }
    return false;
  }

  bool showing(const ShownNode& node) {
    vesk_platform::GVariantPtr reply =
        call(node.application, node.path, "org.a11y.atspi.Accessible", "GetState", nullptr, "(au)");
    if (!reply) return false;
    vesk_platform::GVariantPtr words(g_variant_get_child_value(reply.get(), 0));
    if (g_variant_n_children(words.get()) == 0) return false;
    vesk_platform::GVariantPtr first(g_variant_get_child_value(words.get(), 0));
    return (g_variant_get_uint32(first.get()) & (1U << ATSPI_STATE_SHOWING)) != 0;
  }

 private:
  vesk_platform::GVariantPtr call(const std::string& destination, const std::string& path, const char* interface,
                                  const char* method, GVariant* arguments, const char* reply_type) {
    return vesk_platform::GVariantPtr(g_dbus_connection_call_sync(
        bus_.get(), destination.c_str(), path.c_str(), interface, method, arguments, G_VARIANT_TYPE(reply_type),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(kCallLimit.count() * 1000), nullptr, nullptr));
  }

  // The (bus name, path) pairs of a node's children; none when the call failed (the node went).
  std::vector<std::pair<std::string, std::string>> children(const std::string& destination, const std::string& path) {
    std::vector<std::pair<std::string, std::string>> found;
    vesk_platform::GVariantPtr reply =
        call(destination, path, "org.a11y.atspi.Accessible", "GetChildren", nullptr, "(a(so))");
    if (!reply) return found;
    vesk_platform::GVariantPtr list(g_variant_get_child_value(reply.get(), 0));
    GVariantIter iter;
    g_variant_iter_init(&iter, list.get());
    const gchar* name = nullptr;
    const gchar* child = nullptr;
    while (g_variant_iter_next(&iter, "(&s&o)", &name, &child)) found.emplace_back(name, child);
    return found;
  }

  std::string text_answer(const std::string& destination, const std::string& path, const char* method) {
    vesk_platform::GVariantPtr reply = call(destination, path, "org.a11y.atspi.Accessible", method, nullptr, "(s)");
    if (!reply) return {};
    const gchar* text = nullptr;
    g_variant_get(reply.get(), "(&s)", &text);
    return text;
  }

  std::string name_of(const std::string& destination, const std::string& path) {
    vesk_platform::GVariantPtr reply =
        call(destination, path, "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Name"), "(v)");
    if (!reply) return {};
    vesk_platform::GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
    vesk_platform::GVariantPtr text(g_variant_get_variant(value.get()));
    return g_variant_is_of_type(text.get(), G_VARIANT_TYPE_STRING) ? g_variant_get_string(text.get(), nullptr) : "";
  }

  void walk(const std::string& application, const std::string& path, std::vector<ShownNode>& found) {
    for (const auto& [owner, child] : children(application, path)) {
      found.push_back({owner, child, text_answer(owner, child, "GetRoleName"), name_of(owner, child)});
      walk(owner, child, found);
    }
  }

  // Iterates our context until a signal beyond the `seen` first ones came; false at `until`.
  bool wait_for_signal_after(std::uint64_t seen, std::chrono::steady_clock::time_point until) {
    while (signals_ == seen) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      GSource* timer = g_timeout_source_new(static_cast<guint>(left.count()));
      g_source_set_callback(timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
      g_source_attach(timer, context_.get());
      g_main_context_iteration(context_.get(), TRUE);
      g_source_destroy(timer);
      g_source_unref(timer);
    }
    return true;
  }

  vesk_platform::GObjectPtr<GDBusConnection> bus_;
  vesk_platform::GMainContextPtr context_;
  guint subscription_ = 0;
  std::uint64_t signals_ = 0;  // touched only on the test's thread, in our context's dispatch
};

}  // namespace murmel_main::testing
