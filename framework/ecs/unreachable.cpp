/*
 * Words the internal-error stops and ends in vesk::fatal; a column mismatch goes through the
 * general stop and so carries its prefix.
 */
#include "framework/ecs/unreachable.h"

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk_ecs {

void unreachable(std::string_view what) { vesk::fatal(fmt::format("internal error: entered unreachable code: {}", what)); }

void column_mismatch(std::string_view type_name) {
  unreachable(fmt::format("column does not hold `{}`; archetype signature and storage disagree", type_name));
}

}  // namespace vesk_ecs
