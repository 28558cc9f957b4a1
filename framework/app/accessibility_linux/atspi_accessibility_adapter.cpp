/*
 * Serves a window's accessibility tree to readers over AT-SPI's D-Bus interfaces. connect opens
 * the bus; attach exports the objects, starts the thread that answers calls and embeds the
 * application in the registry; update_tree swaps in a new tree and signals the differences; detach
 * ends the export. Both threads share one Bridge, whose mutex guards the tree, the focus flag and
 * the host pointer and is released before a signal goes out or the host is locked. Actions travel
 * the other way, from DoAction into the host's request queue, followed by a redraw.
 */
#include "framework/app/accessibility_linux/atspi_accessibility_adapter.h"

#include <atspi/atspi-constants.h>
#include <fmt/format.h>
#include <glib-unix.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/app/accessibility_linux/atspi_mapping.h"
#include "framework/app/accessibility_linux/atspi_window_watch.h"
#include "framework/base/peer_text.h"
#include "framework/base/saturating.h"
#include "framework/base/thread.h"
#include "framework/base/utf8.h"
#include "framework/platform/linux/accessibility_bus.h"
#include "framework/platform/linux/session_bus.h"

namespace vesk_app {
namespace {

using vesk_platform::CallLimit;
using vesk_platform::GErrorPtr;
using vesk_platform::GObjectPtr;
using vesk_platform::GVariantPtr;

// Has no trailing slash, because the subtree is registered at exactly this path. object_path adds
// the slash and object_of_path demands it.
constexpr std::string_view ACCESSIBLE_PREFIX = "/org/a11y/atspi/accessible";
// The path AT-SPI uses for "no object". It is sent where a reference is required but there is
// nothing to point at.
constexpr const char* NULL_PATH = "/org/a11y/atspi/null";
constexpr const char* ACCESSIBLE = "org.a11y.atspi.Accessible";
constexpr const char* COMPONENT = "org.a11y.atspi.Component";
constexpr const char* ACTION = "org.a11y.atspi.Action";
constexpr const char* APPLICATION = "org.a11y.atspi.Application";
constexpr const char* TEXT = "org.a11y.atspi.Text";
constexpr const char* VALUE = "org.a11y.atspi.Value";
constexpr const char* OBJECT_EVENTS = "org.a11y.atspi.Event.Object";
constexpr const char* WINDOW_EVENTS = "org.a11y.atspi.Event.Window";
// The version of the AT-SPI D-Bus protocol these objects speak.
constexpr const char* ATSPI_PROTOCOL_VERSION = "2.1";

// The contract GDBus enforces for these objects. It checks incoming arguments against the types
// given here before a handler runs, which is why the handlers unpack parameters without testing
// them. The format strings of the replies must match the out arguments, so a change here needs the
// same change in the handler.
constexpr const char* INTROSPECTION = R"(<node>
  <interface name='org.a11y.atspi.Accessible'>
    <property name='Name' type='s' access='read'/>
    <property name='Description' type='s' access='read'/>
    <property name='Parent' type='(so)' access='read'/>
    <property name='ChildCount' type='i' access='read'/>
    <property name='Locale' type='s' access='read'/>
    <property name='AccessibleId' type='s' access='read'/>
    <method name='GetChildAtIndex'><arg direction='in' name='index' type='i'/><arg direction='out' type='(so)'/></method>
    <method name='GetChildren'><arg direction='out' type='a(so)'/></method>
    <method name='GetIndexInParent'><arg direction='out' type='i'/></method>
    <method name='GetRelationSet'><arg direction='out' type='a(ua(so))'/></method>
    <method name='GetRole'><arg direction='out' type='u'/></method>
    <method name='GetRoleName'><arg direction='out' type='s'/></method>
    <method name='GetLocalizedRoleName'><arg direction='out' type='s'/></method>
    <method name='GetState'><arg direction='out' type='au'/></method>
    <method name='GetAttributes'><arg direction='out' type='a{ss}'/></method>
    <method name='GetApplication'><arg direction='out' type='(so)'/></method>
    <method name='GetInterfaces'><arg direction='out' type='as'/></method>
  </interface>
  <interface name='org.a11y.atspi.Component'>
    <method name='Contains'>
      <arg direction='in' name='x' type='i'/><arg direction='in' name='y' type='i'/>
      <arg direction='in' name='coord_type' type='u'/><arg direction='out' type='b'/>
    </method>
    <method name='GetAccessibleAtPoint'>
      <arg direction='in' name='x' type='i'/><arg direction='in' name='y' type='i'/>
      <arg direction='in' name='coord_type' type='u'/><arg direction='out' type='(so)'/>
    </method>
    <method name='GetExtents'><arg direction='in' name='coord_type' type='u'/><arg direction='out' type='(iiii)'/></method>
    <method name='GetPosition'>
      <arg direction='in' name='coord_type' type='u'/><arg direction='out' type='i'/><arg direction='out' type='i'/>
    </method>
    <method name='GetSize'><arg direction='out' type='i'/><arg direction='out' type='i'/></method>
    <method name='GetLayer'><arg direction='out' type='u'/></method>
  </interface>
  <interface name='org.a11y.atspi.Action'>
    <property name='NActions' type='i' access='read'/>
    <method name='GetNActions'><arg direction='out' type='i'/></method>
    <method name='GetDescription'><arg direction='in' name='index' type='i'/><arg direction='out' type='s'/></method>
    <method name='GetName'><arg direction='in' name='index' type='i'/><arg direction='out' type='s'/></method>
    <method name='GetLocalizedName'><arg direction='in' name='index' type='i'/><arg direction='out' type='s'/></method>
    <method name='GetKeyBinding'><arg direction='in' name='index' type='i'/><arg direction='out' type='s'/></method>
    <method name='GetActions'><arg direction='out' type='a(sss)'/></method>
    <method name='DoAction'><arg direction='in' name='index' type='i'/><arg direction='out' type='b'/></method>
  </interface>
  <interface name='org.a11y.atspi.Application'>
    <property name='ToolkitName' type='s' access='read'/>
    <property name='Version' type='s' access='read'/>
    <property name='AtspiVersion' type='s' access='read'/>
    <property name='Id' type='i' access='readwrite'/>
    <method name='GetLocale'><arg direction='in' name='lctype' type='u'/><arg direction='out' type='s'/></method>
    <method name='GetApplicationBusAddress'><arg direction='out' type='s'/></method>
  </interface>
  <interface name='org.a11y.atspi.Text'>
    <property name='CharacterCount' type='i' access='read'/>
    <property name='CaretOffset' type='i' access='read'/>
    <method name='GetText'>
      <arg direction='in' name='startOffset' type='i'/><arg direction='in' name='endOffset' type='i'/>
      <arg direction='out' type='s'/>
    </method>
    <method name='GetCharacterAtOffset'><arg direction='in' name='offset' type='i'/><arg direction='out' type='i'/></method>
    <method name='GetNSelections'><arg direction='out' type='i'/></method>
    <method name='GetSelection'>
      <arg direction='in' name='selectionNum' type='i'/><arg direction='out' type='i'/><arg direction='out' type='i'/>
    </method>
    <method name='GetAttributes'>
      <arg direction='in' name='offset' type='i'/><arg direction='out' type='a{ss}'/>
      <arg direction='out' type='i'/><arg direction='out' type='i'/>
    </method>
    <method name='GetDefaultAttributes'><arg direction='out' type='a{ss}'/></method>
  </interface>
  <interface name='org.a11y.atspi.Value'>
    <property name='MinimumValue' type='d' access='read'/>
    <property name='MaximumValue' type='d' access='read'/>
    <property name='MinimumIncrement' type='d' access='read'/>
    <property name='CurrentValue' type='d' access='read'/>
    <property name='Text' type='s' access='read'/>
  </interface>
</node>)";

// Parsed once; the interface descriptions live as long as the process.
GDBusNodeInfo* introspection() {
  // The static is initialised once, even if two threads arrive together. A description that does
  // not parse leaves it null, which connect tests before it builds a bridge.
  static const vesk_platform::GDBusNodeInfoPtr info(g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr));
  return info.get();
}

