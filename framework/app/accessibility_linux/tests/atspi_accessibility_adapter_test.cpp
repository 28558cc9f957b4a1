/*
 * Tests the AT-SPI adapter from the outside, the way a screen reader meets it: over a D-Bus
 * connection of the test's own. The fixture starts a session bus that stands in for the
 * accessibility bus and makes a hidden window; a registry, either a fake that records signals or
 * the desktop's daemon, must be on that bus before the adapter attaches. Trees then go in through
 * update_tree, and Reader's blocking calls compare what comes out as paths and printed values.
 * Signals and window changes arrive in their own time, so the tests wait for those instead of
 * reading them once. The last tests cover refused attachments and the choice between the AT-SPI
 * and the in-process adapter.
 */
#include "framework/app/accessibility_linux/atspi_accessibility_adapter.h"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/accessibility/accessibility_projection.h"
#include "framework/app/accessibility/in_process_accessibility_adapter.h"
#include "framework/app/accessibility/semantic_ids.h"
#include "framework/app/accessibility_linux/accessibility_adapter_choice.h"
#include "framework/app/accessibility_linux/atspi_mapping.h"
#include "framework/app/accessibility_linux/tests/fake_atspi_registry.h"
#include "framework/app/accessibility_linux/tests/real_atspi_registry.h"
#include "framework/app/accessibility_linux/tests/test_x_window.h"
#include "framework/app/shell/fake_shell.h"
#include "framework/testing/dbus_session.h"
#include "framework/testing/eventually.h"
#include "framework/testing/real_components.h"
#include "framework/testing/xvfb_server.h"
#include "framework/ui/layout/tests/tree_fixture_nodes.h"
#include "framework/ui/semantics/semantics_build.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_app {
namespace {

using vesk_platform::GVariantPtr;

// Serves both the reader's calls and the adapter's own, and replaces the adapter's much shorter
// default.
constexpr std::chrono::seconds CALL_LIMIT{30};

// Builds the object path expected for a node number, so tests can compare whole paths: 4 gives
// "/org/a11y/atspi/accessible/4".
std::string path_of(AccessibilityNodeId id) { return "/org/a11y/atspi/accessible/" + std::to_string(id); }

// A screen reader's side: calls into the application over its own connection.
class Reader {
 public:
  // The application is a bus name: the adapter's unique name in most tests, or the registry's
  // well-known name when the desktop itself is read.
  Reader(const std::string& address, std::string application)
      : bus_(std::move(vesk_platform::connect_session_bus(address, CALL_LIMIT)).value()),
        application_(std::move(application)) {}

  // Makes one blocking call and gives null when it fails. Floating arguments, as g_variant_new
  // makes them, are consumed by the call, so a caller must not use them a second time. A null
  // reply_type accepts a reply of any shape.
  GVariantPtr call(const std::string& path, const char* interface, const char* method, GVariant* arguments,
                   const char* reply_type, std::string* error_text = nullptr) {
    GError* raw = nullptr;
    // GLib takes the limit in milliseconds, so 30 seconds become 30000. Without auto-start, a name
    // that nobody owns fails the call instead of making the bus launch a service for it.
    GVariantPtr reply(g_dbus_connection_call_sync(bus_.get(), application_.c_str(), path.c_str(), interface, method,
                                                  arguments, reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  static_cast<int>(CALL_LIMIT.count() * 1000), nullptr, &raw));
    vesk_platform::GErrorPtr error(raw);
    // Written on success too, as an empty string, so that no message of an earlier call is left in
    // the caller's variable.
    if (error_text != nullptr) *error_text = error ? error->message : "";
    return reply;
  }

  // The object paths of a node's children, in order; empty when the call failed.
  std::vector<std::string> children(const std::string& path) {
    std::vector<std::string> paths;
    GVariantPtr reply = call(path, "org.a11y.atspi.Accessible", "GetChildren", nullptr, "(a(so))");
    if (!reply) return paths;
    GVariantPtr list(g_variant_get_child_value(reply.get(), 0));
    GVariantIter iter;
    g_variant_iter_init(&iter, list.get());
    const gchar* name = nullptr;
    const gchar* child = nullptr;
    // The "&" forms lend pointers into the list's own data, so nothing is freed here, but the
    // strings must be copied before the list is released.
    while (g_variant_iter_next(&iter, "(&s&o)", &name, &child)) {
      // A child reference carries its owner's bus name. Each must name the application being read,
      // since the paths alone would lose that part.
      EXPECT_EQ(std::string(name), application_);
      paths.emplace_back(child);
    }
    return paths;
  }

  GVariantPtr property(const std::string& path, const char* interface, const char* name) {
    GVariantPtr reply =
        call(path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name), "(v)");
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    // Unpacking "v" hands over a new reference to the inner value, which the returned pointer then
    // owns; it stays valid after the reply is released.
    g_variant_get(reply.get(), "(v)", &value);
    return GVariantPtr(value);
  }

  std::string text_property(const std::string& path, const char* interface, const char* name) {
    GVariantPtr value = property(path, interface, name);
    // The marker keeps a property that is missing or of another type apart from one that is an
    // empty string.
    return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)
               ? g_variant_get_string(value.get(), nullptr)
               : "<none>";
  }

  // A call answering one value of a basic type, printed ("<error: ...>" when it failed).
  std::string answer(const std::string& path, const char* interface, const char* method,
                     GVariant* arguments = nullptr) {
    std::string error;
    // Only the first value of the reply is looked at, whatever its type, which is why no reply
    // type is demanded.
    GVariantPtr reply = call(path, interface, method, arguments, nullptr, &error);
    if (!reply) return "<error: " + error + ">";
    GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
    // Strings come back bare, while the printer below would put them in quotes.
    if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return g_variant_get_string(value.get(), nullptr);
    // Printing without type annotations lets expectations stay short: a role is just its number
    // and a rectangle reads "(5, 5, 400, 300)". The printed text belongs to the caller and is
    // freed after copying.
    gchar* printed = g_variant_print(value.get(), FALSE);
    std::string out(printed);
    g_free(printed);
    return out;
  }

  // A failed call reads as two zero words, in other words as no state at all. An expectation that
  // a state is absent therefore tells little unless another one expects a state to be present.
  std::array<std::uint32_t, 2> states(const std::string& path) {
    std::array<std::uint32_t, 2> words{0, 0};
    GVariantPtr reply = call(path, "org.a11y.atspi.Accessible", "GetState", nullptr, "(au)");
    if (!reply) return words;
    GVariantPtr list(g_variant_get_child_value(reply.get(), 0));
    // Stops at the shorter of the two lengths, so a reply with a single word leaves the second at
    // zero.
    for (std::size_t i = 0; i < 2 && i < g_variant_n_children(list.get()); ++i) {
      GVariantPtr word(g_variant_get_child_value(list.get(), i));
      words[i] = g_variant_get_uint32(word.get());
    }
    return words;
  }

  // The names of the objects under the accessible folder, as introspection lists them.
  std::string listed_objects() {
    return answer("/org/a11y/atspi/accessible", "org.freedesktop.DBus.Introspectable", "Introspect");
  }

 private:
  vesk_platform::GObjectPtr<GDBusConnection> bus_;
  std::string application_;
};

