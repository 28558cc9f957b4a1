#pragma once
// The values a hosted window's world and its views share: the last shared revision the world has
// taken over, and the key that names a page, a step or a content variant in a reactive value.
#include <cstdint>
#include <string>

#include "framework/base/type_identity.h"

namespace murmel_app::ui {

struct Revision {
  std::uint64_t value = 0;
  bool operator==(const Revision&) const = default;
};

// Two keys are equal when their texts are.
struct Key {
  std::string text;
  bool operator==(const Key&) const = default;
};

}  // namespace murmel_app::ui

template <>
struct vesk::TypeName<murmel_app::ui::Revision> : vesk::NamedAs<"murmel_app::ui::Revision"> {};
template <>
struct vesk::TypeName<murmel_app::ui::Key> : vesk::NamedAs<"murmel_app::ui::Key"> {};