GDBusInterfaceInfo* interface_info(const char* name) {
  GDBusNodeInfo* info = introspection();
  return info == nullptr ? nullptr : g_dbus_node_info_lookup_interface(info, name);
}

// Node numbers start at 1, so 0 stands for the application root.
constexpr AccessibilityNodeId APPLICATION_ROOT = 0;

// The inverse of object_of_path: 0 gives the root path and 7 gives "/org/a11y/atspi/accessible/7".
std::string object_path(AccessibilityNodeId id) {
  if (id == APPLICATION_ROOT) return ATSPI_ROOT_PATH;
  return fmt::format("{}/{}", ACCESSIBLE_PREFIX, id);
}

// The object a path or a subtree node name stands for: "root" or a node number.
std::optional<AccessibilityNodeId> object_of_node(std::string_view node) {
  // "root" gives 0 and "7" gives 7. The whole string has to be a number in range, so "7x" and an
  // empty name are refused. "0" is refused too, so that the application root has a single path.
  if (node == "root") return APPLICATION_ROOT;
  AccessibilityNodeId id = 0;
  const auto [end, error] = std::from_chars(node.data(), node.data() + node.size(), id);
  if (error != std::errc{} || end != node.data() + node.size() || id == APPLICATION_ROOT) return std::nullopt;
  return id;
}

std::optional<AccessibilityNodeId> object_of_path(std::string_view path) {
  // At least one character must follow the slash, and the slash itself is tested so that a longer
  // name such as "/org/a11y/atspi/accessibleX/7" does not pass as a child of the prefix.
  if (!path.starts_with(ACCESSIBLE_PREFIX) || path.size() <= ACCESSIBLE_PREFIX.size() + 1 ||
      path[ACCESSIBLE_PREFIX.size()] != '/') {
    return std::nullopt;
  }
  return object_of_node(path.substr(ACCESSIBLE_PREFIX.size() + 1));
}

// The tree as the bus thread answers from it.
struct HeldTree {
  // Does not hold the number 0, which hold drops. Looking up the application root here therefore
  // gives null, and the handlers use that to tell it apart.
  std::map<AccessibilityNodeId, AccessibilityNode> nodes;
  // Each node's parent, the first that lists it; the window's is the application root.
  std::map<AccessibilityNodeId, AccessibilityNodeId> parents;
  AccessibilityNodeId window = 0;  // the tree's root; none before the first update
  // May name a node that is not in the tree, so update_tree looks it up before it signals about
  // it.
  AccessibilityNodeId focus = 0;
  std::string toolkit_name{kToolkitName};
  std::string toolkit_version{kToolkitVersion};

  // The application root exists even before the first update, so a reader can ask about the
  // application while there is no window node yet.
  bool contains(AccessibilityNodeId id) const { return id == APPLICATION_ROOT || nodes.contains(id); }
  const AccessibilityNode* node(AccessibilityNodeId id) const {
    auto found = nodes.find(id);
    return found == nodes.end() ? nullptr : &found->second;
  }
  // Listed children that exist and whose parent this node is, so that every node has one place
  // and a child's index in its parent matches the parent's list.
  std::vector<AccessibilityNodeId> children(AccessibilityNodeId id) const {
    if (id == APPLICATION_ROOT) return window != 0 ? std::vector{window} : std::vector<AccessibilityNodeId>{};
    std::vector<AccessibilityNodeId> out;
    if (const AccessibilityNode* held = node(id)) {
      for (AccessibilityNodeId child : held->children) {
        auto parent = parents.find(child);
        // A node listed twice by one parent appears once, so a list of 5, 5 gives 5. One listed by
        // two parents appears only under the parent recorded for it.
        if (parent != parents.end() && parent->second == id && std::ranges::find(out, child) == out.end()) {
          out.push_back(child);
        }
      }
    }
    return out;
  }
  // Empty for the application root, whose parent is the registry's desktop and lies outside this
  // tree, and for a node that no other node lists.
  std::optional<AccessibilityNodeId> parent(AccessibilityNodeId id) const {
    auto found = parents.find(id);
    return found == parents.end() ? std::nullopt : std::optional(found->second);
  }
};

// Turns an update into the form the handlers read, with parents worked out once here instead of on
// each call.
HeldTree hold(TreeUpdate update) {
  HeldTree tree;
  for (auto& [id, node] : update.nodes) {
    // A node numbered 0 would be taken for the application root, so it is dropped. If a number
    // comes twice, the later node replaces the earlier one.
    if (id != APPLICATION_ROOT) tree.nodes.insert_or_assign(id, std::move(node));
  }
  // When the update names a root it did not bring, window stays 0 and the application root has no
  // children.
  if (tree.nodes.contains(update.tree.root)) {
    tree.window = update.tree.root;
    tree.parents.emplace(tree.window, APPLICATION_ROOT);
  }
  for (const auto& [id, node] : tree.nodes) {
    for (AccessibilityNodeId child : node.children) {
      // emplace does not overwrite, so the first parent found wins. The map runs in ascending
      // order: if nodes 2 and 5 both list 9, then 9 belongs to 2. The window is skipped because
      // its parent is the application root.
      if (child != tree.window && tree.nodes.contains(child)) tree.parents.emplace(child, id);
    }
  }
  tree.focus = update.focus;
  // An empty name or version leaves the built-in toolkit values in place.
  if (!update.tree.toolkit_name.empty()) tree.toolkit_name = std::move(update.tree.toolkit_name);
  if (!update.tree.toolkit_version.empty()) tree.toolkit_version = std::move(update.tree.toolkit_version);
  return tree;
}

// A failure in the form GDBus needs it: the error code a reader can test and a message for people.
// The call helpers return it and method_call sends it.
struct CallError {
  GDBusError code = G_DBUS_ERROR_FAILED;
  std::string message;
};
using Answer = std::expected<GVariant*, CallError>;

CallError no_object(AccessibilityNodeId id) {
  return {G_DBUS_ERROR_UNKNOWN_OBJECT, fmt::format("no accessible object {}", object_path(id))};
}

// The argument is the element type, so this is an empty a{sv}, the properties that end the body of
// an AT-SPI event.
GVariant* empty_properties() { return g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0); }

// A node's extents in whole pixels, as AT-SPI sends them. Tests of a point are made in 64 bits, so
// that a box at the edge of the 32-bit range never wraps.
struct PixelBox {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool holds(std::int64_t px, std::int64_t py) const {
    // The box is half open: with x 10 and width 5 it holds 10 to 14 but not 15, and a box without
    // width or height holds no point. Widening before the sum matters, since 2147483647 + 1 does
    // not fit in 32 bits.
    return px >= x && py >= y && px < std::int64_t{x} + width && py < std::int64_t{y} + height;
  }
};

