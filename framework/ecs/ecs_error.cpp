/*
 * Renders an error by visiting the variant with one lambda per alternative, so a new alternative
 * without its own lambda fails to compile here.
 */
#include "framework/ecs/ecs_error.h"

#include <fmt/format.h>

#include "framework/base/overloaded.h"

namespace vesk_ecs {

std::string to_string(const EcsError& error) {
  return std::visit(vesk::Overloaded{[](const DeadEntity& dead) {
                      return fmt::format("DeadEntity({})", to_string(dead.entity));
                    }},
                    error);
}

std::ostream& operator<<(std::ostream& out, const EcsError& error) { return out << to_string(error); }

}  // namespace vesk_ecs
