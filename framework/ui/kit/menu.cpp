/*
 * Builds an open menu as nested elements: a level makes its rows, and the row of an open submenu
 * makes the next level, following the ids in the state's path. Building reads the Signals
 * untracked, so it subscribes to nothing; menu_track_signals does the tracked reads, and a Signal
 * that should cause a rebuild has to be read there too. Row names tie the parts together: the
 * focus list, the initial focus and the rows must all form them as level name, dot, id.
 */
#include "framework/ui/kit/menu.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "framework/ui/input/dismiss_callback.h"
#include "framework/ui/kit/part_helpers.h"

namespace vesk_ui::kit {
namespace {

constexpr std::uint8_t kLevelVariant = 32;
constexpr std::uint8_t kRowVariant = 33;
constexpr std::uint8_t kSeparatorVariant = 34;
constexpr std::uint8_t kHeadingVariant = 35;
constexpr std::uint8_t kShortcutVariant = 36;

// A text element limited to one line.
Element one_line_text(std::string name, std::string text) {
  Element element = Element::text_named(name, std::move(text));
  if (auto* run = std::get_if<ElementKind::Text>(&element.kind.value)) run->max_lines = 1;
  return element;
}

// One check or radio item is enough to reserve the slot for the whole level, so that plain actions
// and submenus beside it keep their texts aligned.
bool reserves_check_slot(const std::vector<MenuItem>& items) {
  return std::ranges::any_of(items, [](const MenuItem& item) {
    return std::holds_alternative<MenuCheck>(item.value) || std::holds_alternative<MenuRadio>(item.value);
  });
}

CheckSlot slot_of(bool reserved, bool checked) {
  if (!reserved) return CheckSlot::None;
  return checked ? CheckSlot::Checked : CheckSlot::Unchecked;
}

// The rows that take focus, in item order: everything but separators, headings and disabled
// actions.
std::vector<MenuRow> focus_list(std::string_view level_name, const std::vector<MenuItem>& items) {
  std::vector<MenuRow> rows;
  for (const MenuItem& item : items) {
    // A disabled action is left out of keyboard focus only; its row is still built.
    if (const auto* action = std::get_if<MenuAction>(&item.value); action != nullptr && action->disabled) continue;
    if (std::optional<std::pair<std::string, std::string>> row = menu_row_key_and_label(level_name, item)) {
      rows.push_back(MenuRow{std::move(row->first), std::move(row->second)});
    }
  }
  return rows;
}

// Holds references only, so it must not outlive the arguments and the recipe it was made from; it
// is used within a single call of menu.
struct MenuBuild {
  const MenuState& state;
  const MenuCallback& on_select;
  const KitRecipe& recipe;

  Element level(std::string name, const std::vector<MenuItem>& items, std::size_t depth,
                const std::optional<Anchor>& anchor) const {
    std::vector<MenuRow> rows = focus_list(name, items);
    // Focus starts on the first focusable row, or on the last one in the root level when
    // focus_last is set. With rows "m.open" and "m.quit" that gives "m.quit". A level without
    // focusable rows has no initial row.
    std::optional<std::string> initial;
    if (!rows.empty()) {
      const bool last = depth == 0 && state.focus_last.get_untracked();
      initial = last ? rows.back().id : rows.front().id;
    }

    Element element = Element::new_named(
        ElementKind{ElementKind::Flex{Axis::Vertical, Justify::Start, AlignItems::Stretch}}, name);
    element = Element::role(std::move(element), role_byte(SemanticRole::Menu));
    element = Element::orientation(std::move(element), Axis::Vertical);
    element.style.focus_mut().scope = FocusScope::Trap;
    element = Element::roving(std::move(element), Axis::Vertical);
    // The rows are moved into the key handler here, so the initial id has to be taken from them
    // beforehand.
    element.handlers_mut().key = menu_key_handler(std::move(rows), state, depth);
    if (depth > 0) {
      // The root level has none: Escape there is the owner's to handle (closing the whole menu).
      const SharedFlagHandler close = menu_level_close_handler(state, depth);
      element = with_dismiss_handler(std::move(element), [close](bool whole) { (*close)(whole); });
    }
    // Nested levels are called with no anchor and get an empty box here; only the root level can
    // carry one.
    element.style.put<52>(anchor ? Boxed<Anchor>(*anchor) : Boxed<Anchor>{});
    // The recipe styles the level before its rows are added, whereas a row is styled after its own
    // children are in place.
    element = recipe.style(kLevelVariant, RecipeState{}, std::move(element));

    const bool reserved = reserves_check_slot(items);
    // One copy of the path serves all rows of the level, so they agree on which submenu is open.
    const MenuPath path = state.path.get_untracked();
    for (std::size_t index = 0; index < items.size(); ++index) {
      Element row = this->row(name, items[index], index, depth, reserved, path);
      // The match is by name after the row has been styled, so it relies on the recipe keeping the
      // name, and on ids being unique within the level.
      if (initial && row.name_text() == *initial) row.style.focus_mut().autofocus = true;
      element = Element::child(std::move(element), std::move(row));
    }
    return element;
  }

