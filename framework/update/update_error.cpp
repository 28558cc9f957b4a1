/*
 * Renders an UpdateError as its shown text by visiting the variant, with one lambda for each kind.
 */
#include "framework/update/update_error.h"

#include "framework/base/overloaded.h"

namespace vesk_update {

std::string to_string(const UpdateError& error) {
  using E = UpdateError;
  // There is no catch-all lambda, so a kind added to UpdateError fails to compile until it gets a
  // text here. Io yields its message alone; the operation label is dropped.
  return std::visit(
      vesk::Overloaded{
          [](const E::Key& e) { return fmt::format("update key: {}", e.message); },
          [](const E::NotSigned& e) {
            return fmt::format("{} is not signed by this app's update key; it was not installed", e.file);
          },
          [](const E::Invalid& e) { return e.message; },
          [](const E::NeedsFull& e) { return fmt::format("{}; the full package is needed", e.message); },
          [](const E::Feed& e) { return fmt::format("update feed: {}", e.message); },
          [](const E::Download& e) { return fmt::format("download failed: {}", e.message); },
          [](const E::Io& e) { return e.message; },
          [](const E::Install& e) { return fmt::format("install: {}", e.message); },
      },
      error.kind);
}

}  // namespace vesk_update
