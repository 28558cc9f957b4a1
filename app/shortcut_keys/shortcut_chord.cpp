/*
 * Converts a settings shortcut to the listener's chord by writing it as text and parsing that
 * text. Refusals carry the shortcut's long labels in the user's own key order, and `to_string`
 * turns them into messages.
 */
#include "app/shortcut_keys/shortcut_chord.h"

#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/shortcut_keys/key_texts.h"

namespace murmel_app {

std::string to_string(const ChordRefusal& refusal) {
  // One overload per alternative, so `std::visit` stops compiling when a new refusal kind has
  // none.
  struct Writer {
    std::string operator()(const ChordRefusal::Empty&) const { return "the shortcut has no keys"; }
    std::string operator()(const ChordRefusal::TooManyOrdinaryKeys& r) const {
      return fmt::format("{}: more than one ordinary key", r.display_text);
    }
    std::string operator()(const ChordRefusal::Unparsable& r) const {
      return fmt::format("{}: {}", r.display_text, r.error);
    }
  };
  return std::visit(Writer{}, refusal.kind);
}

std::expected<vesk_input::Shortcut, ChordRefusal> shortcut_to_chord(const murmel::Shortcut& shortcut) {
  if (shortcut.keys.empty()) return std::unexpected(ChordRefusal{ChordRefusal::Empty{}});
  std::vector<std::string> names;
  std::vector<std::string> ordinary;
  for (const auto& key : shortcut.keys) {
    (is_modifier_key(key) ? names : ordinary).push_back(key_chord_name(key));
  }
  // Zero ordinary keys is allowed, so a shortcut of modifiers alone goes on to the parser.
  if (ordinary.size() > 1) {
    return std::unexpected(ChordRefusal{ChordRefusal::TooManyOrdinaryKeys{shortcut_display_text(shortcut.keys)}});
  }
  // Modifiers keep their relative order and the ordinary key goes last: K, Left Ctrl, Left Shift
  // becomes "LeftCtrl+LeftShift+K".
  names.insert(names.end(), ordinary.begin(), ordinary.end());
  auto chord = vesk_input::parse_shortcut(fmt::format("{}", fmt::join(names, "+")));
  if (!chord) {
    return std::unexpected(
        ChordRefusal{ChordRefusal::Unparsable{shortcut_display_text(shortcut.keys), chord.error().message}});
  }
  return std::move(*chord);
}

}  // namespace murmel_app
