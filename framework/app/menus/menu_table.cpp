/*
 * Builds a native menu from a tree of item descriptions and keeps beside it a table that links
 * item ids to actions and native nodes. MenuBuilder walks the tree depth first and records each
 * action or check item in both parts of the table under one id. Afterwards action_of leads from an
 * id to its action, while update_menu_items goes from an action to the nodes of all entries that
 * carry it.
 */
#include "framework/app/menus/menu_table.h"

#include <fmt/format.h>

#include "framework/base/overloaded.h"

namespace vesk_app {
namespace {

// Serves a single build: the counter and the half-built menu are members so that they carry
// through the recursion, and take() moves the result out.
class MenuBuilder {
 public:
  explicit MenuBuilder(std::string_view prefix) : prefix_(prefix) {}

  std::expected<void, std::string> add(NativeNodeId parent, const std::vector<MenuItemSpec>& nodes) {
    for (const auto& node : nodes) {
      auto added = std::visit(
          vesk::Overloaded{
              [&](const ActionItem& item) { return add_action(parent, item, nullptr); },
              [&](const CheckItem& item) { return add_action(parent, item.item, &item.checked); },
              [&](const Submenu& submenu) {
                // The submenu is added before its children because its node id is their parent.
                const auto id = built_.menu->add_submenu(parent, library_label(submenu.label), submenu.enabled);
                return add(id, submenu.items);
              },
              [&](const PredefinedItem& predefined) -> std::expected<void, std::string> {
                // The byte comes straight from the description, so this is where its range is
                // enforced.
                const auto standard = standard_item_from_byte(predefined.which);
                if (!standard) {
                  return std::unexpected(fmt::format("predefined menu item {} is not a standard item (0 to 15)",
                                                     predefined.which));
                }
                built_.menu->add_standard_item(parent, *standard);
                return {};
              },
              [&](const Separator&) -> std::expected<void, std::string> {
                built_.menu->add_separator(parent);
                return {};
              },
          },
          node.kind);
      // Passes an error up through each level of submenus; the partly built menu is then discarded
      // with the builder.
      if (!added) return added;
    }
    return {};
  }

  BuiltMenu take() { return std::move(built_); }

 private:
  // `checked` is set for a check item.
  std::expected<void, std::string> add_action(NativeNodeId parent, const ActionItem& item, const bool* checked) {
    std::optional<MenuKeyEquivalent> key;
    if (item.shortcut) {
      auto converted = menu_shortcut_key(item.label, *item.shortcut);
      if (auto* error = std::get_if<MenuSpecError>(&converted)) return std::unexpected(menu_spec_error_text(*error));
      key = std::get<MenuKeyEquivalent>(std::move(converted));
    }
    // Only action and check items reach this counter: an item, a separator, a submenu holding one
    // item and a last item give the numbers 0, 1 and 2.
    std::string id = fmt::format("{}.{}", prefix_, next_++);
    const auto node =
        checked == nullptr
            ? built_.menu->add_item(parent, library_label(item.label), item.enabled, std::move(key), id)
            : built_.menu->add_check_item(parent, library_label(item.label), item.enabled, *checked, std::move(key), id);
    built_.table.native_items.emplace(
        id, NativeItem{checked == nullptr ? NativeItemKind::Item : NativeItemKind::CheckItem, node});
    // The id is moved only here, after the native menu and the map have used it.
    built_.table.entries.push_back(MenuTableEntry{std::move(id), item.action});
    return {};
  }

  // A view, so the prefix text must outlive the builder.
  std::string_view prefix_;
  std::uint64_t next_ = 0;
  BuiltMenu built_{std::make_shared<NativeMenu>(), {}};
};

const MenuAction& command_action(const MenuItemCommand& command) {
  // The explicit reference return type matters: a plain auto would copy the action, and the
  // function would return a reference to a dead temporary. The result stays valid as long as the
  // command does.
  return std::visit([](const auto& c) -> const MenuAction& { return c.item; }, command);
}

}  // namespace

// Null means that no entry has this id, as for the standard item vesk.quit, or that the entry
// carries no action.
MenuAction MenuTable::action_of(std::string_view id) const {
  for (const auto& entry : entries) {
    if (entry.id == id) return entry.action;
  }
  return nullptr;
}

// "Cut & Paste" becomes "Cut && Paste". The doubling is not idempotent, so a label must pass
// through here just once.
std::string library_label(std::string_view label) {
  std::string doubled;
  doubled.reserve(label.size());
  for (char c : label) {
    doubled.push_back(c);
    if (c == '&') doubled.push_back('&');
  }
  return doubled;
}

std::expected<BuiltMenu, std::string> build_native_menu(std::string_view prefix,
                                                        const std::vector<MenuItemSpec>& nodes) {
  MenuBuilder builder(prefix);
  auto added = builder.add(NATIVE_MENU_ROOT, nodes);
  if (!added) return std::unexpected(std::move(added).error());
  return builder.take();
}

void update_menu_items(const BuiltMenu& built, const MenuItemCommand& command) {
  const MenuAction& action = command_action(command);
  // Without this, a command with no action would match every entry that has none.
  if (!action) return;
  for (const auto& entry : built.table.entries) {
    // Compares pointers, not values: two make_menu_action calls with equal text give different
    // actions. The loop runs on after a match because several entries may share one action.
    if (entry.action != action) continue;
    const auto found = built.table.native_items.find(entry.id);
    if (found == built.table.native_items.end()) continue;
    const NativeItem& item = found->second;
    std::visit(vesk::Overloaded{
                   [&](const SetMenuItemEnabled& c) { built.menu->set_enabled(item.node, c.enabled); },
                   [&](const SetMenuItemChecked& c) {
                     if (item.kind == NativeItemKind::CheckItem) built.menu->set_checked(item.node, c.checked);
                   },
                   [&](const SetMenuItemText& c) { built.menu->set_title(item.node, library_label(c.text)); },
               },
               command);
  }
}

}  // namespace vesk_app
