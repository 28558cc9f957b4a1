#include "framework/ui/component/projection_error.h"

#include <fmt/format.h>

#include "framework/base/overloaded.h"

namespace vesk_ui {

std::string to_string(const ProjectionError& error) {
  return std::visit(vesk::Overloaded{
                        [](const SetupPanicked& panicked) {
                          return fmt::format("SetupPanicked {{ message: \"{}\", component: \"{}\" }}",
                                             panicked.message, panicked.component);
                        },
                        [](const ArenaError& arena) { return to_string(arena); },
                    },
                    error);
}

}  // namespace vesk_ui
