#pragma once
// A component value read from a scene document and waiting to be spawned: typed inside, handled
// by planning and spawning through one interface, whatever the type.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "framework/base/fatal.h"
#include "framework/ecs/entity.h"
#include "framework/ecs/world.h"
#include "framework/json/value.h"

namespace vesk_scene::registry {

using vesk_ecs::EntityId;

// Maps one entity reference held by a component to another. References pass through three forms:
// a document node id (as index, generation 0), a plan index (the same), a spawned entity. A
// mapper may note a failure of its own, which its owner reads afterwards.
class EntityMapper {
 public:
  virtual EntityId operator()(EntityId reference) = 0;

 protected:
  ~EntityMapper() = default;
};

template <class T>
using RemapHook = void (*)(T& value, EntityMapper& mapper);
template <class T>
using ComponentWriter = std::expected<vesk_json::JsonValue, std::string> (*)(const T& value);

class PlannedComponent {
 public:
  virtual ~PlannedComponent() = default;
  // Lets the value's remap hook rewrite every reference it holds; nothing without a hook.
  virtual void remap_entities(EntityMapper& mapper) = 0;
  // Moves the value into the world as the entity's component, replacing one it has, and runs the
  // type's hooks. The entity must be alive: a dead one stops the program.
  virtual void insert_into(vesk_ecs::World& world, EntityId entity) && = 0;
  // The value's JSON form; a writer that fails stops the program.
  virtual vesk_json::JsonValue to_json() const = 0;
};

// Inserts and releases the component.
inline void insert_planned(std::unique_ptr<PlannedComponent> component, vesk_ecs::World& world, EntityId entity) {
  std::move(*component).insert_into(world, entity);
}

template <class T>
class PlannedValue final : public PlannedComponent {
 public:
  PlannedValue(T value, RemapHook<T> remap, ComponentWriter<T> write)
      : value_(std::move(value)), remap_(remap), write_(write) {}

  const T& value() const { return value_; }

  void remap_entities(EntityMapper& mapper) override {
    if (remap_ != nullptr) remap_(value_, mapper);
  }

  void insert_into(vesk_ecs::World& world, EntityId entity) && override {
    world.flush_reserved();
    world.register_fragment<T>();
    if (!world.entities().is_alive(entity)) {
      // The value's resources go before the stop, which may report rather than end at once.
      { [[maybe_unused]] const T released = std::move(value_); }
      vesk::fatal("planned entities are spawned before their components");
    }
    (void)world.insert(entity, std::move(value_));
  }

  vesk_json::JsonValue to_json() const override {
    auto written = write_(value_);
    if (!written) vesk::fatal("registered components serialize to JSON");
    return std::move(*written);
  }

 private:
  T value_;
  RemapHook<T> remap_;
  ComponentWriter<T> write_;
};

}  // namespace vesk_scene::registry