  Element row(const std::string& level_name, const MenuItem& item, std::size_t index, std::size_t depth,
              bool reserved, const MenuPath& path) const {
    const auto key = [&](const std::string& id) { return fmt::format("{}.{}", level_name, id); };
    if (const auto* action = std::get_if<MenuAction>(&item.value)) {
      const std::string row_id = key(action->id);
      // An action is never checked, but in a level with a reserved slot it still gets the
      // invisible mark.
      Element row = menu_row(row_id, SemanticRole::MenuItem, action->label, slot_of(reserved, false));
      if (action->disabled) row = Element::disabled(std::move(row), true);
      if (action->shortcut) {
        Element shortcut = Element::prop_69_on(one_line_text(row_id + ".shortcut", *action->shortcut));
        row = Element::child(std::move(row), recipe.style(kShortcutVariant, RecipeState{}, std::move(shortcut)));
      }
      row = Element::on_press(std::move(row), menu_row_press_handler(action->id, on_select, state));
      RecipeState look;
      look.disabled = action->disabled;
      return recipe.style(kRowVariant, look, std::move(row));
    }
    if (const auto* check = std::get_if<MenuCheck>(&item.value)) {
      const bool checked = check->checked.get_untracked();
      Element row = menu_row(key(check->id), SemanticRole::MenuItemCheckbox, check->label, slot_of(true, checked));
      row = Element::checked(std::move(row), checked_state(checked));
      row = Element::on_press(std::move(row),
                              menu_check_row_press_handler(check->id, on_select, check->checked, state));
      RecipeState look;
      look.active = checked;
      return recipe.style(kRowVariant, look, std::move(row));
    }
    if (const auto* radio = std::get_if<MenuRadio>(&item.value)) {
      // The group's Signal holds the value of the chosen item, not its id: with the group at
      // "size", the radio whose value is "size" is selected and the others are not. The id serves
      // for the row's name.
      const bool selected = radio->group.get_untracked() == radio->value;
      Element row = menu_row(key(radio->id), SemanticRole::MenuItemRadio, radio->label, slot_of(true, selected));
      row = Element::checked(std::move(row), checked_state(selected));
      row = Element::on_press(std::move(row), menu_choice_row_press_handler(radio->value, radio->id, on_select,
                                                                            radio->group, state));
      RecipeState look;
      look.active = selected;
      return recipe.style(kRowVariant, look, std::move(row));
    }
    if (const auto* submenu = std::get_if<MenuSubmenu>(&item.value)) {
      const std::string row_id = key(submenu->id);
      // The path holds one submenu id per depth. With the path {"view", "zoom"}, "view" is open at
      // depth 0 and "zoom" at depth 1; at depth 2 the size check comes first and stops the read
      // past the end.
      const bool open = depth < path.size() && path[depth] == submenu->id;
      Element row = menu_row(row_id, SemanticRole::MenuItem, submenu->label, slot_of(reserved, false));
      row = Element::has_popup_menu(std::move(row));
      row.style.put<68>(std::uint8_t{open ? std::uint8_t{1} : std::uint8_t{0}});
      row = Element::child(std::move(row), Element::prop_69_on(Element::icon(row_id + ".chevron", "next")));
      if (open) {
        std::string submenu_name = row_id + ".menu";
        // The row's controls entry must equal the name of the nested level, so the string is
        // copied here before it is moved into the level below.
        row.style.a11y_state_mut().controls = submenu_name;
        // The recursion goes only into submenus on the path, so its depth is bounded by the path's
        // length and closed submenus cost no elements.
        row = Element::child(std::move(row), level(std::move(submenu_name), submenu->children, depth + 1, std::nullopt));
      }
      row = Element::on_press(std::move(row), submenu_row_press_handler(submenu->id, state.path, depth));
      row.handlers_mut().key = submenu_row_key_handler(row_id, submenu->id, state.path, depth);
      RecipeState look;
      look.active = open;
      return recipe.style(kRowVariant, look, std::move(row));
    }
    if (std::holds_alternative<MenuSeparator>(item.value)) {
      // Separators are named by their position among all items, since they have no row key: the
      // third item of "m" becomes "m.sep2".
      Element separator = Element::new_element(ElementKind{ElementKind::Box{}}, fmt::format("{}.sep{}", level_name, index));
      separator = Element::role(std::move(separator), role_byte(SemanticRole::Separator));
      return recipe.style(kSeparatorVariant, RecipeState{}, std::move(separator));
    }
    // Only headings are left at this point. A new kind of item needs its own branch above, or
    // std::get throws std::bad_variant_access.
    const auto& heading = std::get<MenuHeading>(item.value);
    Element text = Element::text_named(fmt::format("{}.label{}", level_name, index), heading.text);
    return recipe.style(kHeadingVariant, RecipeState{}, std::move(text));
  }
};

// Goes into closed submenus as well, so a change of a check in a submenu that is not showing is
// tracked too.
void track_items(const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (const auto* check = std::get_if<MenuCheck>(&item.value)) {
      (void)check->checked.get();
    } else if (const auto* radio = std::get_if<MenuRadio>(&item.value)) {
      radio->group.with([](const std::string&) {});
    } else if (const auto* submenu = std::get_if<MenuSubmenu>(&item.value)) {
      track_items(submenu->children);
    }
  }
}

}  // namespace

