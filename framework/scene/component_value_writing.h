#pragma once
// The value forms the scene component writers share.
#include <cmath>
#include <optional>
#include <span>

#include "framework/json/value.h"

namespace vesk_scene::component_writing {

// The exact widening of a finite f32 (0.1f is 0.10000000149011612); null otherwise, which no
// reader takes back as a number.
inline vesk_json::JsonValue f32_json(float value) {
  if (!std::isfinite(value)) return vesk_json::JsonValue();
  return vesk_json::JsonValue(static_cast<double>(value));
}

inline vesk_json::JsonValue optional_f32_json(const std::optional<float>& value) {
  return value ? f32_json(*value) : vesk_json::JsonValue();
}

inline vesk_json::JsonValue f32_array_json(std::span<const float> values) {
  vesk_json::JsonArray out;
  out.reserve(values.size());
  for (const float v : values) out.push_back(f32_json(v));
  return vesk_json::JsonValue(std::move(out));
}

}  // namespace vesk_scene::component_writing