// Rounded to the nearest pixel; a bound beyond the 32-bit range stops at its edge.
PixelBox pixels(double x, double y, double width, double height) {
  // std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Corner and size
  // are rounded separately.
  auto whole = [](double value) { return vesk::saturating_cast<std::int32_t>(std::round(value)); };
  return {whole(x), whole(y), whole(width), whole(height)};
}

}  // namespace

// What the adapter and the bus thread share. Both own it through a shared_ptr, because the thread
// is detached and may outlast the adapter. GDBus and the watch source are given only a raw pointer
// to it, so stop_serving unregisters them before it tells the thread to end.
struct AtspiAccessibilityAdapter::Bridge {
  ~Bridge() {
    // Runs on whichever thread lets go last. The pointer is empty when no connection was ever
    // stored.
    if (bus) g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  }

  GObjectPtr<GDBusConnection> bus;
  // Set by connect before any other thread exists and not changed afterwards, so emit and
  // reference read it without the mutex.
  std::string unique_name;
  std::string application_name;
  std::string display_name;  // empty: no X server to watch the window on
  // Bounds the lookup of the bus, the connection to it and the Embed call in attach, so a silent
  // peer cannot hold the main thread forever.
  std::chrono::milliseconds call_limit{0};
  vesk_platform::GMainContextPtr context;
  // Set by the main thread and read by the bus thread's loop, hence atomic.
  std::atomic<bool> stopping{false};
  // Main thread only, until the bus thread starts; then only the bus thread reads it.
  std::unique_ptr<AtspiWindowWatch> watch;
  GSource* watch_source = nullptr;  // main thread only
  // Main thread only.
  guint subtree = 0;
  bool attached = false;
  bool used = false;  // attached once: an adapter serves one window

  std::mutex mutex;
  // Guarded by mutex.
  HeldTree tree;
  // Kept apart from the tree, so it survives an update that replaces the tree.
  bool window_focused = false;
  std::int32_t application_id = 0;  // the registry's number for the application
  std::string desktop_name;         // the registry's desktop, the application root's parent
  std::string desktop_path = NULL_PATH;
  // The native window as last seen; none when the adapter cannot watch it (no X window).
  std::optional<WatchedWindow> native;
  SharedAccessibilityHost host;  // null while detached
  RedrawTarget redraw;

  // Gives a floating value that the surrounding builder or g_variant_new takes over, so a caller
  // has to pass it on and must not release it.
  GVariant* reference(AccessibilityNodeId id) const {
    return g_variant_new("(so)", unique_name.c_str(), object_path(id).c_str());
  }
  GVariant* null_reference() const { return g_variant_new("(so)", unique_name.c_str(), NULL_PATH); }

  // Sends one AT-SPI event: detail names what changed, detail1 carries a flag or an index, and
  // data is wrapped in a variant. data is a floating value consumed here. With no destination
  // given the signal is broadcast. It is called without the mutex, from the main thread and the
  // bus thread.
  void emit(AccessibilityNodeId id, const char* interface, const char* signal, std::string_view detail,
            std::int32_t detail1, GVariant* data) const {
    // A reader that went away misses a change it could not read anyway.
    g_dbus_connection_emit_signal(
        bus.get(), nullptr, object_path(id).c_str(), interface, signal,
        g_variant_new("(siiv@a{sv})", std::string(detail).c_str(), detail1, 0, data, empty_properties()), nullptr);
  }

  // The node's extents in window coordinates, or relative to its parent's corner (AT-SPI's
  // ATSPI_COORD_TYPE_PARENT). Nothing tells the window's place on the screen, so screen
  // coordinates are the window's.
  PixelBox extents(const HeldTree& held, AccessibilityNodeId id, std::uint32_t coord_type) const {
    // The application root has no node, so it gets an empty box at 0, 0, as does an unknown
    // number.
    const AccessibilityNode* node = held.node(id);
    if (node == nullptr) return {};
    const AccessibilityRect& bounds = node->bounds;
    double x = bounds.x;
    double y = bounds.y;
    if (coord_type == ATSPI_COORD_TYPE_PARENT) {
      // Subtracted before rounding, so that the error does not add up: a node at 20.4 in a parent
      // at 10.6 gives 9.8 and so 10, where rounding first would give 20 - 11 = 9. The window's
      // parent has no node, so its position stays as it is.
      if (const AccessibilityNode* parent = held.node(held.parent(id).value_or(APPLICATION_ROOT))) {
        x -= parent->bounds.x;
        y -= parent->bounds.y;
      }
    }
    return pixels(x, y, bounds.width, bounds.height);
  }

  // The one place that decides what an object offers. GetInterfaces reports this list, introspect
  // describes it and dispatch refuses whatever is not on it, so the three agree. An empty list
  // means that there is no such object.
  std::vector<const char*> interfaces(const HeldTree& held, AccessibilityNodeId id) const {
    if (id == APPLICATION_ROOT) return {ACCESSIBLE, APPLICATION};
    const AccessibilityNode* node = held.node(id);
    if (node == nullptr) return {};
    std::vector<const char*> names{ACCESSIBLE, COMPONENT};
    if (!atspi_actions(*node).empty()) names.push_back(ACTION);
    if (atspi_text(*node)) names.push_back(TEXT);
    if (atspi_value(*node)) names.push_back(VALUE);
    return names;
  }

  // Reads native as well as the tree, so the caller must hold the mutex.
  std::string name(const HeldTree& held, AccessibilityNodeId id) const {
    if (id == APPLICATION_ROOT) return application_name;
    // The frame is named as the window manager names the window.
    if (id == held.window && native && !native->title.empty()) return native->title;
    const AccessibilityNode* node = held.node(id);
    return node != nullptr && node->label ? *node->label : std::string();
  }

  // The description is the name of the node that describes this one, so if the window describes
  // it, the window manager's title is used.
  std::string description(const HeldTree& held, AccessibilityNodeId id) const {
    const AccessibilityNode* node = held.node(id);
    if (node == nullptr || !node->described_by) return {};
    return name(held, *node->described_by);
  }

