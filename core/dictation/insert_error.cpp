/*
 * Gives each kind of insertion failure its sentence through a visitor, which must cover every kind
 * to compile. Three sentences are fixed; the remaining kind appends the text it carries, even when
 * that is empty.
 */
#include "core/dictation/insert_error.h"

namespace murmel {

std::string to_string(const InsertError& error) {
  struct Text {
    std::string operator()(const InsertError::SecureField&) const {
      return "the focused field is a password or secure field";
    }
    std::string operator()(const InsertError::NoFocus&) const { return "no text field has focus"; }
    std::string operator()(const InsertError::NotAccepted&) const {
      return "the focused app does not accept inserted text";
    }
    std::string operator()(const InsertError::Other& e) const { return "insertion failed: " + e.text; }
  };
  return std::visit(Text{}, error.kind);
}

}  // namespace murmel
