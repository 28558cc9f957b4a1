#pragma once
// The registry of document component keys: for each key, how its JSON value becomes a planned
// component, and how an entity's component becomes one again. Built for one spawn of documents
// and dropped after it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "framework/ecs/world.h"
#include "framework/scene/component_json.h"

namespace vesk_scene::registry {

using ReadComponent =
    std::function<std::expected<std::unique_ptr<PlannedComponent>, ComponentJsonError>(const vesk_json::JsonValue&)>;
// Null when the entity lacks the component.
using CaptureComponent = std::function<std::unique_ptr<PlannedComponent>(const vesk_ecs::World&, EntityId)>;

struct ComponentRegistration {
  ReadComponent read;
  CaptureComponent capture;
};

// Keys compare bytewise; iteration is in key order, which is the order error reports list them in.
using ComponentRegistry = std::map<std::string, ComponentRegistration, std::less<>>;

// The registration of T: reads follow read_component_json with `form`; a capture copies the
// entity's value with the same remap hook.
template <class T>
ComponentRegistration make_registration(ComponentForm<T> form) {
  ComponentRegistration registration;
  registration.read = [form](const vesk_json::JsonValue& input) { return read_component_json<T>(input, form); };
  registration.capture = [remap = form.remap, write = form.write](const vesk_ecs::World& world,
                                                                  EntityId entity) -> std::unique_ptr<PlannedComponent> {
    const T* value = world.get<T>(entity);
    if (value == nullptr) return nullptr;
    return std::make_unique<PlannedValue<T>>(*value, remap, write);
  };
  return registration;
}

// An entity's name, as a document node gives it.
struct Name {
  std::string text;
  friend bool operator==(const Name&, const Name&) = default;
};

}  // namespace vesk_scene::registry

template <>
struct vesk::TypeName<vesk_scene::registry::Name> : vesk::NamedAs<"vesk_scene::registry::Name"> {};
