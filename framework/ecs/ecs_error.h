#pragma once
// The failures of the world's typed operations, as values.
#include <ostream>
#include <string>
#include <variant>

#include "framework/ecs/entity.h"

namespace vesk_ecs {

// The operation named an entity that is not alive.
struct DeadEntity {
  EntityId entity;
  friend bool operator==(const DeadEntity&, const DeadEntity&) = default;
};

// Scenes add their own failures here as they come.
using EcsError = std::variant<DeadEntity>;

// "DeadEntity(EntityId { index: 3, generation: 1 })"
std::string to_string(const EcsError& error);
std::ostream& operator<<(std::ostream& out, const EcsError& error);

}  // namespace vesk_ecs