  // Called with the mutex held and for an object the tree contains, so a null node below means the
  // application root and not a missing object.
  Answer accessible_call(const HeldTree& held, AccessibilityNodeId id, std::string_view method,
                         GVariant* parameters) const {
    const AccessibilityNode* node = held.node(id);
    if (method == "GetChildren") {
      GVariantBuilder children;
      g_variant_builder_init(&children, G_VARIANT_TYPE("a(so)"));
      for (AccessibilityNodeId child : held.children(id)) g_variant_builder_add_value(&children, reference(child));
      // Passing the builder's address to g_variant_new ends it and frees what it holds, so a
      // builder must not be used again after this.
      return g_variant_new("(a(so))", &children);
    }
    if (method == "GetChildAtIndex") {
      gint32 index = 0;
      g_variant_get(parameters, "(i)", &index);
      const std::vector<AccessibilityNodeId> children = held.children(id);
      // A bad index is answered with the null reference, not with an error. The sign is tested
      // before the cast, which would turn -1 into a huge index.
      if (index < 0 || static_cast<std::size_t>(index) >= children.size()) {
        return g_variant_new("(@(so))", null_reference());
      }
      return g_variant_new("(@(so))", reference(children[static_cast<std::size_t>(index)]));
    }
    if (method == "GetIndexInParent") {
      const auto parent = held.parent(id);
      // The application root and nodes without a recorded parent have no index, which is sent as
      // -1.
      if (!parent) return g_variant_new("(i)", -1);
      const std::vector<AccessibilityNodeId> siblings = held.children(*parent);
      const auto at = std::ranges::find(siblings, id);
      return g_variant_new("(i)", at == siblings.end() ? -1 : static_cast<gint32>(at - siblings.begin()));
    }
    if (method == "GetRole") {
      return g_variant_new("(u)",
                           node == nullptr ? std::uint32_t{ATSPI_ROLE_APPLICATION} : atspi_role(node->role).role);
    }
    if (method == "GetRoleName" || method == "GetLocalizedRoleName") {
      const std::string role_name(node == nullptr ? std::string_view("application") : atspi_role(node->role).name);
      return g_variant_new("(s)", role_name.c_str());
    }
    if (method == "GetState") {
      // AT-SPI sends the state set as two 32-bit words. The application root has no states, so
      // both stay 0.
      std::array<std::uint32_t, 2> words{0, 0};
      if (node != nullptr) {
        // Only the window's own node can be active. Without a watched window nothing tells whether
        // it is mapped, so it counts as shown; otherwise readers would skip the whole tree.
        words = atspi_states(*node, {.focused = held.focus == id,
                                     .window_active = id == held.window && window_focused,
                                     .window_shown = !native || native->mapped});
      }
      GVariantBuilder states;
      g_variant_builder_init(&states, G_VARIANT_TYPE("au"));
      for (std::uint32_t word : words) g_variant_builder_add(&states, "u", word);
      return g_variant_new("(au)", &states);
    }
    if (method == "GetAttributes") {
      GVariantBuilder attributes;
      g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
      if (node != nullptr) {
        g_variant_builder_add(&attributes, "{ss}", "toolkit", held.toolkit_name.c_str());
        // The application root gets no attributes, and a role without an XML name gets just the
        // toolkit. The copy into a std::string supplies the terminating zero that a string_view
        // does not promise.
        const AtspiRoleEntry role = atspi_role(node->role);
        if (!role.xml_role.empty()) {
          g_variant_builder_add(&attributes, "{ss}", "xml-roles", std::string(role.xml_role).c_str());
        }
      }
      return g_variant_new("(a{ss})", &attributes);
    }
    if (method == "GetApplication") return g_variant_new("(@(so))", reference(APPLICATION_ROOT));
    if (method == "GetInterfaces") {
      GVariantBuilder names;
      g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
      for (const char* interface : interfaces(held, id)) g_variant_builder_add(&names, "s", interface);
      return g_variant_new("(as)", &names);
    }
    if (method == "GetRelationSet") {
      GVariantBuilder relations;
      g_variant_builder_init(&relations, G_VARIANT_TYPE("a(ua(so))"));
      if (node != nullptr) {
        const std::pair<AtspiRelationType, std::optional<AccessibilityNodeId>> links[] = {
            {ATSPI_RELATION_LABELLED_BY, node->labelled_by},
            {ATSPI_RELATION_DESCRIBED_BY, node->described_by},
            {ATSPI_RELATION_CONTROLLER_FOR, node->controls},
        };
        for (const auto& [relation, target] : links) {
          // A link to a node that is not in the tree is left out, since following it would only
          // bring the reader an error.
          if (!target || !held.nodes.contains(*target)) continue;
          GVariantBuilder targets;
          g_variant_builder_init(&targets, G_VARIANT_TYPE("a(so)"));
          g_variant_builder_add_value(&targets, reference(*target));
          g_variant_builder_add(&relations, "(ua(so))", static_cast<std::uint32_t>(relation), &targets);
        }
      }
      return g_variant_new("(a(ua(so)))", &relations);
    }
    // GDBus turns away names that the interface description lacks, so this answers for a method
    // that was added there without a branch here.
    return std::unexpected(CallError{G_DBUS_ERROR_UNKNOWN_METHOD, fmt::format("no method {}", method)});
  }

