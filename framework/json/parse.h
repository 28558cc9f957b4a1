#pragma once
// Reading JSON text into a value tree.
#include <expected>
#include <string_view>

#include "framework/json/error.h"
#include "framework/json/value.h"

namespace vesk_json {

// Parses exactly one JSON document (see json.h for the syntax rules and error texts). A key
// repeated inside one object keeps its last value. Errors carry their position.
std::expected<JsonValue, JsonError> parse_tree(std::string_view text);

}  // namespace vesk_json