// Fills in what most nodes of these tests need; toggles, relations, hiding and numeric values are
// set by the caller afterwards.
AccessibilityNode node_of(AccessibilityRole role, std::string label, AccessibilityRect bounds,
                          std::vector<AccessibilityAction> actions = {},
                          std::vector<AccessibilityNodeId> children = {}) {
  AccessibilityNode node;
  node.role = role;
  node.label = std::move(label);
  node.bounds = bounds;
  node.actions = std::move(actions);
  node.children = std::move(children);
  return node;
}

// A window with a button, an entry and a check box. Later steps change copies of it by position in
// the node list, where the button is nodes[1] and the check box nodes[3], so the order of
// insertion matters as well as the node numbers.
TreeUpdate first_tree() {
  using enum AccessibilityAction;
  TreeUpdate update;
  update.nodes.emplace_back(1, node_of(AccessibilityRole::Window, "Murmel", {5, 5, 400, 300}, {}, {2, 3, 4}));
  update.nodes.emplace_back(2, node_of(AccessibilityRole::Button, "OK", {15, 25, 80, 30}, {Focus, Click}));
  update.nodes.emplace_back(3, node_of(AccessibilityRole::TextInput, "Name", {15, 65, 200, 30}, {Focus, SetValue}));
  AccessibilityNode loud = node_of(AccessibilityRole::CheckBox, "Loud", {15, 105, 100, 20});
  loud.toggled = AccessibilityToggled::True;
  // The check box is hidden but keeps its place, so that the tests can show that it has neither
  // the showing state nor a hit at its own coordinates.
  loud.hidden = true;
  loud.labelled_by = 2;
  update.nodes.emplace_back(4, std::move(loud));
  update.tree = {1, std::string(kToolkitName), std::string(kToolkitVersion)};
  update.focus = 2;
  return update;
}

// The host state of a window whose adapter has just attached, with the numbers of the tree's ids.
SharedAccessibilityHost attached_host() {
  AccessibilityHostState state;
  state.attached = true;
  // The registry links node numbers to the host's ids, and an action on node 2 is queued under
  // "ok". Number 5 is registered in advance for the label that only the second tree brings.
  state.registry.ids = {{1, "window"}, {2, "ok"}, {3, "name"}, {4, "loud"}, {5, "saved"}};
  return std::make_shared<AccessibilityHost>(std::move(state));
}

// Every test gets a bus and a window of its own, so names owned and objects exported by one cannot
// be seen by another.
class AtspiAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = vesk_testing::DbusSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    WindowRequest request;
    // Attaching is refused for a window that is already shown, so the window starts hidden.
    request.visible = false;
    auto created = loop_.create_window(request);
    ASSERT_TRUE(created);
    window_ = *created;
  }

  std::unique_ptr<AtspiAccessibilityAdapter> connected() {
    // Naming the bus outright keeps the environment's accessibility bus out of these tests.
    auto adapter = AtspiAccessibilityAdapter::connect(
        {.bus_address = session_->address(), .call_limit = CALL_LIMIT, .application_name = "murmel"});
    // A fatal assertion returns without a value and cannot stand in a function that gives a
    // pointer. The failure is recorded here, and callers stop on the null result.
    EXPECT_TRUE(adapter) << adapter.error();
    return adapter ? std::move(*adapter) : nullptr;
  }

  std::unique_ptr<vesk_testing::DbusSession> session_;
  FakeEventLoop loop_;
  std::shared_ptr<ShellWindow> window_;
};