  Answer component_call(const HeldTree& held, AccessibilityNodeId id, std::string_view method,
                        GVariant* parameters) const {
    if (method == "GetExtents") {
      guint32 coord_type = 0;
      g_variant_get(parameters, "(u)", &coord_type);
      const PixelBox rect = extents(held, id, coord_type);
      // The four numbers form one struct argument, hence the double parentheses. GetPosition and
      // GetSize below send two separate arguments.
      return g_variant_new("((iiii))", rect.x, rect.y, rect.width, rect.height);
    }
    if (method == "GetPosition") {
      guint32 coord_type = 0;
      g_variant_get(parameters, "(u)", &coord_type);
      const PixelBox rect = extents(held, id, coord_type);
      return g_variant_new("(ii)", rect.x, rect.y);
    }
    if (method == "GetSize") {
      // The coordinate type moves only the corner, so any of them would give the same size.
      const PixelBox rect = extents(held, id, ATSPI_COORD_TYPE_WINDOW);
      return g_variant_new("(ii)", rect.width, rect.height);
    }
    if (method == "GetLayer") {
      return g_variant_new("(u)", std::uint32_t{id == held.window ? ATSPI_LAYER_WINDOW : ATSPI_LAYER_WIDGET});
    }
    if (method == "Contains" || method == "GetAccessibleAtPoint") {
      gint32 x = 0;
      gint32 y = 0;
      guint32 coord_type = 0;
      g_variant_get(parameters, "(iiu)", &x, &y, &coord_type);
      // The point comes in the same coordinates as the extents asked for, so here it needs no
      // shifting, unlike in GetAccessibleAtPoint.
      if (method == "Contains") return g_variant_new("(b)", extents(held, id, coord_type).holds(x, y));
      // The point in window coordinates, against which every child's window extents are tested.
      std::int64_t px = x;
      std::int64_t py = y;
      if (coord_type == ATSPI_COORD_TYPE_PARENT) {
        // A point relative to the parent's corner is moved into the window: 5, 5 with a parent at
        // 10, 20 becomes 15, 25. For the window the parent is the application root, whose empty
        // box adds nothing.
        const PixelBox origin = extents(held, held.parent(id).value_or(APPLICATION_ROOT), ATSPI_COORD_TYPE_WINDOW);
        px += origin.x;
        py += origin.y;
      }
      // Looks at direct children only, so a reader goes deeper by asking the child it was given. A
      // point that hits no visible child gives the null reference.
      const std::vector<AccessibilityNodeId> children = held.children(id);
      // Later children are drawn over earlier ones.
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        const AccessibilityNode* node = held.node(*child);
        if (node != nullptr && !node->hidden && extents(held, *child, ATSPI_COORD_TYPE_WINDOW).holds(px, py)) {
          return g_variant_new("(@(so))", reference(*child));
        }
      }
      return g_variant_new("(@(so))", null_reference());
    }
    return std::unexpected(CallError{G_DBUS_ERROR_UNKNOWN_METHOD, fmt::format("no method {}", method)});
  }

  Answer text_call(const HeldTree& held, AccessibilityNodeId id, std::string_view method, GVariant* parameters) const {
    const AccessibilityNode* node = held.node(id);
    const std::optional<AtspiText> text = node == nullptr ? std::nullopt : atspi_text(*node);
    // Whether a node has text is worked out from the node on each call, so one that has none is
    // answered as an unknown object.
    if (!text) return std::unexpected(no_object(id));
    if (method == "GetText") {
      gint32 start = 0;
      gint32 end = 0;
      g_variant_get(parameters, "(ii)", &start, &end);
      return g_variant_new("(s)", text_slice(text->text, start, end).c_str());
    }
    if (method == "GetCharacterAtOffset") {
      gint32 offset = 0;
      g_variant_get(parameters, "(i)", &offset);
      return g_variant_new("(i)", static_cast<gint32>(character_at(text->text, offset)));
    }
    if (method == "GetNSelections") return g_variant_new("(i)", text->selection ? 1 : 0);
    if (method == "GetSelection") {
      gint32 index = 0;
      g_variant_get(parameters, "(i)", &index);
      // There is at most one selection, so 0 is the only index that can succeed, and only while
      // something is selected.
      if (index != 0 || !text->selection) {
        return std::unexpected(
            CallError{G_DBUS_ERROR_INVALID_ARGS, fmt::format("{} has no selection {}", object_path(id), index)});
      }
      return g_variant_new("(ii)", text->selection->first, text->selection->second);
    }
    // The text carries no attributes of its own: one run over the whole text.
    if (method == "GetAttributes") {
      // The offset asked for is not read, because every position lies in the same run. Its end is
      // counted in characters, not bytes.
      return g_variant_new("(@a{ss}ii)", g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0), 0,
                           static_cast<gint32>(vesk::char_count(text->text)));
    }
    if (method == "GetDefaultAttributes") {
      return g_variant_new("(@a{ss})", g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0));
    }
    return std::unexpected(CallError{G_DBUS_ERROR_UNKNOWN_METHOD, fmt::format("no method {}", method)});
  }

  Answer action_call(const HeldTree& held, AccessibilityNodeId id, std::string_view method,
                     GVariant* parameters) const {
    const AccessibilityNode* node = held.node(id);
    const std::vector<AtspiActionEntry> actions =
        node == nullptr ? std::vector<AtspiActionEntry>{} : atspi_actions(*node);
    // The two methods without arguments must be handled first, because everything below them
    // unpacks an index from the parameters. DoAction does not come here; method_call sends it to
    // do_action.
    if (method == "GetNActions") return g_variant_new("(i)", static_cast<gint32>(actions.size()));
    if (method == "GetActions") {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("a(sss)"));
      for (const AtspiActionEntry& action : actions) {
        g_variant_builder_add(&list, "(sss)", std::string(action.name).c_str(), std::string(action.description).c_str(),
                              "");
      }
      return g_variant_new("(a(sss))", &list);
    }
    gint32 index = 0;
    g_variant_get(parameters, "(i)", &index);
    if (index < 0 || static_cast<std::size_t>(index) >= actions.size()) {
      return std::unexpected(
          CallError{G_DBUS_ERROR_INVALID_ARGS, fmt::format("{} has no action {}", object_path(id), index)});
    }
    const AtspiActionEntry& action = actions[static_cast<std::size_t>(index)];
    if (method == "GetName" || method == "GetLocalizedName")
      return g_variant_new("(s)", std::string(action.name).c_str());
    if (method == "GetDescription") return g_variant_new("(s)", std::string(action.description).c_str());
    // Actions have no keyboard shortcut to report, so once the index is valid the answer is an
    // empty string.
    if (method == "GetKeyBinding") return g_variant_new("(s)", "");
    return std::unexpected(CallError{G_DBUS_ERROR_UNKNOWN_METHOD, fmt::format("no method {}", method)});
  }

  // A reader's action: queued before it is answered, so that a reader told "true" finds the
  // request already waiting, and the redraw that hands it on is asked for only after the answer,
  // so that a window slow to redraw never holds the reader's call.
  void do_action(AccessibilityNodeId id, GVariant* parameters, GDBusMethodInvocation* invocation) {
    gint32 index = 0;
    g_variant_get(parameters, "(i)", &index);
    std::optional<AccessibilityAction> chosen;
    SharedAccessibilityHost shared;
    RedrawTarget target;
    {
      // The mutex is held only to copy what is needed. It is released before the host is locked,
      // so this method does not hold both locks at once.
      std::lock_guard lock(mutex);
      const AccessibilityNode* node = tree.node(id);
      const std::vector<AtspiActionEntry> actions =
          node == nullptr ? std::vector<AtspiActionEntry>{} : atspi_actions(*node);
      if (index >= 0 && static_cast<std::size_t>(index) < actions.size()) {
        chosen = actions[static_cast<std::size_t>(index)].action;
      }
      // The copied pointer keeps the host alive for the rest of the call, even if the main thread
      // detaches meanwhile. After a detach it is null.
      shared = host;
      target = redraw;
    }
    if (!chosen) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "%s has no action %d",
                                            object_path(id).c_str(), index);
      return;
    }
    // The host addresses nodes by their semantic id; a number it never handed out has none.
    bool queued = false;
    if (shared) {
      auto locked = shared->lock();
      if (!locked.poisoned) {
        AccessibilityHostState& state = *locked.guard;
        std::optional<std::string> semantic_id;
        // A text field has two numbers, one for the node and one for its text, and each leads back
        // to the same semantic id. A request on either therefore reaches the same node.
        if (auto at = state.registry.ids.find(id); at != state.registry.ids.end()) {
          semantic_id = at->second;
        } else if (auto text = state.registry.text_ids.find(id); text != state.registry.text_ids.end()) {
          semantic_id = text->second;
        }
        if (semantic_id) {
          // The request and the redraw flag are set under one lock, so whoever sees the flag also
          // finds the request.
          state.action_requests.push_back({std::move(*semantic_id), accessibility_request::Plain{*chosen}});
          state.redraw_requested = true;
          queued = true;
        }
      }
    }
    // False, not an error, when the window is detached, the state is poisoned or the number has no
    // semantic id.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", queued));
    if (queued) request_window_redraw(target);
  }

  // Reads nothing that is shared, so it is called without the mutex.
  void application_call(std::string_view method, GDBusMethodInvocation* invocation) const {
    if (method == "GetLocale" || method == "GetApplicationBusAddress") {
      // No locale of the application's own, and no peer-to-peer bus: readers use this one.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", ""));
      return;
    }
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                          std::string(method).c_str());
  }

  // Called on the bus thread.
  static void method_call(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                          const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    // Sorts a call by interface and sends exactly one reply or error, which also ends the
    // invocation. DoAction leaves before the mutex is taken, because do_action locks it itself and
    // a std::mutex must not be locked twice by one thread.
    auto* bridge = static_cast<Bridge*>(self);
    const std::optional<AccessibilityNodeId> id = object_of_path(path);
    const std::string_view name(method);
    const std::string_view on(interface);
    if (id && on == ACTION && name == "DoAction") return bridge->do_action(*id, parameters, invocation);
    if (id && on == APPLICATION && *id == APPLICATION_ROOT) return bridge->application_call(name, invocation);
    Answer answer = std::unexpected(no_object(id.value_or(APPLICATION_ROOT)));
    {
      std::lock_guard lock(bridge->mutex);
      // Tested again although dispatch has already found the object, because an update may have
      // replaced the tree between the two.
      if (id && bridge->tree.contains(*id)) {
        if (on == ACCESSIBLE) {
          answer = bridge->accessible_call(bridge->tree, *id, name, parameters);
        } else if (on == COMPONENT) {
          answer = bridge->component_call(bridge->tree, *id, name, parameters);
        } else if (on == ACTION) {
          answer = bridge->action_call(bridge->tree, *id, name, parameters);
        } else if (on == TEXT) {
          answer = bridge->text_call(bridge->tree, *id, name, parameters);
        }
      }
    }
    // The reply goes out after the mutex is released. It takes over the floating value the helper
    // returned.
    if (answer) {
      g_dbus_method_invocation_return_value(invocation, *answer);
    } else {
      g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, answer.error().code,
                                                    answer.error().message.c_str());
    }
  }

  // Called on the bus thread. GDBus expects either a value or null with the error set, so each
  // path that finds nothing has to fall through to the g_set_error at the end.
  static GVariant* get_property(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                                const gchar* property, GError** error, gpointer self) {
    auto* bridge = static_cast<Bridge*>(self);
    const std::optional<AccessibilityNodeId> id = object_of_path(path);
    const std::string_view name(property);
    const std::string_view on(interface);
    std::lock_guard lock(bridge->mutex);
    const HeldTree& held = bridge->tree;
    if (id && held.contains(*id)) {
      if (on == ACCESSIBLE) {
        if (name == "Name") return g_variant_new_string(bridge->name(held, *id).c_str());
        if (name == "Description") return g_variant_new_string(bridge->description(held, *id).c_str());
        if (name == "ChildCount") return g_variant_new_int32(static_cast<gint32>(held.children(*id).size()));
        // Both properties belong to the protocol, so they are answered with an empty string
        // instead of an error.
        if (name == "Locale" || name == "AccessibleId") return g_variant_new_string("");
        if (name == "Parent") {
          if (*id == APPLICATION_ROOT) {
            // Filled in by attach when the registry answers. Until then the name is empty and the
            // path is the null path.
            return g_variant_new("(so)", bridge->desktop_name.c_str(), bridge->desktop_path.c_str());
          }
          const auto parent = held.parent(*id);
          return parent ? bridge->reference(*parent) : bridge->null_reference();
        }
      } else if (on == TEXT) {
        const AccessibilityNode* node = held.node(*id);
        // A node that has lost its text since the reader last looked falls through to the property
        // error below.
        if (const std::optional<AtspiText> text = node == nullptr ? std::nullopt : atspi_text(*node)) {
          if (name == "CharacterCount") return g_variant_new_int32(static_cast<gint32>(vesk::char_count(text->text)));
          if (name == "CaretOffset") return g_variant_new_int32(text->caret);
        }
      } else if (on == VALUE) {
        const AccessibilityNode* node = held.node(*id);
        if (const std::optional<AtspiValue> value = node == nullptr ? std::nullopt : atspi_value(*node)) {
          if (name == "CurrentValue") return g_variant_new_double(value->current);
          if (name == "MinimumValue") return g_variant_new_double(value->minimum);
          if (name == "MaximumValue") return g_variant_new_double(value->maximum);
          if (name == "MinimumIncrement") return g_variant_new_double(value->increment);
          if (name == "Text") return g_variant_new_string(value->text.c_str());
        }
      } else if (on == ACTION && name == "NActions") {
        const AccessibilityNode* node = held.node(*id);
        return g_variant_new_int32(node == nullptr ? 0 : static_cast<gint32>(atspi_actions(*node).size()));
      } else if (on == APPLICATION && *id == APPLICATION_ROOT) {
        if (name == "ToolkitName") return g_variant_new_string(held.toolkit_name.c_str());
        if (name == "Version") return g_variant_new_string(held.toolkit_version.c_str());
        if (name == "AtspiVersion") return g_variant_new_string(ATSPI_PROTOCOL_VERSION);
        if (name == "Id") return g_variant_new_int32(bridge->application_id);
      }
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
  }

  // The registry numbers the application through its Id.
  static gboolean set_property(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                               const gchar* property, GVariant* value, GError** error, gpointer self) {
    auto* bridge = static_cast<Bridge*>(self);
    // The only property that can be written. A path that names no object gives an empty optional,
    // which does not compare equal to the root's 0.
    if (object_of_path(path) == APPLICATION_ROOT && std::string_view(interface) == APPLICATION &&
        std::string_view(property) == "Id" && g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) {
      std::lock_guard lock(bridge->mutex);
      bridge->application_id = g_variant_get_int32(value);
      return TRUE;
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "property %s cannot be set", property);
    return FALSE;
  }

  // Lists the names below the prefix for GDBus. The list and its strings come from GLib's
  // allocator because GDBus frees them.
  static gchar** enumerate(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    auto* bridge = static_cast<Bridge*>(self);
    std::lock_guard lock(bridge->mutex);
    const HeldTree& held = bridge->tree;
    // Two more than the nodes: one for "root" and one for the null that ends the list. Three nodes
    // need five slots, and g_new0 has already zeroed the last.
    gchar** names = g_new0(gchar*, held.nodes.size() + 2);
    std::size_t at = 0;
    names[at++] = g_strdup("root");
    for (const auto& [id, node] : held.nodes) names[at++] = g_strdup(std::to_string(id).c_str());
    return names;
  }

  static GDBusInterfaceInfo** introspect(GDBusConnection*, const gchar*, const gchar*, const gchar* node,
                                         gpointer self) {
    if (node == nullptr) return nullptr;  // the folder of objects itself has no interface
    auto* bridge = static_cast<Bridge*>(self);
    const std::optional<AccessibilityNodeId> id = object_of_node(node);
    if (!id) return nullptr;
    std::lock_guard lock(bridge->mutex);
    // Empty when the node has left the tree, and GDBus then treats the path as having no object.
    const std::vector<const char*> names = bridge->interfaces(bridge->tree, *id);
    if (names.empty()) return nullptr;
    // One slot more than the names, left zero as the end mark. A name without a description is
    // skipped, and the list just ends earlier.
    GDBusInterfaceInfo** infos = g_new0(GDBusInterfaceInfo*, names.size() + 1);
    std::size_t at = 0;
    // GDBus drops one reference of each when it is done with the list.
    for (const char* name : names) {
      if (GDBusInterfaceInfo* info = interface_info(name)) infos[at++] = g_dbus_interface_info_ref(info);
    }
    return infos;
  }

  static const GDBusInterfaceVTable* dispatch(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                                              const gchar* node, gpointer* out_self, gpointer self) {
    // Static because GDBus goes on using the table after this function has returned.
    static const GDBusInterfaceVTable table = {&Bridge::method_call, &Bridge::get_property, &Bridge::set_property, {}};
    if (node == nullptr || interface == nullptr) return nullptr;
    auto* bridge = static_cast<Bridge*>(self);
    const std::optional<AccessibilityNodeId> id = object_of_node(node);
    if (!id) return nullptr;
    std::lock_guard lock(bridge->mutex);
    const std::vector<const char*> names = bridge->interfaces(bridge->tree, *id);
    // Refuses an interface this object does not offer at the moment, so a Text call on a node
    // without text stops here.
    if (std::ranges::none_of(names, [interface](const char* name) { return std::string_view(name) == interface; })) {
      return nullptr;
    }
    *out_self = self;
    return &table;
  }

  // Bus thread: the window was mapped, unmapped or renamed.
  static gboolean on_window_events(gint, GIOCondition, gpointer self) {
    auto* bridge = static_cast<Bridge*>(self);
    AtspiWindowWatch& watch = *bridge->watch;
    // The watch itself is read without the mutex, since only this thread uses it once it runs.
    // window_changed then copies the result under the mutex.
    if (watch.read_events()) bridge->window_changed(watch.window());
    // A lost connection leaves its descriptor readable for good, so a source that stayed would
    // wake the loop without end.
    return watch.lost() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
  }

  // Stores the new state first and signals afterwards, so a reader that asks in response to the
  // signal gets the new answer.
  void window_changed(const WatchedWindow& now) {
    std::optional<WatchedWindow> before;
    AccessibilityNodeId window = 0;
    std::string frame_name;
    {
      std::lock_guard lock(mutex);
      before = std::exchange(native, now);
      window = tree.window;
      // Read after the exchange, so it is built from the new title, or from the frame's label when
      // that title is empty.
      frame_name = name(tree, window);
    }
    // Without a window node there is no object to send from, and without an earlier state there is
    // nothing to compare with.
    if (window == 0 || !before) return;
    if (before->mapped != now.mapped) {
      // AT-SPI keeps these as two states and mapping changes both, so each gets a signal of its
      // own.
      for (const char* state : {"showing", "visible"}) {
        emit(window, OBJECT_EVENTS, "StateChanged", state, now.mapped ? 1 : 0, g_variant_new_int32(0));
      }
    }
    if (before->title != now.title) {
      emit(window, OBJECT_EVENTS, "PropertyChange", "accessible-name", 0, g_variant_new_string(frame_name.c_str()));
    }
  }

  // Main thread: ends the export. Calls already being answered finish on the bus thread, which
  // then ends by itself: it may be waiting for the main thread to redraw for an action, so it is
  // not waited for here.
  void stop_serving() {
    // Unregistered first so that no new call is dispatched. Each step tests whether its part
    // exists, because attach also calls this after getting only part of the way.
    if (subtree != 0) g_dbus_connection_unregister_subtree(bus.get(), subtree);
    subtree = 0;
    if (watch_source != nullptr) {
      // Destroying takes the source out of its context; the unref then drops the reference that
      // came with creating it.
      g_source_destroy(watch_source);
      g_source_unref(watch_source);
      watch_source = nullptr;
    }
    {
      std::lock_guard lock(mutex);
      // A call still under way after this finds no nodes and no host, so it is answered with an
      // error or with false and reaches nothing of the window's.
      host.reset();
      redraw = {};
      tree = {};
    }
    // The flag must be set before the wake-up. The other way round the thread could wake, find the
    // flag unset and go back to sleep.
    stopping.store(true, std::memory_order_release);
    if (context) g_main_context_wakeup(context.get());
  }
};

