/*
 * Turns a SemanticError into an English sentence by switching on its kind. The kinds that concern
 * a particular id put error.id in the text, and a dangling reference adds error.referenced; the
 * other kinds return a fixed sentence and ignore both strings.
 */
#include "framework/app/accessibility/semantic_error.h"

#include <fmt/format.h>

namespace vesk_app {

std::string to_string(const SemanticError& error) {
  switch (error.kind) {
    case SemanticErrorKind::EmptyId:
      return "the accessibility tree needs a non-empty Vesk semantic ID on every node";
    case SemanticErrorKind::DuplicateId:
      return fmt::format("duplicate Vesk semantic ID: {}", error.id);
    case SemanticErrorKind::MissingRoot:
      return fmt::format("semantic root does not exist: {}", error.id);
    case SemanticErrorKind::DanglingReference:
      return fmt::format("semantic node {} references unknown node {}", error.id, error.referenced);
    case SemanticErrorKind::MissingFocus:
      return fmt::format("focused semantic node does not exist: {}", error.id);
    case SemanticErrorKind::InvalidBounds:
      return fmt::format("semantic node has invalid bounds: {}", error.id);
    case SemanticErrorKind::RegistryExhausted:
      return "the accessibility node number registry is exhausted";
    case SemanticErrorKind::StatePoisoned:
      return "the shared accessibility host state was poisoned: a holder of its lock failed";
  }
  // Reached only for a kind outside the enumerators, as every case returns; the text is then
  // empty.
  return {};
}

}  // namespace vesk_app