// One long scenario whose steps build on each other: attach, first tree, reading, acting, second
// and third tree, window focus, detach. The queue of action requests and the node copies carry
// over from step to step.
TEST_F(AtspiAdapterTest, AReaderWalksTheTreeActsAndFollowsItsChanges) {
  FakeAtspiRegistry registry(session_->address());
  // The name has to be owned before attaching, because attaching embeds the application through
  // the registry and fails without it.
  ASSERT_TRUE(registry.owns_registry_name());
  auto adapter = connected();
  ASSERT_TRUE(adapter);
  SharedAccessibilityHost host = attached_host();
  ASSERT_TRUE(adapter->attach(loop_.main_queue(), window_, host, {}));
  const std::string app = adapter->bus_name();
  EXPECT_EQ(registry.embedded(), (std::vector<EmbeddedPlug>{{app, ATSPI_ROOT_PATH}}));
  {
    // Being embedded is the platform's first request for the tree: the next frame exports it.
    auto locked = host->lock();
    // The lock is held for this block only; the reader's action further down has to enter the same
    // host state.
    EXPECT_TRUE(locked.guard->active);
    EXPECT_TRUE(locked.guard->republish_requested);
  }

  ASSERT_TRUE(adapter->update_tree(first_tree()));
  Reader reader(session_->address(), app);

  // The application root, embedded under the registry's desktop.
  EXPECT_EQ(reader.children(ATSPI_ROOT_PATH), std::vector<std::string>{path_of(1)});
  // The root is named after the option given to connect, not after the window, whose name "Murmel"
  // differs by its capital.
  EXPECT_EQ(reader.text_property(ATSPI_ROOT_PATH, "org.a11y.atspi.Accessible", "Name"), "murmel");
  EXPECT_EQ(reader.answer(ATSPI_ROOT_PATH, "org.a11y.atspi.Accessible", "GetRole"),
            std::to_string(ATSPI_ROLE_APPLICATION));
  GVariantPtr parent = reader.property(ATSPI_ROOT_PATH, "org.a11y.atspi.Accessible", "Parent");
  ASSERT_TRUE(parent);
  const gchar* desktop_name = nullptr;
  const gchar* desktop_path = nullptr;
  g_variant_get(parent.get(), "(&s&o)", &desktop_name, &desktop_path);
  // The root's parent is the registry's desktop object. It has the same path as the root itself,
  // so only the bus name tells the two apart.
  EXPECT_EQ(std::string(desktop_name), registry.name());
  EXPECT_EQ(std::string(desktop_path), ATSPI_ROOT_PATH);
  EXPECT_EQ(reader.text_property(ATSPI_ROOT_PATH, "org.a11y.atspi.Application", "ToolkitName"), "Vesk");
  EXPECT_EQ(reader.answer(ATSPI_ROOT_PATH, "org.a11y.atspi.Accessible", "GetInterfaces"),
            "['org.a11y.atspi.Accessible', 'org.a11y.atspi.Application']");

  // Every node as a reader walks it: the window first, then its children in order.
  EXPECT_EQ(reader.children(path_of(1)), (std::vector<std::string>{path_of(2), path_of(3), path_of(4)}));
  // What a reader should get for one node, mostly in the printed form that Reader::answer gives.
  struct NodeCase {
    AccessibilityNodeId id;
    AtspiRole role;
    std::string role_name;
    std::string name;
    std::string window_extents;
    // Relative to the parent's corner: the button at (15, 25) in a window at (5, 5) is at (10,
    // 20). The window itself has the same numbers in both systems.
    std::string parent_extents;
    std::vector<AtspiStateType> present;
    // States that a mix-up would set, such as pressed on a checked check box, or active on a
    // window that was not given the keyboard focus.
    std::vector<AtspiStateType> absent;
    std::string interfaces;
    std::string index_in_parent;
  };
  // Interfaces depend on the node. The check box offers no action and so lacks Action, while the
  // entry adds Text; the printed lists also fix the order.
  const std::string plain = "['org.a11y.atspi.Accessible', 'org.a11y.atspi.Component']";
  const std::string acting = "['org.a11y.atspi.Accessible', 'org.a11y.atspi.Component', 'org.a11y.atspi.Action']";
  const std::string editable =
      "['org.a11y.atspi.Accessible', 'org.a11y.atspi.Component', 'org.a11y.atspi.Action', 'org.a11y.atspi.Text']";
  const std::vector<NodeCase> cases = {
      {1,
       ATSPI_ROLE_FRAME,
       "frame",
       "Murmel",
       "(5, 5, 400, 300)",
       "(5, 5, 400, 300)",
       {ATSPI_STATE_VISIBLE, ATSPI_STATE_SHOWING, ATSPI_STATE_ENABLED},
       {ATSPI_STATE_FOCUSED, ATSPI_STATE_ACTIVE},
       plain,
       "0"},
      {2,
       ATSPI_ROLE_PUSH_BUTTON,
       "push button",
       "OK",
       "(15, 25, 80, 30)",
       "(10, 20, 80, 30)",
       {ATSPI_STATE_FOCUSED, ATSPI_STATE_FOCUSABLE, ATSPI_STATE_SHOWING},
       {ATSPI_STATE_CHECKED},
       acting,
       "0"},
      {3,
       ATSPI_ROLE_ENTRY,
       "entry",
       "Name",
       "(15, 65, 200, 30)",
       "(10, 60, 200, 30)",
       {ATSPI_STATE_EDITABLE, ATSPI_STATE_FOCUSABLE},
       {ATSPI_STATE_FOCUSED},
       editable,
       "1"},
      {4,
       ATSPI_ROLE_CHECK_BOX,
       "check box",
       "Loud",
       "(15, 105, 100, 20)",
       "(10, 100, 100, 20)",
       {ATSPI_STATE_CHECKED, ATSPI_STATE_CHECKABLE},
       {ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE, ATSPI_STATE_PRESSED},
       plain,
       "2"},
  };
  for (const NodeCase& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = path_of(c.id);
    EXPECT_EQ(reader.answer(path, "org.a11y.atspi.Accessible", "GetRole"), std::to_string(c.role));
    EXPECT_EQ(reader.answer(path, "org.a11y.atspi.Accessible", "GetRoleName"), c.role_name);
    EXPECT_EQ(reader.text_property(path, "org.a11y.atspi.Accessible", "Name"), c.name);
    EXPECT_EQ(
        reader.answer(path, "org.a11y.atspi.Component", "GetExtents", g_variant_new("(u)", ATSPI_COORD_TYPE_WINDOW)),
        c.window_extents);
    EXPECT_EQ(
        reader.answer(path, "org.a11y.atspi.Component", "GetExtents", g_variant_new("(u)", ATSPI_COORD_TYPE_PARENT)),
        c.parent_extents);
    // Read once per node, so that all checks below look at the same answer.
    const auto states = reader.states(path);
    for (AtspiStateType state : c.present) {
      EXPECT_TRUE(has_atspi_state(states, state)) << "state " << state;
    }
    for (AtspiStateType state : c.absent) {
      EXPECT_FALSE(has_atspi_state(states, state)) << "state " << state;
    }
    EXPECT_EQ(reader.answer(path, "org.a11y.atspi.Accessible", "GetInterfaces"), c.interfaces);
    EXPECT_EQ(reader.answer(path, "org.a11y.atspi.Accessible", "GetIndexInParent"), c.index_in_parent);
  }
  GVariantPtr button_parent = reader.property(path_of(2), "org.a11y.atspi.Accessible", "Parent");
  ASSERT_TRUE(button_parent);
  // The parent is a pair of bus name and path, and item 1 is the path. The temporary holding it
  // lives to the end of the whole expression, long enough for the string to be copied.
  EXPECT_EQ(
      std::string(g_variant_get_string(GVariantPtr(g_variant_get_child_value(button_parent.get(), 1)).get(), nullptr)),
      path_of(1));
  // Follows from labelled_by on the check box: one relation, whose only target is the button.
  EXPECT_EQ(reader.answer(path_of(4), "org.a11y.atspi.Accessible", "GetRelationSet"),
            "[(" + std::to_string(ATSPI_RELATION_LABELLED_BY) + ", [('" + app + "', '" + path_of(2) + "')])]");
  // The point over the button finds it; the hidden check box is never found at its place.
  EXPECT_EQ(reader.answer(path_of(1), "org.a11y.atspi.Component", "GetAccessibleAtPoint",
                          g_variant_new("(iiu)", 20, 30, ATSPI_COORD_TYPE_WINDOW)),
            "('" + app + "', '" + path_of(2) + "')");
  // The point lies within the check box, which spans 15 to 115 across and 105 to 125 down. The
  // answer is the null path and not the window behind it.
  EXPECT_EQ(reader.answer(path_of(1), "org.a11y.atspi.Component", "GetAccessibleAtPoint",
                          g_variant_new("(iiu)", 20, 110, ATSPI_COORD_TYPE_WINDOW)),
            "('" + app + "', '/org/a11y/atspi/null')");
  // The button covers 15 up to 95 and 25 up to 55, so (94, 54) is the last point inside.
  EXPECT_EQ(reader.answer(path_of(2), "org.a11y.atspi.Component", "Contains",
                          g_variant_new("(iiu)", 94, 54, ATSPI_COORD_TYPE_WINDOW)),
            "true");
  // The right edge, 15 + 80 = 95, already lies outside; neighbours that touch therefore do not
  // both claim a point.
  EXPECT_EQ(reader.answer(path_of(2), "org.a11y.atspi.Component", "Contains",
                          g_variant_new("(iiu)", 95, 54, ATSPI_COORD_TYPE_WINDOW)),
            "false");

  // Actions by index: the entry's value setting takes an argument and is not among them.
  EXPECT_EQ(reader.answer(path_of(2), "org.a11y.atspi.Action", "GetNActions"), "2");
  // The index counts the offered actions in the node's order, so focus is 0 and click is 1.
  EXPECT_EQ(reader.answer(path_of(2), "org.a11y.atspi.Action", "GetName", g_variant_new("(i)", 1)), "click");
  EXPECT_EQ(reader.answer(path_of(3), "org.a11y.atspi.Action", "GetNActions"), "1");
  EXPECT_EQ(reader.answer(path_of(2), "org.a11y.atspi.Action", "DoAction", g_variant_new("(i)", 1)), "true");
  {
    // The call above blocks until the answer is there, and the request is expected in the queue by
    // then, without waiting.
    auto locked = host->lock();
    EXPECT_EQ(
        std::vector(locked.guard->action_requests.begin(), locked.guard->action_requests.end()),
        (std::vector<AccessibilityActionRequest>{{"ok", accessibility_request::Plain{AccessibilityAction::Click}}}));
  }
  // What a reader may ask that the tree does not have is refused, and queues nothing.
  struct Refused {
    std::string path;
    const char* interface;
    const char* method;
    // Used up by the call that sends it, so each row can be run only once.
    GVariant* arguments;
    std::string error;
  };
  // Index 2 is one past the button's last action, and -1 lies before the first. Node 4 has no
  // actions and hence no Action object, node 99 is not in the tree, and "1x" shows that a path
  // must be a number to its end, not merely begin with one.
  const std::vector<Refused> refusals = {
      {path_of(2), "org.a11y.atspi.Action", "DoAction", g_variant_new("(i)", 2), "has no action 2"},
      {path_of(2), "org.a11y.atspi.Action", "GetName", g_variant_new("(i)", -1), "has no action -1"},
      {path_of(4), "org.a11y.atspi.Action", "DoAction", g_variant_new("(i)", 0), "does not exist"},
      {path_of(99), "org.a11y.atspi.Accessible", "GetRole", nullptr, "does not exist"},
      {"/org/a11y/atspi/accessible/1x", "org.a11y.atspi.Accessible", "GetRole", nullptr, "does not exist"},
  };
  for (const Refused& r : refusals) {
    SCOPED_TRACE(r.path + " " + r.method);
    const std::string answer = reader.answer(r.path, r.interface, r.method, r.arguments);
    EXPECT_TRUE(answer.starts_with("<error:") && answer.find(r.error) != std::string::npos) << answer;
  }
  // The one request left is the click from before; none of the refused calls added to it.
  EXPECT_EQ(host->lock().guard->action_requests.size(), 1U);

  // The first tree is announced under the application, and its focus.
  EXPECT_TRUE(registry.wait_for_event([&](const AtspiEvent& e) {
    // detail1 is the child's index under its parent, 0 for the only window.
    return e.member == "ChildrenChanged" && e.path == ATSPI_ROOT_PATH && e.detail == "add" && e.detail1 == 0;
  }));
  EXPECT_TRUE(registry.wait_for_event([&](const AtspiEvent& e) {
    return e.member == "StateChanged" && e.path == path_of(2) && e.detail == "focused" && e.detail1 == 1;
  }));

  // A second tree: a label added to the window, the button renamed, the focus on the entry.
  TreeUpdate second = first_tree();
  // Appended as the fourth child, so the signal is expected with index 3.
  second.nodes[0].second.children.push_back(5);
  second.nodes[1].second.label = "Save";
  // A label as wide as no screen is: its extents stop at the 32-bit edge, and testing a point
  // near that edge never wraps.
  second.nodes.emplace_back(5, node_of(AccessibilityRole::Label, "Saved", {15, 130, 1e12, 20}));
  // Moving the focus has to show up twice, as a loss on the button and a gain on the entry.
  second.focus = 3;
  // Gives the check box a first value, so that the third tree changes an existing value and does
  // not merely introduce one.
  second.nodes[3].second.numeric_value = 0.25;
  ASSERT_TRUE(adapter->update_tree(second));
  EXPECT_TRUE(registry.wait_for_event([&](const AtspiEvent& e) {
    // The type is checked before the child is taken out, since reading item 1 needs the pair to be
    // there. The predicate runs for other signals too, whose data has other shapes.
    return e.member == "ChildrenChanged" && e.path == path_of(1) && e.detail == "add" && e.detail1 == 3 &&
           g_variant_is_of_type(e.data.get(), G_VARIANT_TYPE("(so)")) &&
           std::string(g_variant_get_string(GVariantPtr(g_variant_get_child_value(e.data.get(), 1)).get(), nullptr)) ==
               path_of(5);
  }));
  EXPECT_TRUE(registry.wait_for_event([&](const AtspiEvent& e) {
    return e.member == "PropertyChange" && e.path == path_of(2) && e.detail == "accessible-name" &&
           g_variant_is_of_type(e.data.get(), G_VARIANT_TYPE_STRING) &&
           std::string(g_variant_get_string(e.data.get(), nullptr)) == "Save";
  }));
  EXPECT_TRUE(registry.wait_for_event([&](const AtspiEvent& e) {
    return e.member == "StateChanged" && e.path == path_of(2) && e.detail == "focused" && e.detail1 == 0;
  }));
  EXPECT_TRUE(registry.wait_for_event([&](const AtspiEvent& e) {
    return e.member == "StateChanged" && e.path == path_of(3) && e.detail == "focused" && e.detail1 == 1;
  }));
  // After the signals, the reader asks again: the answers must already come from the new tree.
  EXPECT_EQ(reader.children(path_of(1)).size(), 4U);
  EXPECT_EQ(reader.text_property(path_of(2), "org.a11y.atspi.Accessible", "Name"), "Save");
  EXPECT_TRUE(has_atspi_state(reader.states(path_of(3)), ATSPI_STATE_FOCUSED));
  // The width of 1e12 is reported as 2147483647, the largest signed 32-bit number.
  EXPECT_EQ(reader.answer(path_of(5), "org.a11y.atspi.Component", "GetExtents",
                          g_variant_new("(u)", ATSPI_COORD_TYPE_WINDOW)),
            "(15, 130, 2147483647, 20)");
  // The label's right edge would be 15 + 2147483647 = 2147483662, which no longer fits in 32 bits;
  // a wrapped sum would turn negative and put this point outside.
  EXPECT_EQ(reader.answer(path_of(5), "org.a11y.atspi.Component", "Contains",
                          g_variant_new("(iiu)", 2000000000, 135, ATSPI_COORD_TYPE_WINDOW)),
            "true");

  // A value that moves is announced with its new value.
  TreeUpdate third = second;
  // Nothing else differs from the second tree, so the signal can only come from this value.
  third.nodes[3].second.numeric_value = 0.75;
  ASSERT_TRUE(adapter->update_tree(third));
  EXPECT_TRUE(registry.wait_for_event([&](const AtspiEvent& e) {
    return e.member == "PropertyChange" && e.path == path_of(4) && e.detail == "accessible-value" &&
           g_variant_is_of_type(e.data.get(), G_VARIANT_TYPE_DOUBLE) && g_variant_get_double(e.data.get()) == 0.75;
  }));

  // The window gaining the keyboard focus activates it.
  adapter->update_window_focus(true);
  // Window focus reaches the adapter by a call of its own and not through a tree, so no update is
  // needed for the event or for the active state read next.
  EXPECT_TRUE(registry.wait_for_event([&](const AtspiEvent& e) {
    return e.interface == "org.a11y.atspi.Event.Window" && e.member == "Activate" && e.path == path_of(1);
  }));
  EXPECT_TRUE(has_atspi_state(reader.states(path_of(1)), ATSPI_STATE_ACTIVE));
  adapter->update_window_focus(false);
  EXPECT_TRUE(
      registry.wait_for_event([&](const AtspiEvent& e) { return e.member == "Deactivate" && e.path == path_of(1); }));

  // Introspection names each object's interfaces, as a reader's toolkit may ask.
  const std::string button_interfaces =
      reader.answer(path_of(2), "org.freedesktop.DBus.Introspectable", "Introspect");
  EXPECT_NE(button_interfaces.find("interface name=\"org.a11y.atspi.Action\""), std::string::npos) << button_interfaces;

  // Detached, no object is left and the adapter takes no more trees.
  EXPECT_NE(reader.listed_objects().find("node name=\"5\""), std::string::npos);
  // The check before this line found node 5 in the listing, which gives the empty listing after
  // detaching its meaning.
  adapter->detach();
  // Reader gives an empty list for a failed call as well, so this holds whether the root is gone
  // or merely childless; the next call shows that the nodes themselves no longer answer.
  EXPECT_TRUE(reader.children(ATSPI_ROOT_PATH).empty());
  EXPECT_TRUE(reader.answer(path_of(2), "org.a11y.atspi.Accessible", "GetRole").starts_with("<error:"));
  EXPECT_EQ(reader.listed_objects().find("node name="), std::string::npos) << reader.listed_objects();
  EXPECT_FALSE(adapter->update_tree(second));
}

