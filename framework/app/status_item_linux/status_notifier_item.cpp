/*
 * Exports a menu-bar item and its menu on a private session bus connection and answers the tray
 * host's calls. create starts the item: it exports both objects, starts the thread that serves
 * them, takes a bus name and registers with the watcher. The host's setters and the menu observer
 * update `shown_` under the mutex and then emit a signal; the handlers read that copy under the
 * same mutex, so the serving thread does not touch the host's live menu. Clicks go the other way,
 * out through the menu and tray event reports.
 */
#include "framework/app/status_item_linux/status_notifier_item.h"

#include <unistd.h>

#include <atomic>
#include <vector>

#include <fmt/format.h>

#include "framework/app/menus/menu_events.h"
#include "framework/app/status_item_linux/dbus_menu_export.h"
#include "framework/app/status_item_linux/icon_pixmap.h"
#include "framework/base/peer_text.h"
#include "framework/base/thread.h"

namespace vesk_app {
namespace {

using vesk_platform::CallLimit;
using vesk_platform::GErrorPtr;
using vesk_platform::GVariantPtr;

constexpr const char* ITEM_INTERFACE = "org.kde.StatusNotifierItem";
constexpr const char* MENU_INTERFACE = "com.canonical.dbusmenu";

// GDBus checks the arguments of incoming calls against these signatures before a handler runs. The
// g_variant_get formats in menu_method rely on that, so a signature and its format have to change
// together.
constexpr const char* INTROSPECTION = R"(<node>
  <interface name='org.kde.StatusNotifierItem'>
    <property name='Category' type='s' access='read'/>
    <property name='Id' type='s' access='read'/>
    <property name='Title' type='s' access='read'/>
    <property name='Status' type='s' access='read'/>
    <property name='WindowId' type='i' access='read'/>
    <property name='IconName' type='s' access='read'/>
    <property name='IconPixmap' type='a(iiay)' access='read'/>
    <property name='OverlayIconName' type='s' access='read'/>
    <property name='OverlayIconPixmap' type='a(iiay)' access='read'/>
    <property name='AttentionIconName' type='s' access='read'/>
    <property name='AttentionIconPixmap' type='a(iiay)' access='read'/>
    <property name='AttentionMovieName' type='s' access='read'/>
    <property name='ToolTip' type='(sa(iiay)ss)' access='read'/>
    <property name='ItemIsMenu' type='b' access='read'/>
    <property name='Menu' type='o' access='read'/>
    <method name='ContextMenu'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>
    <method name='Activate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>
    <method name='SecondaryActivate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>
    <method name='Scroll'><arg name='delta' type='i' direction='in'/><arg name='orientation' type='s' direction='in'/></method>
    <signal name='NewTitle'/>
    <signal name='NewIcon'/>
    <signal name='NewAttentionIcon'/>
    <signal name='NewOverlayIcon'/>
    <signal name='NewToolTip'/>
    <signal name='NewStatus'><arg name='status' type='s'/></signal>
  </interface>
  <interface name='com.canonical.dbusmenu'>
    <property name='Version' type='u' access='read'/>
    <property name='TextDirection' type='s' access='read'/>
    <property name='Status' type='s' access='read'/>
    <property name='IconThemePath' type='as' access='read'/>
    <method name='GetLayout'>
      <arg name='parentId' type='i' direction='in'/><arg name='recursionDepth' type='i' direction='in'/>
      <arg name='propertyNames' type='as' direction='in'/>
      <arg name='revision' type='u' direction='out'/><arg name='layout' type='(ia{sv}av)' direction='out'/>
    </method>
    <method name='GetGroupProperties'>
      <arg name='ids' type='ai' direction='in'/><arg name='propertyNames' type='as' direction='in'/>
      <arg name='properties' type='a(ia{sv})' direction='out'/>
    </method>
    <method name='GetProperty'>
      <arg name='id' type='i' direction='in'/><arg name='name' type='s' direction='in'/>
      <arg name='value' type='v' direction='out'/>
    </method>
    <method name='Event'>
      <arg name='id' type='i' direction='in'/><arg name='eventId' type='s' direction='in'/>
      <arg name='data' type='v' direction='in'/><arg name='timestamp' type='u' direction='in'/>
    </method>
    <method name='EventGroup'>
      <arg name='events' type='a(isvu)' direction='in'/><arg name='idErrors' type='ai' direction='out'/>
    </method>
    <method name='AboutToShow'>
      <arg name='id' type='i' direction='in'/><arg name='needUpdate' type='b' direction='out'/>
    </method>
    <method name='AboutToShowGroup'>
      <arg name='ids' type='ai' direction='in'/><arg name='updatesNeeded' type='ai' direction='out'/>
      <arg name='idErrors' type='ai' direction='out'/>
    </method>
    <signal name='ItemsPropertiesUpdated'>
      <arg name='updatedProps' type='a(ia{sv})'/><arg name='removedProps' type='a(ias)'/>
    </signal>
    <signal name='LayoutUpdated'><arg name='revision' type='u'/><arg name='parent' type='i'/></signal>
    <signal name='ItemActivationRequested'><arg name='id' type='i'/><arg name='timestamp' type='u'/></signal>
  </interface>
</node>)";

// Parsed once; the interface descriptions live as long as the process.
GDBusNodeInfo* introspection() {
  // Null when the XML does not parse, which start turns into an error. The interface descriptions
  // looked up in it are borrowed, so it has to outlive the registrations.
  static const vesk_platform::GDBusNodeInfoPtr info(g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr));
  return info.get();
}