AtspiAccessibilityAdapter::AtspiAccessibilityAdapter(std::shared_ptr<Bridge> bridge) : bridge_(std::move(bridge)) {}

std::expected<std::unique_ptr<AtspiAccessibilityAdapter>, std::string> AtspiAccessibilityAdapter::connect(
    const AtspiAdapterOptions& options) {
  // Only opens the connection: nothing is exported and no thread runs until attach. A failure here
  // is what makes the caller choose another adapter.
  std::string address;
  if (options.bus_address) {
    address = *options.bus_address;
  } else {
    auto found = vesk_platform::find_accessibility_bus_address(options.session_bus_address, options.call_limit);
    if (!found) return std::unexpected(std::move(found).error());
    address = std::move(*found);
  }
  auto bus = vesk_platform::connect_session_bus(address, options.call_limit);
  if (!bus) return std::unexpected("the accessibility bus could not be reached: " + vesk::peer_text(bus.error()));
  // Tested once here, because without the description the objects would be exported with no
  // interfaces at all.
  if (introspection() == nullptr) {
    return std::unexpected(std::string("the accessibility interfaces' description does not parse"));
  }
  auto bridge = std::make_shared<Bridge>();
  bridge->bus = std::move(*bus);
  const gchar* unique = g_dbus_connection_get_unique_name(bridge->bus.get());
  // GDBus gives null when the peer is not a message bus, and a std::string must not be built from
  // null.
  bridge->unique_name = unique != nullptr ? unique : "";
  bridge->application_name = options.application_name;
  bridge->call_limit = options.call_limit;
  // A name in the options wins over the environment, even an empty one, which turns the window
  // watch off.
  if (options.display_name) {
    bridge->display_name = *options.display_name;
  } else if (const char* display = std::getenv("DISPLAY")) {
    bridge->display_name = display;
  }
  return std::unique_ptr<AtspiAccessibilityAdapter>(new AtspiAccessibilityAdapter(std::move(bridge)));
}

