#pragma once
// The menus the host hands to a menu library: a tree of items, check items, submenus, standard
// items and separators with the properties a library shows. There is no toolkit menu object on
// Linux, so every library here keeps its menus in this one model, and whatever displays a menu
// (the status item's exported menu) watches it for changes.
//
// Main thread only: built and changed there; a displayer that serves other threads keeps its own
// copy, refreshed from the change observer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/menu_description.h"

namespace vesk_app {

// The sixteen standard items, by the predefined-item byte of the launch description.
enum class StandardItem : std::uint8_t {
  About = 0,
  Hide = 1,
  HideOthers = 2,
  ShowAll = 3,
  Services = 4,
  Quit = 5,
  Undo = 6,
  Redo = 7,
  Cut = 8,
  Copy = 9,
  Paste = 10,
  SelectAll = 11,
  Minimize = 12,
  Zoom = 13,
  ToggleFullScreen = 14,
  CloseWindow = 15,
};
inline constexpr int STANDARD_ITEM_COUNT = 16;

// The activation id of the standard Quit item; the loop answers it with a quit request.
inline constexpr std::string_view QUIT_ACTIVATION_ID = "vesk.quit";

std::optional<StandardItem> standard_item_from_byte(std::uint8_t which);
// The English label the item shows.
std::string_view standard_item_label(StandardItem item);

enum class NativeNodeKind : std::uint8_t { Menu, Item, CheckItem, Submenu, Standard, Separator };

// A node's place in its menu: the menu itself is 0, nodes count from 1 in the order they were
// added, so a node's number never changes.
using NativeNodeId = std::int32_t;
inline constexpr NativeNodeId NATIVE_MENU_ROOT = 0;

struct NativeNode {
  NativeNodeKind kind = NativeNodeKind::Item;
  // In the library's convention: "&" marks a mnemonic, "&&" is a literal "&".
  std::string label{};
  bool enabled = true;
  bool checked = false;  // check items only
  std::optional<MenuKeyEquivalent> key{};
  std::string activation_id{};  // what choosing the node reports; empty: it reports nothing
  std::optional<StandardItem> standard{};
  NativeNodeId parent = NATIVE_MENU_ROOT;
  std::vector<NativeNodeId> children{};  // the menu and submenus
};

class NativeMenu {
 public:
  // An empty menu; its items are enabled exactly as the host says (no automatic enabling).
  NativeMenu();

  // `parent` is the menu or one of its submenus.
  NativeNodeId add_item(NativeNodeId parent, std::string label, bool enabled, std::optional<MenuKeyEquivalent> key,
                        std::string activation_id);
  NativeNodeId add_check_item(NativeNodeId parent, std::string label, bool enabled, bool checked,
                              std::optional<MenuKeyEquivalent> key, std::string activation_id);
  NativeNodeId add_submenu(NativeNodeId parent, std::string label, bool enabled);
  // A labelled item with its English label. Quit reports "vesk.quit"; the others have no
  // counterpart on this desktop and are shown disabled.
  NativeNodeId add_standard_item(NativeNodeId parent, StandardItem item);
  NativeNodeId add_separator(NativeNodeId parent);

  void set_enabled(NativeNodeId node, bool enabled);
  void set_checked(NativeNodeId node, bool checked);
  void set_title(NativeNodeId node, std::string label);

  const NativeNode& node(NativeNodeId id) const;
  // The number of nodes, the menu itself included.
  std::size_t size() const { return nodes_.size(); }
  bool contains(NativeNodeId id) const { return id >= 0 && static_cast<std::size_t>(id) < nodes_.size(); }

  // Whether a user could choose the node now: it reports an activation, and it and every submenu
  // above it are enabled.
  bool can_activate(NativeNodeId id) const;
  // The first node that reports `activation_id`.
  std::optional<NativeNodeId> find_activation(std::string_view activation_id) const;

  // The same nodes without the observer: a displayer's own copy.
  NativeMenu copy_nodes() const;

  // Called after every property change with the changed node; one observer, replaced by the next.
  void set_observer(std::function<void(NativeNodeId)> observer);

 private:
  NativeNodeId add(NativeNodeId parent, NativeNode node);
  NativeNode& mutable_node(NativeNodeId id);
  void changed(NativeNodeId id) const;

  std::vector<NativeNode> nodes_;
  std::function<void(NativeNodeId)> observer_;
};

}  // namespace vesk_app