// A call can fail without setting an error, and then the fallback is used. Either text passes
// through peer_text, since a D-Bus error message may have been written by another process.
std::string glib_message(const GErrorPtr& error, std::string_view fallback) {
  return vesk::peer_text(error ? std::string_view(error->message) : fallback);
}

// "&s" lends a pointer into the variant; the copy made for `out` lets the names outlive it.
std::vector<std::string> string_list(GVariant* strings) {
  std::vector<std::string> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, strings);
  const gchar* text = nullptr;
  while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
  return out;
}

// The four fields are icon name, icon pixmaps, title and text. The tooltip goes into the title,
// and no tooltip gives the same value as an empty one.
GVariant* tooltip_value(const std::optional<std::string>& tooltip) {
  return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                       tooltip ? tooltip->c_str() : "", "");
}

// Tells apart several items of one process; the process id in the bus name tells processes apart.
std::atomic<unsigned> item_serial{0};

}  // namespace

// An item without a menu gets an empty one, so `host_menu_` is never null. `shown_` takes a copy
// of the nodes, and later changes to the host's menu reach it through menu_changed.
StatusNotifierItem::StatusNotifierItem(StatusItemSetup setup)
    : host_menu_(setup.menu ? std::move(setup.menu) : std::make_shared<NativeMenu>()) {
  shown_ = Shown{.icon = std::move(setup.icon),
                 .template_icon = setup.template_icon,
                 .tooltip = std::move(setup.tooltip),
                 .title = std::move(setup.title),
                 .menu = host_menu_->copy_nodes()};
}

// When start fails, the unique_ptr destroys the half-started item, so the destructor has to cope
// with every point at which start can return.
std::expected<std::unique_ptr<StatusNotifierItem>, std::string> StatusNotifierItem::create(
    const StatusNotifierOptions& options, StatusItemSetup setup) {
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(std::move(setup)));
  auto started = item->start(options);
  if (!started) return std::unexpected(std::move(started).error());
  return item;
}

