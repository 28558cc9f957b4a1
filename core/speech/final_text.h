#pragma once
// The prompt-echo screen applied to every final transcript: services sometimes answer a silent or
// unclear recording with a piece of the prompt they were given.
#include <span>
#include <string>
#include <string_view>

namespace murmel {

// `text` unchanged when, trimmed, it equals one of `terms` (each trimmed too); the empty text when,
// trimmed, it has more than 11 characters and occurs inside `prompt`; otherwise `text` unchanged.
std::string screen_final_text(std::string_view text, std::span<const std::string> terms, std::string_view prompt);

}  // namespace murmel