// The desktop's own registry daemon: what a screen reader walks from is its desktop object, whose
// children are the applications embedded, and an application that leaves must leave that list.
TEST_F(AtspiAdapterTest, TheRealRegistryListsTheApplicationUntilItDetaches) {
  RealAtspiRegistry registry;
  auto started = RealAtspiRegistry::start(registry, session_->address());
  VESK_END_TEST_WITHOUT(started);
  auto adapter = connected();
  ASSERT_TRUE(adapter);
  ASSERT_TRUE(adapter->attach(loop_.main_queue(), window_, attached_host(), {}));
  ASSERT_TRUE(adapter->update_tree(first_tree()));
  const std::string app = adapter->bus_name();

  Reader desktop(session_->address(), "org.a11y.atspi.Registry");
  // Calls the desktop directly because Reader::children expects every child to carry the bus name
  // it was asked under, while the desktop's children belong to other applications.
  auto lists_application = [&] {
    GVariantPtr reply =
        desktop.call(ATSPI_ROOT_PATH, "org.a11y.atspi.Accessible", "GetChildren", nullptr, "(a(so))");
    // An unanswered call counts as not listed.
    if (!reply) return false;
    GVariantPtr list(g_variant_get_child_value(reply.get(), 0));
    GVariantIter iter;
    g_variant_iter_init(&iter, list.get());
    const gchar* name = nullptr;
    const gchar* path = nullptr;
    bool found = false;
    while (g_variant_iter_next(&iter, "(&s&o)", &name, &path)) {
      // Both parts must match, as every embedded application may use the same root path under its
      // own name.
      found = found || (app == name && std::string_view(path) == ATSPI_ROOT_PATH);
    }
    return found;
  };
  // Checked once without waiting, since attaching succeeds only after the registry has embedded
  // the root.
  EXPECT_TRUE(lists_application());

  // The application names the daemon's desktop as its parent, and a reader walks on from there.
  Reader reader(session_->address(), app);
  GVariantPtr parent = reader.property(ATSPI_ROOT_PATH, "org.a11y.atspi.Accessible", "Parent");
  ASSERT_TRUE(parent);
  const gchar* desktop_path = nullptr;
  // The null skips the bus name, which this test does not compare.
  g_variant_get(parent.get(), "(&s&o)", nullptr, &desktop_path);
  EXPECT_EQ(std::string_view(desktop_path), ATSPI_ROOT_PATH);
  EXPECT_EQ(reader.children(path_of(1)), (std::vector<std::string>{path_of(2), path_of(3), path_of(4)}));

  // The connection stays open after detaching (the window may attach again), so the daemon learns
  // of the departure only from the application.
  adapter->detach();
  // Polled because the daemon handles the departure in its own time after detach returns.
  EXPECT_TRUE(vesk_testing::eventually([&] { return !lists_application(); }));
}