// The order matters: the objects are exported and served before the name is taken, and the name is
// taken before the watcher hears of it, so a host that reacts to the registration at once finds an
// item that answers.
std::expected<void, std::string> StatusNotifierItem::start(const StatusNotifierOptions& options) {
  id_ = options.id;
  call_limit_ = options.call_limit;
  auto bus = vesk_platform::connect_session_bus(options.bus_address, options.call_limit);
  if (!bus) return std::unexpected("the session bus could not be reached: " + vesk::peer_text(bus.error()));
  bus_ = std::move(*bus);
  GDBusNodeInfo* info = introspection();
  if (info == nullptr) return std::unexpected(std::string("the status item's interface description does not parse"));

  // Calls on the exported objects are dispatched in the context that is the thread default while
  // they are registered: the item's own, which only its thread runs.
  context_.reset(g_main_context_new());
  // Nothing may return between this push and the pop below, or the calling thread would keep the
  // item's context as its default. That is why both export results are checked after the pop.
  g_main_context_push_thread_default(context_.get());
  static const GDBusInterfaceVTable item_table = {&StatusNotifierItem::item_method, &StatusNotifierItem::item_property,
                                                  nullptr, {}};
  static const GDBusInterfaceVTable menu_table = {&StatusNotifierItem::menu_method, &StatusNotifierItem::menu_property,
                                                  nullptr, {}};
  GError* raw = nullptr;
  item_object_ = g_dbus_connection_register_object(bus_.get(), STATUS_NOTIFIER_ITEM_PATH,
                                                   g_dbus_node_info_lookup_interface(info, ITEM_INTERFACE),
                                                   &item_table, this, nullptr, &raw);
  GErrorPtr item_error(raw);
  // GLib wants a null error pointer on entry, and the first error now belongs to `item_error`.
  raw = nullptr;
  menu_object_ = g_dbus_connection_register_object(bus_.get(), DBUS_MENU_PATH,
                                                   g_dbus_node_info_lookup_interface(info, MENU_INTERFACE),
                                                   &menu_table, this, nullptr, &raw);
  GErrorPtr menu_error(raw);
  // Set before the thread starts, because watcher_changed reads it there without the lock. With
  // process id 4242, the first item is named org.kde.StatusNotifierItem-4242-1.
  bus_name_ = fmt::format("org.kde.StatusNotifierItem-{}-{}", ::getpid(), item_serial.fetch_add(1) + 1);
  // A tray host that restarts (a panel that crashed, a desktop reloaded) forgets its items: the
  // item registers again with whoever owns the watcher's name next.
  watcher_subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
      STATUS_NOTIFIER_WATCHER, G_DBUS_SIGNAL_FLAGS_NONE, &StatusNotifierItem::watcher_changed, this, nullptr);
  g_main_context_pop_thread_default(context_.get());
  // Registration returns 0 on failure, which is also the value the destructor takes to mean that
  // there is nothing to unregister.
  if (item_object_ == 0) return std::unexpected("the status item could not be exported: " + glib_message(item_error, ""));
  if (menu_object_ == 0) return std::unexpected("the status menu could not be exported: " + glib_message(menu_error, ""));

  // The lambda gets the context as a plain pointer and reaches `stopping_` through `this`, so the
  // thread has to be stopped before the item's members go away.
  auto thread = vesk::spawn_named(
      "status-item", [this, context = context_.get()] { vesk_platform::serve_context_until_stopped(context, stopping_); });
  if (!thread) return std::unexpected("the status item's thread could not start: " + thread.error());
  thread_ = std::move(*thread);

  {
    // The limit applies both as the call's own timeout and through this object, which is handed
    // over as the cancellable.
    CallLimit call(options.call_limit);
    raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", bus_name_.c_str(), 4u /* do not queue */),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                                                  static_cast<int>(options.call_limit.count()), call.get(), &raw));
    GErrorPtr error(raw);
    // Stays 0 without a reply, so a failed call and a refused name take the same path. Only the
    // failed call has an error of its own; a refusal gets the fallback text.
    guint32 answer = 0;
    if (reply) g_variant_get(reply.get(), "(u)", &answer);
    if (answer != 1 /* primary owner */) {
      return std::unexpected(fmt::format("the status item could not take the name {}: {}", bus_name_,
                                         glib_message(error, "the name is taken")));
    }
  }
  {
    CallLimit call(options.call_limit);
    raw = nullptr;
    // The call waits for the watcher's answer, so a refusal makes create fail. Without auto-start
    // the bus does not launch a watcher just for this call; it answers with one of the two errors
    // told apart below.
    GVariantPtr reply(g_dbus_connection_call_sync(bus_.get(), STATUS_NOTIFIER_WATCHER, "/StatusNotifierWatcher",
                                                  STATUS_NOTIFIER_WATCHER, "RegisterStatusNotifierItem",
                                                  g_variant_new("(s)", bus_name_.c_str()), nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  static_cast<int>(options.call_limit.count()), call.get(), &raw));
    GErrorPtr error(raw);
    if (!reply) {
      if (error && (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                    g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))) {
        return std::unexpected(
            std::string("the session bus has no org.kde.StatusNotifierWatcher, so no tray shows the menu-bar item"));
      }
      return std::unexpected("the tray host refused the menu-bar item: " +
                             glib_message(error, "no answer from org.kde.StatusNotifierWatcher"));
    }
  }
  // Installed last, so a start that failed leaves no observer on a menu the host may still hold.
  // The lambda captures `this`, which is why the destructor removes it.
  host_menu_->set_observer([this](NativeNodeId node) { menu_changed(node); });
  return {};
}

