#include "framework/app/canonical_json.h"

#include <utility>

namespace vesk_app {

vesk_json::JsonValue canonical_json(const vesk_json::JsonValue& value) {
  if (const vesk_json::JsonArray* elements = value.as_array()) {
    vesk_json::JsonArray copy;
    copy.reserve(elements->size());
    for (const vesk_json::JsonValue& element : *elements) copy.push_back(canonical_json(element));
    return vesk_json::JsonValue(std::move(copy));
  }
  if (const vesk_json::JsonObject* members = value.as_object()) {
    // JsonObject is ordered by the keys' bytes, so inserting every member is the sort.
    vesk_json::JsonObject copy;
    for (const auto& [key, member] : *members) copy.emplace_hint(copy.end(), key, canonical_json(member));
    return vesk_json::JsonValue(std::move(copy));
  }
  // Null, booleans, numbers (in their own form) and texts.
  return value;
}

}  // namespace vesk_app