// The tree the host builds of a small laid-out window: an icon beside a text (as a notice shows
// one), a button drawn as nothing but an icon, a field, a switch and a slider.
TreeUpdate built_tree(const SharedAccessibilityHost& host) {
  using vesk_ui::ElementKind;
  using vesk_ui::testing::laid_node;
  using vesk_ui::testing::style_entry;
  const auto role = [](vesk_ui::SemanticRole r) { return style_entry<70>(static_cast<std::uint8_t>(r)); };
  // Lays each element out as a row 20 high between x 10 and 190; a child given the same y fills
  // the same row as its parent.
  const auto at = [](ElementKind kind, std::string key, float y, std::vector<vesk_ui::LayoutNode> children = {},
                     std::vector<vesk_ui::EntryRef> style = {}) {
    return laid_node(std::move(kind), std::move(key), 10, y, 190, y + 20, std::move(children), std::move(style));
  };
  vesk_ui::TextInputValue field;
  // The "é" takes two bytes, so from the second character on, byte offsets and character offsets
  // differ and a mix-up shows in the tests.
  field.value = "h\xC3\xA9llo";
  std::vector<vesk_ui::LayoutNode> children;
  children.push_back(at(ElementKind{ElementKind::Box{}}, "notice", 0,
                        {at(ElementKind{ElementKind::Icon{"lucide/check"}}, "notice.icon", 0),
                         at(ElementKind{ElementKind::Text{"Inserted", 1}}, "notice.text", 0)}));
  // The role is given explicitly, as the box holds nothing but an icon that could tell what it is.
  children.push_back(at(ElementKind{ElementKind::Box{}}, "settings", 20,
                        {at(ElementKind{ElementKind::Icon{"lucide/settings"}}, "settings.icon", 20)},
                        {role(vesk_ui::SemanticRole::Button)}));
  children.push_back(at(vesk_ui::text_input_widget_kind(field), "field", 40));
  children.push_back(at(ElementKind{ElementKind::Switch{true}}, "launch", 60));
  children.push_back(at(ElementKind{ElementKind::Box{}}, "volume", 80, {}, {role(vesk_ui::SemanticRole::Slider)}));
  // The window is 100 high, exactly the five rows of 20.
  const std::vector<vesk_ui::LayoutNode> roots{
      laid_node(ElementKind{ElementKind::Box{}}, "window", 0, 0, 200, 100, std::move(children))};
  auto snapshot = vesk_ui::build_surface_semantics(roots, 1.0F);
  EXPECT_TRUE(snapshot);
  // The slider's layout box carries only a role, so its range is put on the finished snapshot.
  // This has to happen before the projection below reads it.
  for (vesk_ui::SemanticNode& node : snapshot->nodes) {
    if (node.id == "volume") node.range = vesk_ui::RangeValue{40.0, 0.0, 100.0, std::string("40 %")};
  }
  // The id registry belongs to the shared host state, so the lock is kept until the tree has been
  // projected from it.
  auto locked = host->lock();
  EXPECT_TRUE(check_snapshot(*snapshot));
  // Ids must have their numbers first: the projection names its nodes by what the registry holds,
  // and the test later looks up the same numbers.
  EXPECT_TRUE(register_snapshot_ids(locked.guard->registry, *snapshot));
  return project_accessibility_tree(*snapshot, locked.guard->registry, {});
}

