#pragma once
// Why text could not be inserted into the focused field.
#include <string>
#include <variant>

#include <fmt/format.h>

namespace murmel {

struct InsertError {
  struct SecureField {
    bool operator==(const SecureField&) const = default;
  };
  struct NoFocus {
    bool operator==(const NoFocus&) const = default;
  };
  struct NotAccepted {
    bool operator==(const NotAccepted&) const = default;
  };
  struct Other {
    std::string text;
    bool operator==(const Other&) const = default;
  };

  using Kind = std::variant<SecureField, NoFocus, NotAccepted, Other>;
  Kind kind;

  bool operator==(const InsertError&) const = default;

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
};

// "the focused field is a password or secure field", "no text field has focus",
// "the focused app does not accept inserted text", "insertion failed: {text}"
std::string to_string(const InsertError& error);

}  // namespace murmel

template <>
struct fmt::formatter<murmel::InsertError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const murmel::InsertError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(murmel::to_string(e), ctx);
  }
};
