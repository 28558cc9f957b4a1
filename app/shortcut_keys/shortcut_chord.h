#pragma once
// A settings shortcut as the chord the system-wide listener registers, or why it cannot be one.
#include <expected>
#include <string>
#include <variant>

#include "core/settings/settings.h"
#include "framework/input/shortcut.h"

namespace murmel_app {

struct ChordRefusal {
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  struct TooManyOrdinaryKeys {
    std::string display_text;
    bool operator==(const TooManyOrdinaryKeys&) const = default;
  };
  struct Unparsable {
    std::string display_text;
    std::string error;  // the chord parser's text
    bool operator==(const Unparsable&) const = default;
  };
  using Kind = std::variant<Empty, TooManyOrdinaryKeys, Unparsable>;
  Kind kind;
  bool operator==(const ChordRefusal&) const = default;
};

// "the shortcut has no keys", "<display text>: more than one ordinary key",
// "<display text>: <parser error>".
std::string to_string(const ChordRefusal& refusal);

// The chord names of the modifier keys, then of the one ordinary key, joined with "+" and parsed.
// The shortcut's trigger is not part of the chord.
std::expected<vesk_input::Shortcut, ChordRefusal> shortcut_to_chord(const murmel::Shortcut& shortcut);

}  // namespace murmel_app
