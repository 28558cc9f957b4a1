#pragma once
// The text a caught exception carries, read the same way by every boundary that contains
// failures (a polled work item, a mount step, a cleanup) and by the panic hook: a thrown
// std::string, a thrown string literal, or anything derived from std::exception (its what()).
// Any other thrown value (a number, a record) carries no text.
#include <exception>
#include <optional>
#include <string>

namespace vesk {

// The payload's text, or none when it is not text (or there is no payload).
std::optional<std::string> exception_text(const std::exception_ptr& payload);

}  // namespace vesk