// An attach that failed before the registry answered has already cleaned up after itself, so only
// a completed one needs undoing.
AtspiAccessibilityAdapter::~AtspiAccessibilityAdapter() {
  if (bridge_->attached) detach();
}

const std::string& AtspiAccessibilityAdapter::bus_name() const { return bridge_->unique_name; }

std::expected<void, AdapterAttachFailure> AtspiAccessibilityAdapter::attach(MainQueue& queue,
                                                                            const NativeWindow& window,
                                                                            SharedAccessibilityHost host,
                                                                            RedrawTarget redraw) {
  Bridge& bridge = *bridge_;
  // A window that is already visible is refused, so attach must come before the window is first
  // shown.
  if (bridge.used || !host || !window || window_is_visible(queue, window)) {
    return std::unexpected(AdapterAttachFailure{});
  }
  // Set before anything can fail, so an adapter whose attach failed past this point cannot be
  // tried again.
  bridge.used = true;
  {
    std::lock_guard lock(bridge.mutex);
    // In place before the bus thread starts, so the first call it answers already sees them.
    bridge.host = host;
    bridge.redraw = redraw;
  }

  // Calls on the objects are dispatched in the context that is the thread default while they are
  // registered: the bridge's own, which only its thread runs.
  bridge.context.reset(g_main_context_new());
  // Pushed for the registration alone. If the context stayed the default, later asynchronous work
  // of the main thread would be delivered on the bus thread.
  g_main_context_push_thread_default(bridge.context.get());
  static const GDBusSubtreeVTable subtree_table = {&Bridge::enumerate, &Bridge::introspect, &Bridge::dispatch, {}};
  bridge.subtree =
      g_dbus_connection_register_subtree(bridge.bus.get(), std::string(ACCESSIBLE_PREFIX).c_str(), &subtree_table,
                                         G_DBUS_SUBTREE_FLAGS_NONE, bridge_.get(), nullptr, nullptr);
  // Popped before the result is tested, so the main thread gets its own default context back on
  // failure too.
  g_main_context_pop_thread_default(bridge.context.get());
  if (bridge.subtree == 0) {
    bridge.stop_serving();
    return std::unexpected(AdapterAttachFailure{});
  }
  // Watched from the bus thread, which then alone uses the watch's connection.
  if (!bridge.display_name.empty()) bridge.watch = AtspiWindowWatch::open(bridge.display_name, window->raw_handle());
  if (bridge.watch) {
    {
      // Stored before the source is attached, so the first event has an earlier state to be
      // compared with.
      std::lock_guard lock(bridge.mutex);
      bridge.native = bridge.watch->window();
    }
    // Hang-up and error are watched as well as input, so the loss of the X server also wakes the
    // handler, which then removes the source.
    bridge.watch_source =
        g_unix_fd_source_new(bridge.watch->descriptor(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
    g_source_set_callback(bridge.watch_source, G_SOURCE_FUNC(&Bridge::on_window_events), bridge_.get(), nullptr);
    g_source_attach(bridge.watch_source, bridge.context.get());
  }
  // The thread keeps the bridge alive until it ends, which may be after the adapter is gone.
  auto thread = vesk::spawn_named("atspi-bridge", [shared = bridge_, context = bridge.context.get()] {
    // The context is passed as a raw pointer; the captured bridge owns it and lives as long as
    // this function.
    vesk_platform::serve_context_until_stopped(context, shared->stopping);
  });
  if (!thread) {
    bridge.stop_serving();
    return std::unexpected(AdapterAttachFailure{});
  }
  // No one joins the thread. It ends when stop_serving sets the flag, and its copy of the bridge
  // goes with it.
  thread->detach();

  // The registry answers with the desktop, the application root's parent; without it no reader
  // finds the application.
  CallLimit call(bridge.call_limit);
  // The bus thread must be running by now: this call blocks the main thread until the registry
  // answers, and the registry may meanwhile call back into the application, for instance to set
  // its Id.
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(
      bridge.bus.get(), ATSPI_REGISTRY, ATSPI_ROOT_PATH, "org.a11y.atspi.Socket", "Embed",
      g_variant_new("((so))", bridge.unique_name.c_str(), ATSPI_ROOT_PATH), G_VARIANT_TYPE("((so))"),
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(bridge.call_limit.count()), call.get(), &raw));
  GErrorPtr error(raw);
  if (!reply) {
    bridge.stop_serving();
    return std::unexpected(AdapterAttachFailure{});
  }
  {
    const gchar* desktop_name = nullptr;
    const gchar* desktop_path = nullptr;
    // The & in the format borrows both strings from the reply, so they are copied while the reply
    // is still alive.
    g_variant_get(reply.get(), "((&s&o))", &desktop_name, &desktop_path);
    std::lock_guard lock(bridge.mutex);
    bridge.desktop_name = desktop_name;
    bridge.desktop_path = desktop_path;
  }
  // Has to come before the first update, because update_tree refuses to work on an adapter that is
  // not attached.
  bridge.attached = true;
  // A reader may walk the application from now on, so the window exports its tree.
  if (std::optional<TreeUpdate> answer = request_initial_tree(*host, redraw)) {
    if (auto updated = update_tree(std::move(*answer)); !updated) return std::unexpected(AdapterAttachFailure{});
  }
  return {};
}

std::expected<void, std::string> AtspiAccessibilityAdapter::update_tree(TreeUpdate update) {
  Bridge& bridge = *bridge_;
  if (!bridge.attached) return std::unexpected(std::string("the AT-SPI adapter is not attached to a window"));
  // Built before the mutex is taken, so a large tree does not hold up the readers' calls.
  HeldTree next = hold(std::move(update));
  HeldTree before;
  {
    std::lock_guard lock(bridge.mutex);
    // next is copied, not moved, because the comparison below still needs it. Both local trees can
    // then be read without the mutex, and the signals go out after the new tree is in place.
    before = std::exchange(bridge.tree, next);
  }
  // What a reader needs to follow the change without walking the whole tree again: the children
  // each parent lost and gained, the focus moving, and the names that changed.
  auto children_changed = [&](AccessibilityNodeId parent) {
    // From 2, 3 to 3, 4 this sends "remove" for 2 at index 0 and "add" for 4 at index 1. Removals
    // count in the old list and additions in the new one. A child that only changes its place in
    // the list sends nothing.
    const std::vector<AccessibilityNodeId> old_children = before.children(parent);
    const std::vector<AccessibilityNodeId> new_children = next.children(parent);
    for (std::size_t i = 0; i < old_children.size(); ++i) {
      if (std::ranges::find(new_children, old_children[i]) == new_children.end()) {
        bridge.emit(parent, OBJECT_EVENTS, "ChildrenChanged", "remove", static_cast<std::int32_t>(i),
                    bridge.reference(old_children[i]));
      }
    }
    for (std::size_t i = 0; i < new_children.size(); ++i) {
      if (std::ranges::find(old_children, new_children[i]) == old_children.end()) {
        bridge.emit(parent, OBJECT_EVENTS, "ChildrenChanged", "add", static_cast<std::int32_t>(i),
                    bridge.reference(new_children[i]));
      }
    }
  };
  // Covers the window's own node: it is added by the first tree and replaced when the root's
  // number changes.
  children_changed(APPLICATION_ROOT);
  // A node that is new is announced by its parent; its own children came with it.
  for (const auto& [id, node] : next.nodes) {
    if (before.nodes.contains(id)) children_changed(id);
  }
  if (before.focus != next.focus) {
    // A node that has left the tree cannot lose the focus with a signal of its own; its parent has
    // already announced its removal. The number 0 is not in the map, so "no focus" sends nothing
    // either.
    if (next.nodes.contains(before.focus)) {
      bridge.emit(before.focus, OBJECT_EVENTS, "StateChanged", "focused", 0, g_variant_new_int32(0));
    }
    if (next.nodes.contains(next.focus)) {
      bridge.emit(next.focus, OBJECT_EVENTS, "StateChanged", "focused", 1, g_variant_new_int32(0));
    }
  }
  for (const auto& [id, node] : next.nodes) {
    const AccessibilityNode* old = before.node(id);
    // A new node has nothing to compare with, and the reader fetches its name and value when the
    // parent announces it.
    if (old == nullptr) continue;
    if (old->label != node.label) {
      bridge.emit(id, OBJECT_EVENTS, "PropertyChange", "accessible-name", 0,
                  g_variant_new_string(node.label.value_or("").c_str()));
    }
    // A reader speaks a slider or switch that moved without being asked.
    const std::optional<AtspiValue> value = atspi_value(node);
    const std::optional<AtspiValue> old_value = atspi_value(*old);
    // Sent only when the node had a value before as well, so one that has just gained a value is
    // not spoken as a change.
    if (value && old_value && value->current != old_value->current) {
      bridge.emit(id, OBJECT_EVENTS, "PropertyChange", "accessible-value", 0, g_variant_new_double(value->current));
    }
  }
  return {};
}

void AtspiAccessibilityAdapter::update_window_focus(bool focused) {
  Bridge& bridge = *bridge_;
  if (!bridge.attached) return;
  AccessibilityNodeId window = 0;
  std::string title;
  {
    std::lock_guard lock(bridge.mutex);
    // Stored even when there is no window node yet, so GetState gives the right answer once the
    // tree arrives.
    bridge.window_focused = focused;
    window = bridge.tree.window;
    title = bridge.name(bridge.tree, window);
  }
  if (window == 0) return;
  // Two signals for one change: the window event, which carries the title, and the state change on
  // the frame. Both are sent after the flag is stored, so a reader that then asks for the state
  // finds it up to date.
  bridge.emit(window, WINDOW_EVENTS, focused ? "Activate" : "Deactivate", "", 0, g_variant_new_string(title.c_str()));
  bridge.emit(window, OBJECT_EVENTS, "StateChanged", "active", focused ? 1 : 0, g_variant_new_int32(0));
}

void AtspiAccessibilityAdapter::detach() {
  Bridge& bridge = *bridge_;
  if (!bridge.attached) return;
  // Cleared first, so that a second detach or a late update_tree returns early.
  bridge.attached = false;
  // The connection outlives the attachment, so the registry would go on listing the application
  // under its desktop, and readers would walk into an export that has ended. Nothing waits for
  // the answer: a registry that is gone already has nothing to forget.
  g_dbus_connection_call(bridge.bus.get(), ATSPI_REGISTRY, ATSPI_ROOT_PATH, "org.a11y.atspi.Socket", "Unembed",
                         g_variant_new("((so))", bridge.unique_name.c_str(), ATSPI_ROOT_PATH), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
  // Ends the export but leaves the connection open. That closes when the adapter and the bus
  // thread have both let go of the bridge.
  bridge.stop_serving();
}

}  // namespace vesk_app
