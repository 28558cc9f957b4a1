/*
 * Converts described shortcuts into the characters a native menu matches, and checks trees of menu
 * items. Validation runs depth first, with validate_menu_items and validate_submenu calling each
 * other, and tests shortcuts through the same menu_shortcut_key that the menu builder calls. The
 * first error found ends the walk and is returned as a value, while nullopt means the whole tree
 * passed. menu_spec_error_text turns such an error into a message.
 */
#include "framework/app/menu_description.h"

#include "framework/app/blank_text.h"
#include "framework/base/overloaded.h"

namespace vesk_app {
namespace {

using vesk_input::NamedKey;

std::optional<std::u32string> key_equivalent(NamedKey key) {
  const auto code = static_cast<int>(key);
  // The offset from A is added to a lower-case 'a', so C gives U'c'. This relies on the letters
  // being consecutive in NamedKey, as the digit and function-key ranges below do on theirs. Shift
  // does not alter the character; it travels in the modifiers.
  if (key >= NamedKey::A && key <= NamedKey::Z) {
    return std::u32string(1, static_cast<char32_t>(U'a' + (code - static_cast<int>(NamedKey::A))));
  }
  if (key >= NamedKey::Digit0 && key <= NamedKey::Digit9) {
    return std::u32string(1, static_cast<char32_t>(U'0' + (code - static_cast<int>(NamedKey::Digit0))));
  }
  // F5 is four past F1 and gives 0xF708; F24 gives 0xF71B.
  if (key >= NamedKey::F1 && key <= NamedKey::F24) {
    // The platform's function-key code points start at U+F704 for F1.
    return std::u32string(1, static_cast<char32_t>(0xF704 + (code - static_cast<int>(NamedKey::F1))));
  }
  // These values follow no common offset (Home is 0xF729, End 0xF72B), so each key is listed. A
  // key missing here has no equivalent and is refused by menu_shortcut_key.
  switch (key) {
    case NamedKey::Up: return std::u32string(1, char32_t{0xF700});
    case NamedKey::Down: return std::u32string(1, char32_t{0xF701});
    case NamedKey::Left: return std::u32string(1, char32_t{0xF702});
    case NamedKey::Right: return std::u32string(1, char32_t{0xF703});
    case NamedKey::Delete: return std::u32string(1, char32_t{0xF728});
    case NamedKey::Home: return std::u32string(1, char32_t{0xF729});
    case NamedKey::End: return std::u32string(1, char32_t{0xF72B});
    case NamedKey::PageUp: return std::u32string(1, char32_t{0xF72C});
    case NamedKey::PageDown: return std::u32string(1, char32_t{0xF72D});
    case NamedKey::Enter: return U"\r";
    case NamedKey::Tab: return U"\t";
    case NamedKey::Space: return U" ";
    case NamedKey::Escape: return U"\x1b";
    case NamedKey::Backspace: return U"\x08";
    case NamedKey::Minus: return U"-";
    case NamedKey::Equal: return U"=";
    case NamedKey::BracketLeft: return U"[";
    case NamedKey::BracketRight: return U"]";
    case NamedKey::Backslash: return U"\\";
    case NamedKey::Semicolon: return U";";
    case NamedKey::Quote: return U"'";
    case NamedKey::Backquote: return U"`";
    case NamedKey::Comma: return U",";
    case NamedKey::Period: return U".";
    case NamedKey::Slash: return U"/";
    default: return std::nullopt;
  }
}

// The label is tested first, so an item with a blank label and a bad shortcut reports the label. A
// successful conversion is thrown away, as only its failure matters here.
std::optional<MenuSpecError> check_action_item(const ActionItem& item) {
  if (is_blank(item.label)) return MenuSpecError{MenuMissingLabel{}};
  if (item.shortcut) {
    auto converted = menu_shortcut_key(item.label, *item.shortcut);
    if (auto* error = std::get_if<MenuSpecError>(&converted)) return std::move(*error);
  }
  return std::nullopt;
}

}  // namespace

// There is one lambda for each alternative, so a new error kind does not compile until it has a
// text here. std::visit needs one return type, which is why the last lambda wraps its literal in
// std::string.
std::string menu_spec_error_text(const MenuSpecError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const MenuShortcutNoKey& e) {
            return fmt::format("menu item `{}`: a menu shortcut needs a key, not only modifiers",
                               e.label);
          },
          [](const MenuShortcutFn& e) {
            return fmt::format("menu item `{}`: menu shortcuts cannot use Fn", e.label);
          },
          [](const MenuShortcutBadKey& e) {
            return fmt::format("menu item `{}`: `{}` cannot be a menu shortcut key", e.label, e.key);
          },
          [](const MenuMissingLabel&) { return std::string("menu items and menus need a label"); },
      },
      error.kind);
}

// The refusals have a fixed order: Fn held with a key that has no equivalent is reported as Fn,
// not as a bad key.
std::variant<MenuKeyEquivalent, MenuSpecError> menu_shortcut_key(std::string_view label,
                                                                 const vesk_input::Shortcut& shortcut) {
  const auto* chord = std::get_if<vesk_input::Chord>(&shortcut.kind);
  // The null test comes first because a shortcut that is not a chord has no key to ask.
  if (chord == nullptr || chord->key.is_modifier()) {
    return MenuSpecError{MenuShortcutNoKey{std::string(label)}};
  }
  if (chord->modifiers.contains(vesk_input::Modifiers::FN)) {
    return MenuSpecError{MenuShortcutFn{std::string(label)}};
  }
  // A key that is not named and a named key without an equivalent both fall through to the bad-key
  // error.
  if (const auto* named = chord->key.named()) {
    if (auto key = key_equivalent(*named)) return MenuKeyEquivalent{std::move(*key), chord->modifiers};
  }
  return MenuSpecError{MenuShortcutBadKey{std::string(label), vesk_input::fmt_input_key(chord->key)}};
}

std::optional<MenuSpecError> validate_menu_items(const std::vector<MenuItemSpec>& items) {
  for (const auto& item : items) {
    // Disabled items are checked like enabled ones. A predefined item's byte passes unchecked
    // here; build_native_menu refuses an unknown one.
    auto error = std::visit(
        vesk::Overloaded{
            [](const ActionItem& a) { return check_action_item(a); },
            [](const CheckItem& c) { return check_action_item(c.item); },
            [](const Submenu& s) { return validate_submenu(s.label, s.items); },
            [](const PredefinedItem&) { return std::optional<MenuSpecError>(); },
            [](const Separator&) { return std::optional<MenuSpecError>(); },
        },
        item.kind);
    if (error) return error;
  }
  return std::nullopt;
}

std::optional<MenuSpecError> validate_submenu(std::string_view title,
                                              const std::vector<MenuItemSpec>& items) {
  // Only the title is required: a submenu with no items passes, since an empty list has nothing to
  // fail.
  if (is_blank(title)) return MenuSpecError{MenuMissingLabel{}};
  return validate_menu_items(items);
}

}  // namespace vesk_app
