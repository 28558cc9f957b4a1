#pragma once
// What an utterance is for, and the text the history's mode column keeps for it.
#include <optional>
#include <string>
#include <variant>

namespace murmel {

struct UtteranceMode {
  struct Dictate {
    bool operator==(const Dictate&) const = default;
  };
  struct Translate {
    std::string target;  // language code of the translation, e.g. "de"
    bool operator==(const Translate&) const = default;
  };
  struct Command {
    std::string selected;  // the selected text the command acts on
    bool operator==(const Command&) const = default;
  };
  struct Ask {
    std::optional<std::string> selected;
    bool operator==(const Ask&) const = default;
  };

  using Kind = std::variant<Dictate, Translate, Command, Ask>;
  Kind kind;

  bool operator==(const UtteranceMode&) const = default;
};

// "dictate", "translate:<target>", "command" or "ask".
std::string to_string(const UtteranceMode& mode);

}  // namespace murmel
