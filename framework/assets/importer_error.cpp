/*
 * Formats a thrown importer's text, plain for users and quoted for logs.
 */
#include "framework/assets/importer_error.h"

#include <fmt/format.h>

#include "framework/text/quoted_text.h"

namespace vesk_assets {

std::string ImporterPanic::message() const { return fmt::format("importer panicked: {}", message_); }

std::string ImporterPanic::debug() const {
  // Doubled braces print as single ones.
  return fmt::format("ImporterPanic {{ message: {} }}", vesk_text::quoted_text(message_));
}

}  // namespace vesk_assets