// What a screen reader hears of a real window through the desktop's registry: no file names, the
// window's title as the frame's name, nothing showing while the window is unmapped, a field's text
// and a switch's and a slider's values.
TEST_F(AtspiAdapterTest, AReaderHearsTheWindowsTitleMappingTextsAndValues) {
  RealAtspiRegistry registry;
  auto started = RealAtspiRegistry::start(registry, session_->address());
  VESK_END_TEST_WITHOUT(started);
  auto xvfb = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(xvfb);
  auto window = TestXWindow::open((*xvfb)->display(), "Murmel");
  ASSERT_TRUE(window);

  // The display is passed explicitly because title and mapping are read from the X server of the
  // test, not from the one DISPLAY may name.
  auto adapter = AtspiAccessibilityAdapter::connect({.bus_address = session_->address(),
                                                     .call_limit = CALL_LIMIT,
                                                     .application_name = "murmel",
                                                     .display_name = (*xvfb)->display()});
  ASSERT_TRUE(adapter) << adapter.error();
  // Starts with an empty id registry, unlike attached_host, since built_tree registers the ids of
  // the real snapshot.
  AccessibilityHostState state;
  state.attached = true;
  SharedAccessibilityHost host = std::make_shared<AccessibilityHost>(std::move(state));
  ASSERT_TRUE((*adapter)->attach(loop_.main_queue(), window, host, {}));
  const TreeUpdate tree = built_tree(host);
  ASSERT_TRUE((*adapter)->update_tree(tree));
  Reader reader(session_->address(), (*adapter)->bus_name());
  // Goes from a host id to an object path. The lock lives only for this expression, so it is not
  // held during the D-Bus calls that use the path.
  const auto number = [&](const char* id) { return path_of(host->lock().guard->registry.numbers.at(id)); };
  const std::string frame = number("window");

  // Every node a reader walks to: no image is named after a file, and the button has a name.
  std::vector<std::string> walked;
  // Visits a node before its children. A lambda cannot call itself by name, so it is handed itself
  // as the first argument.
  const auto walk = [&](const auto& self, const std::string& path) -> void {
    walked.push_back(path);
    for (const std::string& child : reader.children(path)) self(self, child);
  };
  walk(walk, frame);
  for (const std::string& path : walked) {
    const std::string name = reader.text_property(path, "org.a11y.atspi.Accessible", "Name");
    EXPECT_EQ(name.find("lucide/"), std::string::npos) << path;
    // The icons must leave no image node behind, whether beside a text or inside the button.
    EXPECT_NE(reader.answer(path, "org.a11y.atspi.Accessible", "GetRole"), std::to_string(ATSPI_ROLE_IMAGE))
        << path << " " << name;
  }
  // The text beside the icon is reached exactly once, so dropping the icon neither loses nor
  // doubles it.
  EXPECT_EQ(std::ranges::count(walked, number("notice.text")), 1);
  EXPECT_EQ(reader.text_property(number("settings"), "org.a11y.atspi.Accessible", "Name"), "settings");

  // The frame carries the title, and follows the window's mapping and renaming.
  EXPECT_EQ(reader.text_property(frame, "org.a11y.atspi.Accessible", "Name"), "Murmel");
  // Waits until both states agree with the expectation in one and the same read. Mapping reaches
  // the adapter as an X event on a connection of its own, so it lags behind set_visible.
  const auto shows = [&](const std::string& path, bool shown) {
    return vesk_testing::eventually([&] {
      const auto states = reader.states(path);
      return has_atspi_state(states, ATSPI_STATE_SHOWING) == shown &&
             has_atspi_state(states, ATSPI_STATE_VISIBLE) == shown;
    });
  };
  // The field is checked along with the window, because an unmapped window hides its whole content
  // and not only the frame.
  for (const char* id : {"window", "field"}) EXPECT_TRUE(shows(number(id), false)) << id << " before the map";
  window->set_visible(true);
  for (const char* id : {"window", "field"}) EXPECT_TRUE(shows(number(id), true)) << id << " once mapped";
  window->set_title("Murmel Settings");
  // The tree is not updated here; the new name can come only from the X window's title.
  EXPECT_TRUE(vesk_testing::eventually(
      [&] { return reader.text_property(frame, "org.a11y.atspi.Accessible", "Name") == "Murmel Settings"; }));
  window->set_visible(false);
  for (const char* id : {"window", "field"}) EXPECT_TRUE(shows(number(id), false)) << id << " once unmapped";

  // The field's text and caret through the Text interface; the switch's and the slider's values
  // through the Value interface.
  const std::string field = number("field");
  const char* text = "org.a11y.atspi.Text";
  EXPECT_NE(reader.answer(field, "org.a11y.atspi.Accessible", "GetInterfaces").find(text), std::string::npos);
  EXPECT_EQ(reader.answer(field, text, "GetText", g_variant_new("(ii)", 0, -1)), "h\xC3\xA9llo");
  // Characters 1 and 2, the end being exclusive: three bytes in UTF-8, but two characters.
  EXPECT_EQ(reader.answer(field, text, "GetText", g_variant_new("(ii)", 1, 3)), "\xC3\xA9l");
  // 233 is the code point of "é", U+00E9; a byte-wise read would give 195.
  EXPECT_EQ(reader.answer(field, text, "GetCharacterAtOffset", g_variant_new("(i)", 1)), "233");
  EXPECT_EQ(reader.answer(field, text, "GetNSelections"), "0");
  GVariantPtr count = reader.property(field, text, "CharacterCount");
  GVariantPtr caret = reader.property(field, text, "CaretOffset");
  ASSERT_TRUE(count && caret);
  // Five characters, although the value takes six bytes; the caret stands behind the last of them.
  EXPECT_EQ(g_variant_get_int32(count.get()), 5);
  EXPECT_EQ(g_variant_get_int32(caret.get()), 5);
  EXPECT_EQ(reader.answer(number("notice.text"), text, "GetText", g_variant_new("(ii)", 0, -1)), "Inserted");

  struct ValueCase {
    const char* id;
    double current;
    double minimum;
    double maximum;
    std::string text;
  };
  // A switch that is on reads as 1 in a range from 0 to 1, and the slider keeps the range and
  // wording set on the snapshot.
  for (const ValueCase& c : {ValueCase{"launch", 1.0, 0.0, 1.0, "on"}, ValueCase{"volume", 40.0, 0.0, 100.0, "40 %"}}) {
    SCOPED_TRACE(c.id);
    const std::string path = number(c.id);
    const auto read = [&](const char* name) {
      GVariantPtr value = reader.property(path, "org.a11y.atspi.Value", name);
      // -1 stands for a property that is missing or not a double; none of the expected numbers is
      // negative.
      return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_DOUBLE) ? g_variant_get_double(value.get())
                                                                               : -1.0;
    };
    EXPECT_EQ(read("CurrentValue"), c.current);
    EXPECT_EQ(read("MinimumValue"), c.minimum);
    EXPECT_EQ(read("MaximumValue"), c.maximum);
    EXPECT_EQ(reader.text_property(path, "org.a11y.atspi.Value", "Text"), c.text);
  }
  // A field's text is no number, so the field must not offer the Value interface.
  EXPECT_EQ(reader.answer(field, "org.a11y.atspi.Accessible", "GetInterfaces").find("org.a11y.atspi.Value"),
            std::string::npos);

  (*adapter)->detach();
}

