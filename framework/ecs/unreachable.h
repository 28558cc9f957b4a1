#pragma once
// The stop for an inconsistency inside the entity-component system itself: storage that disagrees
// with the tables that describe it. Not a caller's misuse, so its text says so.
#include <string_view>

namespace vesk_ecs {

// "internal error: entered unreachable code: " followed by `what`.
[[noreturn]] void unreachable(std::string_view what);

// A column asked to hold values of a type it was not made for.
[[noreturn]] void column_mismatch(std::string_view type_name);

}  // namespace vesk_ecs
