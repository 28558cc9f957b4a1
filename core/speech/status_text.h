#pragma once
// HTTP status codes as the error texts write them.
#include <cstdint>
#include <string>
#include <string_view>

namespace murmel {

// The reason phrase of the IANA HTTP status code registry ("Forbidden" for 403), or
// "<unknown status code>" for a code the registry gives none.
std::string_view reason_phrase(std::uint16_t status);

// The code, one space and its reason phrase: "403 Forbidden", "599 <unknown status code>".
std::string status_text(std::uint16_t status);

}  // namespace murmel