// The observer goes first, so that a menu change no longer leads into an item being taken apart.
// The checks for a null bus and zero ids cover a start that returned early. The connection closes
// last because the calls above it still use it.
StatusNotifierItem::~StatusNotifierItem() {
  host_menu_->set_observer({});
  if (bus_ && watcher_subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), watcher_subscription_);
  if (bus_ && item_object_ != 0) g_dbus_connection_unregister_object(bus_.get(), item_object_);
  if (bus_ && menu_object_ != 0) g_dbus_connection_unregister_object(bus_.get(), menu_object_);
  vesk_platform::stop_serving_thread(thread_, stopping_, context_.get());
  // Closing the connection releases its names, which tells the watcher the item is gone.
  if (bus_) g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr);
}

// Runs on the item's thread, since the subscription was made while the item's context was the
// thread default. The subscription filters on the first argument, so only changes of the watcher's
// name arrive.
void StatusNotifierItem::watcher_changed(GDBusConnection* bus, const gchar*, const gchar*, const gchar*, const gchar*,
                                         GVariant* parameters, gpointer self) {
  const gchar* name = nullptr;
  const gchar* old_owner = nullptr;
  const gchar* new_owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
  // An empty new owner means the name was given up, and there is nobody to register with yet.
  if (new_owner == nullptr || *new_owner == '\0') return;
  auto* item = static_cast<StatusNotifierItem*>(self);
  // Nothing waits for the answer: a watcher that refuses leaves the item where a missing one would.
  g_dbus_connection_call(bus, STATUS_NOTIFIER_WATCHER, "/StatusNotifierWatcher", STATUS_NOTIFIER_WATCHER,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", item->bus_name_.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(item->call_limit_.count()), nullptr,
                         nullptr, nullptr);
}

// A null destination sends the signal to every listener. Floating `arguments` are consumed by the
// call; null stands for a signal without arguments.
void StatusNotifierItem::emit(const char* path, const char* interface, const char* signal, GVariant* arguments) {
  // A tray host that went away misses a change it could not show anyway; the host's copy is kept.
  g_dbus_connection_emit_signal(bus_.get(), nullptr, path, interface, signal, arguments, nullptr);
}

// The new image is stored before the signal goes out, because NewIcon carries no data and a host
// answers it by reading IconPixmap. The lock ends before the emit, so sending does not hold up a
// property read.
std::expected<void, std::string> StatusNotifierItem::set_image(const TrayIcon& icon, bool template_icon) {
  {
    std::lock_guard lock(mutex_);
    shown_.icon = icon;
    shown_.template_icon = template_icon;
  }
  emit(STATUS_NOTIFIER_ITEM_PATH, ITEM_INTERFACE, "NewIcon", nullptr);
  return {};
}

// Works like set_image: NewToolTip only tells hosts to read the ToolTip property again.
std::expected<void, std::string> StatusNotifierItem::set_tooltip(const std::optional<std::string>& tooltip) {
  {
    std::lock_guard lock(mutex_);
    shown_.tooltip = tooltip;
  }
  emit(STATUS_NOTIFIER_ITEM_PATH, ITEM_INTERFACE, "NewToolTip", nullptr);
  return {};
}