Element menu(std::string_view id, std::optional<Anchor> default_anchor, const MenuState& state,
             const std::vector<MenuItem>& items, MenuCallback on_select, const SharedRecipe& recipe) {
  // A closed menu is a default element without a name, rows or handlers.
  if (!state.open.get_untracked()) return Element::default_element();
  std::optional<Anchor> anchor = state.anchor.get_untracked();
  // The anchor in the state wins; the caller's default is used only while the state has none.
  if (!anchor) anchor = std::move(default_anchor);
  // The local pointer keeps the recipe alive while the build holds a plain reference to it, which
  // matters when the recipe was made just for this call.
  const SharedRecipe in_force = recipe_or_context(recipe);
  const MenuBuild build{state, on_select, *in_force};
  return build.level(fmt::format("{}.menu", id), items, 0, anchor);
}

// Lays out the mark, if a slot is reserved, and then the text; callers append a shortcut or
// chevron afterwards. The text has a flex of 1, which pushes those to the far end.
Element menu_row(std::string row_id, SemanticRole role, const std::string& label, CheckSlot slot) {
  Element row = Element::new_element(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Center}},
                                     row_id);
  row = Element::role(std::move(row), role_byte(role));
  row = Element::label(std::move(row), label);
  // An index of -1 keeps the row out of the Tab order; the level's roving focus and key handler
  // move between rows.
  row = Element::tab_index(std::move(row), -1);
  row = Element::gap_token(std::move(row), 1);
  if (slot != CheckSlot::None) {
    Element mark = Element::prop_69_on(Element::icon(row_id + ".check", "check"));
    // An unchecked mark is present but fully transparent, so it takes the same width and the text
    // does not shift when the item is checked.
    mark = Element::opacity(std::move(mark), slot == CheckSlot::Checked ? 1.0f : 0.0f);
    row = Element::child(std::move(row), std::move(mark));
  }
  return Element::child(std::move(row), Element::flex_one(one_line_text(row_id + ".text", label)));
}

void menu_track_signals(const MenuState& state, const std::vector<MenuItem>& items) {
  (void)state.open.get();
  state.anchor.with([](const std::optional<Anchor>&) {});
  state.path.with([](const MenuPath&) {});
  track_items(items);
}

// Gives the focus name and label of an item, or nothing for kinds that cannot take focus. The name
// must stay equal to the one MenuBuild gives the row, or the initial focus finds no match.
std::optional<std::pair<std::string, std::string>> menu_row_key_and_label(std::string_view prefix,
                                                                          const MenuItem& item) {
  return std::visit(
      [prefix](const auto& row) -> std::optional<std::pair<std::string, std::string>> {
        using Row = std::decay_t<decltype(row)>;
        // The test is made at compile time, so only the remaining kinds need id and label members.
        if constexpr (std::is_same_v<Row, MenuSeparator> || std::is_same_v<Row, MenuHeading>) {
          return std::nullopt;
        } else {
          return std::pair{fmt::format("{}.{}", prefix, row.id), row.label};
        }
      },
      item.value);
}

}  // namespace vesk_ui::kit