// Each row spoils one condition for attaching and expects the same failure.
TEST_F(AtspiAdapterTest, AttachingIsRefusedWithoutARegistryOrAHiddenWindow) {
  struct Case {
    std::string name;
    bool registry;
    bool window_shown;
    bool attach_twice;
  };
  // The first row has no registry, the second shows the window beforehand, and the third attaches
  // an adapter that is already attached.
  const std::vector<Case> cases = {
      {"no registry on the bus", false, false, false},
      {"a window already shown", true, true, false},
      {"a second window", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the adapter, so the adapter goes first at the end of each pass; the
    // registry's name is then free again for the next row.
    std::optional<FakeAtspiRegistry> registry;
    if (c.registry) registry.emplace(session_->address());
    auto adapter = connected();
    ASSERT_TRUE(adapter);
    // All rows share the fixture's window, so its visibility is set for each and taken back at the
    // end of the pass.
    window_->set_visible(c.window_shown);
    if (c.attach_twice) {
      ASSERT_TRUE(adapter->attach(loop_.main_queue(), window_, attached_host(), {}));
    }
    // Compares with a default failure, so the result must be an error and also carry nothing
    // beyond the defaults.
    EXPECT_EQ(adapter->attach(loop_.main_queue(), window_, attached_host(), {}),
              std::unexpected(AdapterAttachFailure{}));
    // A refused attachment must not leave a tree behind on the bus. The third row is left out
    // because its first attachment still stands.
    if (!c.attach_twice) {
      Reader reader(session_->address(), adapter->bus_name());
      EXPECT_TRUE(reader.children(ATSPI_ROOT_PATH).empty());
    }
    window_->set_visible(false);
  }
}

// Sets an environment variable, or removes it, for the scope; the former value comes back after.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied into a string at once, since the pointer from getenv may not survive the change that
    // follows.
    if (const char* former = std::getenv(name)) former_ = former;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    // A variable that was unset is removed again, whereas one that was set to an empty text gets
    // that text back.
    if (former_) {
      ::setenv(name_, former_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Not copyable, because a second object would restore the variable a second time, possibly over
  // a later change.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass a literal.
  const char* name_;
  std::optional<std::string> former_;
};

// Uses two separate buses, one as the session bus and one as the accessibility bus, so that the
// result shows which source was followed.
TEST_F(AtspiAdapterTest, TheAdapterIsAtspiWhereTheAccessibilityBusIsFound) {
  // The session bus's launcher, which names the test's bus as the accessibility bus.
  auto other_session = vesk_testing::DbusSession::start();
  ASSERT_TRUE(other_session) << other_session.error();
  // The launcher's handler gets a pointer to this string, so it is declared before the launcher
  // and outlives it.
  const std::string accessibility_bus = session_->address();
  vesk_testing::GdbusPeerThread launcher(other_session.value()->address(), [&](GDBusConnection* bus) {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.a11y.Bus'><method name='GetAddress'><arg type='s' direction='out'/></method>"
        "</interface></node>",
        nullptr);
    // GDBus wants plain function pointers, so the handler captures nothing and receives the
    // address through the user data.
    static const GDBusInterfaceVTable table = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           GDBusMethodInvocation* invocation, gpointer address) {
          g_dbus_method_invocation_return_value(invocation,
                                                g_variant_new("(s)", static_cast<std::string*>(address)->c_str()));
        },
        nullptr,
        nullptr,
        {}};
    // The object is registered before the name is requested, so whoever finds the name also finds
    // the object. The chain stops at the first step that fails.
    return bus != nullptr &&
           g_dbus_connection_register_object(bus, "/org/a11y/bus", node->interfaces[0], &table,
                                             const_cast<std::string*>(&accessibility_bus), nullptr, nullptr) != 0 &&
           vesk_testing::request_bus_name(bus, "org.a11y.Bus");
  });
  ASSERT_TRUE(launcher.ready());

  struct Case {
    std::string name;
    std::optional<std::string> variable;  // AT_SPI_BUS_ADDRESS
    std::optional<std::string> session;   // where the launcher is asked
    bool atspi;
  };
  // The second row pairs the variable with an unreachable session bus to show that the launcher is
  // not needed. The third shows that a bad address in the variable is final, although the launcher
  // would name a good one. The fourth uses a bus on which nobody owns the launcher's name.
  const std::vector<Case> cases = {
      {"the launcher names the bus", std::nullopt, other_session.value()->address(), true},
      {"the variable names the bus", accessibility_bus, "unix:path=/nonexistent/session", true},
      {"the variable wins over the launcher", "unix:path=/nonexistent/a11y", other_session.value()->address(), false},
      {"no launcher on the session bus", std::nullopt, accessibility_bus, false},
      {"no session bus", std::nullopt, "unix:path=/nonexistent/session", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A row without a value removes the variable, so the address of the desktop running the tests
    // cannot decide the outcome.
    ScopedEnvironment variable("AT_SPI_BUS_ADDRESS", c.variable);
    // No accessibility bus address is passed, so it has to be found through the variable or the
    // launcher. Some adapter is expected in every row, even where no bus is reachable.
    std::unique_ptr<AccessibilityAdapter> chosen =
        choose_accessibility_adapter({.session_bus_address = c.session, .call_limit = CALL_LIMIT});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(dynamic_cast<AtspiAccessibilityAdapter*>(chosen.get()) != nullptr, c.atspi);
    // Checked as well as the cast above, so that an adapter of some third kind would not pass as
    // the fallback.
    EXPECT_EQ(dynamic_cast<InProcessAccessibilityAdapter*>(chosen.get()) != nullptr, !c.atspi);
  }
}

}  // namespace
}  // namespace vesk_app