// The host menu's observer calls this with the number of the changed node. The whole tree is
// copied again, but only that node's properties are sent, all of them because the name list is
// empty.
void StatusNotifierItem::menu_changed(NativeNodeId node) {
  GVariant* properties = nullptr;
  {
    std::lock_guard lock(mutex_);
    shown_.menu = host_menu_->copy_nodes();
    // Built under the lock from the fresh copy, so the signal and later GetLayout replies agree.
    // The value stays floating until the builder below takes it.
    properties = dbusmenu_properties(shown_.menu, node, {});
  }
  GVariantBuilder updated;
  g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
  g_variant_builder_add(&updated, "(i@a{sv})", node, properties);
  // The second array would name removed properties; it is always empty here.
  emit(DBUS_MENU_PATH, MENU_INTERFACE, "ItemsPropertiesUpdated",
       g_variant_new("(a(ia{sv})@a(ias))", &updated, g_variant_new_array(G_VARIANT_TYPE("(ias)"), nullptr, 0)));
}

// The protocol sends one call for a whole click, so a press and a release are reported together to
// give listeners a complete pair. The pointer position in the arguments is not used.
void StatusNotifierItem::item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                     GVariant*, GDBusMethodInvocation* invocation, gpointer) {
  const std::string_view name(method);
  // The protocol has no double click; hosts open the menu themselves (ItemIsMenu), so a context
  // menu request and scrolling have nothing to report.
  if (name == "Activate") {
    report_tray_icon_event(TrayIconClick{0, TrayButtonState::Pressed});
    report_tray_icon_event(TrayIconClick{0, TrayButtonState::Released});
  } else if (name == "SecondaryActivate") {
    report_tray_icon_event(TrayIconClick{2, TrayButtonState::Pressed});
    report_tray_icon_event(TrayIconClick{2, TrayButtonState::Released});
  }
  // Reached for every method, including those that report nothing, so that the caller is not left
  // waiting for a reply.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// The lock is held until the return because `shown` is a reference into the guarded state. The
// strings and pixels are copied into the returned value, so it stays valid after the lock is
// released.
GVariant* StatusNotifierItem::item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                            const gchar* property, GError** error, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  const std::string_view name(property);
  std::lock_guard lock(item->mutex_);
  const Shown& shown = item->shown_;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(item->id_.c_str());
  if (name == "Title") return g_variant_new_string(shown.title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconPixmap") return icon_pixmap_value(shown.icon);
  // An icon without pixels gives an empty pixmap array of the right type.
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return icon_pixmap_value(TrayIcon{});
  if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (name == "ToolTip") return tooltip_value(shown.tooltip);
  if (name == "ItemIsMenu") return g_variant_new_boolean(TRUE);
  if (name == "Menu") return g_variant_new_object_path(DBUS_MENU_PATH);
  // GDBus expects a getter that returns null to have set the error.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

// The result says whether the item exists, not whether anything was activated: a hover on a known
// item, or a click on a disabled one, returns true and reports nothing.
bool StatusNotifierItem::menu_event(std::int32_t id, std::string_view event) {
  std::string activation;
  {
    std::lock_guard lock(mutex_);
    if (!shown_.menu.contains(id)) return false;
    // Only a click on an item a user could choose counts; a host may send a click for a disabled
    // item, which a menu would not have let through.
    if (event == "clicked" && shown_.menu.can_activate(id)) activation = shown_.menu.node(id).activation_id;
  }
  // Reported after the lock is released, so whatever the report leads to may take the mutex again,
  // as set_tooltip or a menu change does. An item with an empty activation id reports nothing.
  if (!activation.empty()) report_menu_item_activated(std::move(activation));
  return true;
}

// Runs on the item's thread. Each branch answers the invocation exactly once and then returns;
// GDBus takes over the invocation with the answer, so it must not be used afterwards.
void StatusNotifierItem::menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  const std::string_view name(method);
  // Answers with an error itself, so callers write `return no_item(id)` and send nothing more.
  auto no_item = [&](std::int32_t id) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d", id);
  };
  if (name == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = -1;
    GVariant* names_value = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names_value);
    // "@as" hands out a new reference, which this releases on every path, including the error
    // return.
    GVariantPtr names_owned(names_value);
    const auto names = string_list(names_value);
    // Held while the reply is built, so the revision and the layout belong to the same state of
    // the menu.
    std::lock_guard lock(item->mutex_);
    if (!item->shown_.menu.contains(parent)) return no_item(parent);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", item->revision_, dbusmenu_layout(item->shown_.menu, parent, depth, names)));
    return;
  }
  if (name == "GetGroupProperties") {
    GVariant* ids_value = nullptr;
    GVariant* names_value = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids_value, &names_value);
    GVariantPtr ids_owned(ids_value);
    GVariantPtr names_owned(names_value);
    const auto names = string_list(names_value);
    std::vector<std::int32_t> ids;
    GVariantIter iter;
    g_variant_iter_init(&iter, ids_value);
    gint32 id = 0;
    while (g_variant_iter_next(&iter, "i", &id)) ids.push_back(id);
    std::lock_guard lock(item->mutex_);
    const NativeMenu& menu = item->shown_.menu;
    // An empty id list asks for every item. Nodes are numbered from 0, so a menu of three nodes
    // gives 0, 1 and 2.
    if (ids.empty()) {
      for (std::size_t i = 0; i < menu.size(); ++i) ids.push_back(static_cast<std::int32_t>(i));
    }
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    for (std::int32_t wanted : ids) {
      // Unknown ids are left out instead of failing the call: asking for 1 and 99 in a menu of
      // three nodes returns one entry.
      if (menu.contains(wanted)) g_variant_builder_add(&found, "(i@a{sv})", wanted, dbusmenu_properties(menu, wanted, names));
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &found));
    return;
  }
  if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    std::lock_guard lock(item->mutex_);
    if (!item->shown_.menu.contains(id)) return no_item(id);
    // Builds a dictionary that holds at most the one property asked for. It is sunk because the
    // lookup does not take over the floating reference.
    GVariantPtr all(g_variant_ref_sink(dbusmenu_properties(item->shown_.menu, id, {property})));
    GVariantPtr value(g_variant_lookup_value(all.get(), property, nullptr));
    // The node exists but its kind lacks the property, such as "toggle-state" on a separator.
    if (!value) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "menu item %d has no property %s", id, property);
      return;
    }
    // "(v)" takes its own reference to the value, so `value` can release its own afterwards.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
    return;
  }
  if (name == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    GVariant* data = nullptr;
    guint32 timestamp = 0;
    g_variant_get(parameters, "(i&svu)", &id, &event, &data, &timestamp);
    // The event data is not used, but "v" hands out a reference that has to be released. `event`
    // is only borrowed from `parameters`.
    GVariantPtr data_owned(data);
    // Called without the lock, because menu_event takes it itself.
    if (!item->menu_event(id, event)) return no_item(id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  if (name == "EventGroup") {
    GVariant* events = nullptr;
    g_variant_get(parameters, "(@a(isvu))", &events);
    GVariantPtr events_owned(events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    GVariantIter iter;
    g_variant_iter_init(&iter, events);
    gint32 id = 0;
    const gchar* event = nullptr;
    GVariant* data = nullptr;
    guint32 timestamp = 0;
    while (g_variant_iter_next(&iter, "(i&svu)", &id, &event, &data, &timestamp)) {
      // g_variant_iter_next gives a new reference on each pass, so it is released inside the loop.
      GVariantPtr data_owned(data);
      // One unknown id does not stop the others: events for 2 and 77, where only 2 exists, handle
      // the first and answer with a list holding 77.
      if (!item->menu_event(id, event)) g_variant_builder_add(&errors, "i", id);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    return;
  }
  if (name == "AboutToShow") {
    // No update is needed before the menu opens, because menu_changed refreshes the served copy
    // whenever the host's menu reports a change.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    return;
  }
  // The group form likewise asks for no updates; both lists are empty whatever ids were sent.
  if (name == "AboutToShowGroup") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    return;
  }
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
}

// These values are constants, so neither the item nor its lock is needed.
GVariant* StatusNotifierItem::menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                            const gchar* property, GError** error, gpointer) {
  const std::string_view name(property);
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  // With a length of 0 the null array is not read, and the result is an empty string list.
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

}  // namespace vesk_app
