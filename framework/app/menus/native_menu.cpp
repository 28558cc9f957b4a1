/*
 * Keeps a menu as one flat vector of nodes whose index is the node's id, with the tree expressed
 * through parent and children ids. The constructor puts the root at index 0, and the add functions
 * all go through one method that appends a node and links it to its parent. Property setters write
 * first and then notify the observer; adding a node notifies nobody. An id outside the vector is
 * fatal in the accessors.
 */
#include "framework/app/menus/native_menu.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk_app {
namespace {

// Indexed by the StandardItem value, so the order must follow the enum: Undo is 6 and the seventh
// entry. A dropped entry would still compile and leave the last label empty.
constexpr std::array<std::string_view, STANDARD_ITEM_COUNT> STANDARD_LABELS = {
    "About", "Hide",  "Hide Others", "Show All",   "Services", "Quit", "Undo",               "Redo",
    "Cut",   "Copy",  "Paste",       "Select All", "Minimize", "Zoom", "Toggle Full Screen", "Close Window",
};

bool has_children(NativeNodeKind kind) { return kind == NativeNodeKind::Menu || kind == NativeNodeKind::Submenu; }

}  // namespace

std::optional<StandardItem> standard_item_from_byte(std::uint8_t which) {
  // Bytes 0 to 15 map straight to the enum; 16 and above give nullopt, which keeps the unchecked
  // label lookup inside its table.
  if (which >= STANDARD_ITEM_COUNT) return std::nullopt;
  return static_cast<StandardItem>(which);
}

std::string_view standard_item_label(StandardItem item) { return STANDARD_LABELS[static_cast<std::size_t>(item)]; }

NativeMenu::NativeMenu() { nodes_.push_back(NativeNode{.kind = NativeNodeKind::Menu}); }

NativeNodeId NativeMenu::add(NativeNodeId parent, NativeNode node) {
  if (!contains(parent) || !has_children(nodes_[static_cast<std::size_t>(parent)].kind)) {
    vesk::fatal(fmt::format("NativeMenu: node {} is not a menu or submenu of this menu", parent));
  }
  const auto id = static_cast<NativeNodeId>(nodes_.size());
  node.parent = parent;
  nodes_.push_back(std::move(node));
  // Looked up by index again, because push_back may move the whole vector; a reference from node()
  // may not survive an add either.
  nodes_[static_cast<std::size_t>(parent)].children.push_back(id);
  return id;
}

NativeNodeId NativeMenu::add_item(NativeNodeId parent, std::string label, bool enabled,
                                  std::optional<MenuKeyEquivalent> key, std::string activation_id) {
  return add(parent, NativeNode{.kind = NativeNodeKind::Item,
                                .label = std::move(label),
                                .enabled = enabled,
                                .key = std::move(key),
                                .activation_id = std::move(activation_id)});
}

NativeNodeId NativeMenu::add_check_item(NativeNodeId parent, std::string label, bool enabled, bool checked,
                                        std::optional<MenuKeyEquivalent> key, std::string activation_id) {
  return add(parent, NativeNode{.kind = NativeNodeKind::CheckItem,
                                .label = std::move(label),
                                .enabled = enabled,
                                .checked = checked,
                                .key = std::move(key),
                                .activation_id = std::move(activation_id)});
}

NativeNodeId NativeMenu::add_submenu(NativeNodeId parent, std::string label, bool enabled) {
  return add(parent, NativeNode{.kind = NativeNodeKind::Submenu, .label = std::move(label), .enabled = enabled});
}

NativeNodeId NativeMenu::add_standard_item(NativeNodeId parent, StandardItem item) {
  const bool quit = item == StandardItem::Quit;
  return add(parent, NativeNode{.kind = NativeNodeKind::Standard,
                                .label = std::string(standard_item_label(item)),
                                .enabled = quit,
                                .activation_id = quit ? std::string(QUIT_ACTIVATION_ID) : std::string(),
                                .standard = item});
}

NativeNodeId NativeMenu::add_separator(NativeNodeId parent) {
  return add(parent, NativeNode{.kind = NativeNodeKind::Separator});
}

NativeNode& NativeMenu::mutable_node(NativeNodeId id) {
  if (!contains(id)) vesk::fatal(fmt::format("NativeMenu: no node {} in this menu", id));
  return nodes_[static_cast<std::size_t>(id)];
}

const NativeNode& NativeMenu::node(NativeNodeId id) const {
  if (!contains(id)) vesk::fatal(fmt::format("NativeMenu: no node {} in this menu", id));
  return nodes_[static_cast<std::size_t>(id)];
}

void NativeMenu::changed(NativeNodeId id) const {
  if (observer_) observer_(id);
}

// The value is stored before the observer runs, so reading the node from the callback gives the
// new state. Setting the same value again still notifies.
void NativeMenu::set_enabled(NativeNodeId id, bool enabled) {
  mutable_node(id).enabled = enabled;
  changed(id);
}

void NativeMenu::set_checked(NativeNodeId id, bool checked) {
  mutable_node(id).checked = checked;
  changed(id);
}

void NativeMenu::set_title(NativeNodeId id, std::string label) {
  mutable_node(id).label = std::move(label);
  changed(id);
}

bool NativeMenu::can_activate(NativeNodeId id) const {
  if (!contains(id) || id == NATIVE_MENU_ROOT || node(id).activation_id.empty()) return false;
  // Climbs towards the root: for an item in a submenu the item and the submenu are tested, the
  // root's own flag is not. The climb ends because add() accepts just an existing parent, so a
  // parent's id is lower than its child's.
  for (NativeNodeId at = id; at != NATIVE_MENU_ROOT; at = node(at).parent) {
    if (!node(at).enabled) return false;
  }
  return true;
}

std::optional<NativeNodeId> NativeMenu::find_activation(std::string_view activation_id) const {
  // Separators, submenus and standard items other than Quit carry an empty id, so an empty search
  // would otherwise match one of them.
  if (activation_id.empty()) return std::nullopt;
  for (std::size_t i = 1; i < nodes_.size(); ++i) {
    if (nodes_[i].activation_id == activation_id) return static_cast<NativeNodeId>(i);
  }
  return std::nullopt;
}

NativeMenu NativeMenu::copy_nodes() const {
  NativeMenu copy;
  // Ids are positions, so an id the observer receives names the same node in the copy. Later
  // property changes on either side do not reach the other.
  copy.nodes_ = nodes_;
  return copy;
}

void NativeMenu::set_observer(std::function<void(NativeNodeId)> observer) { observer_ = std::move(observer); }

}  // namespace vesk_app
