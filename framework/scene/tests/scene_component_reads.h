#pragma once
// Reading scene component values through the registry the scene spawns with, in the tests.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>

#include "framework/scene/scene_component_registry.h"
#include "framework/scene/tests/scene_test_documents.h"

namespace scene_test {

inline const vesk_scene::registry::ComponentRegistry& scene_components() {
  static const vesk_scene::registry::ComponentRegistry registry = vesk_scene::registry::build_component_registry();
  return registry;
}

inline std::expected<std::unique_ptr<vesk_scene::registry::PlannedComponent>, vesk_scene::registry::ComponentJsonError>
read_component(std::string_view key, std::string_view text) {
  return scene_components().at(std::string(key)).read(json(text));
}

// The value a successful read planned, or nothing (with the failure reported).
template <class T>
std::optional<T> read_component_value(std::string_view key, std::string_view text) {
  auto read = read_component(key, text);
  if (!read) {
    ADD_FAILURE() << key << " " << text << ": " << read.error().path << ": " << read.error().message;
    return std::nullopt;
  }
  const auto* planned = dynamic_cast<const vesk_scene::registry::PlannedValue<T>*>(read->get());
  if (planned == nullptr) {
    ADD_FAILURE() << key << " planned another type";
    return std::nullopt;
  }
  return planned->value();
}

}  // namespace scene_test
