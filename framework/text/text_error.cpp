/*
 * Turns font ids and text errors into their messages; the one for an unsupported font embeds the
 * id's own form.
 */
#include "framework/text/text_error.h"

#include "framework/base/overloaded.h"

namespace vesk_text {

std::string to_string(FontId id) { return fmt::format("FontId({})", id.value); }

// There is no catch-all lambda, so a new kind without a text fails to compile. Literals are
// wrapped in std::string because std::visit needs one return type from all lambdas.
std::string to_string(const TextError& error) {
  return std::visit(vesk::Overloaded{
                        [](const TextError::Empty&) { return std::string("empty text"); },
                        [](const TextError::UnsupportedFont& e) { return "unsupported font " + to_string(e.font); },
                        [](const TextError::TooLarge&) { return std::string("text too large to rasterize"); },
                        [](const TextError::InvalidOutline&) { return std::string("invalid outline font"); },
                        [](const TextError::MissingGlyph& e) {
                          return fmt::format("missing glyph U+{:04X}", e.code_point);
                        },
                    },
                    error.kind);
}

}  // namespace vesk_text
