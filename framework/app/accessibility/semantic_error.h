#pragma once
// How a semantic snapshot fails the checks and the id registration that come before anything is
// handed to the accessibility adapter, and how the shared accessibility state reports a lock whose
// holder failed.
#include <cstdint>
#include <string>

namespace vesk_app {

enum class SemanticErrorKind : std::uint8_t {
  EmptyId = 0,
  DuplicateId = 1,
  MissingRoot = 2,
  DanglingReference = 3,
  MissingFocus = 4,
  InvalidBounds = 5,
  RegistryExhausted = 6,
  StatePoisoned = 7,
};

struct SemanticError {
  SemanticErrorKind kind = SemanticErrorKind::EmptyId;
  // The node id the kind names (the root id, the focus id, the referring node).
  std::string id;
  // The id a dangling reference names.
  std::string referenced;
  bool operator==(const SemanticError&) const = default;
};

// "duplicate Vesk semantic ID: {}", "semantic root does not exist: {}", "semantic node {}
// references unknown node {}", "focused semantic node does not exist: {}", "semantic node has
// invalid bounds: {}", and sentences of our own for the empty id, the exhausted registry and the
// poisoned state.
std::string to_string(const SemanticError& error);

inline SemanticError state_poisoned() { return SemanticError{SemanticErrorKind::StatePoisoned, {}, {}}; }

}  // namespace vesk_app
