/*
 * Recovers the text by rethrowing the exception and matching its type.
 */
#include "framework/base/exception_text.h"

namespace vesk {

std::optional<std::string> exception_text(const std::exception_ptr& payload) {
  // Rethrowing a null exception_ptr is undefined, so this must come first.
  if (!payload) return std::nullopt;
  try {
    std::rethrow_exception(payload);
  } catch (const std::string& text) {
    return text;
  } catch (const char* text) {
    // A std::string must not be built from a null pointer.
    if (text == nullptr) return std::nullopt;
    return std::string(text);
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace vesk
