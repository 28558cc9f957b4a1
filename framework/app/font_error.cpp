/*
 * Renders a FontError as one sentence by visiting its variant with one lambda per alternative.
 * There is no catch-all, so an alternative added to Kind needs its own lambda here before this
 * compiles.
 */
#include "framework/app/font_error.h"

#include "framework/base/overloaded.h"

namespace vesk_app {

std::string to_string(const FontError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const FontError::ManifestMalformed& e) {
            return fmt::format("the font manifest is malformed: {}", e.message);
          },
          [](const FontError::FaceUnreadable& e) { return fmt::format("font `{}` could not be read", e.path); },
          [](const FontError::FaceUndrawable& e) {
            return fmt::format("font `{}` is not a face vesk can draw: {}", e.path, e.reason);
          },
      },
      error.kind);
}

}  // namespace vesk_app
