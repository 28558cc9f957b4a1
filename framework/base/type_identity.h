#pragma once
// The one identity of a C++ type that registries, typed cells and context frames compare. The
// first word is the FNV-1a hash of the type's full path text (stable across runs, for anything
// that must be); the second is unique to the instantiation within the process, so two types never
// share an identity even when they were given the same name text. Nothing persists the second word.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/hash.h"

namespace vesk {

// The full path text of a type, as messages and registries name it. Specialised once per type,
// beside the type: `template <> struct vesk::TypeName<Theme> : vesk::NamedAs<"vesk_ui::theme::Theme"> {};`.
template <class T>
struct TypeName;

// A string literal as a template argument, so that a name trait is one line.
template <std::size_t N>
struct NameLiteral {
  constexpr NameLiteral(const char (&literal)[N]) { std::copy_n(literal, N, text); }
  char text[N];
};

template <NameLiteral Name>
struct NamedAs {
  static constexpr std::string_view name{Name.text, sizeof(Name.text) - 1};
};

template <>
struct TypeName<bool> : NamedAs<"bool"> {};
template <>
struct TypeName<float> : NamedAs<"float"> {};
template <>
struct TypeName<double> : NamedAs<"double"> {};
template <>
struct TypeName<std::int32_t> : NamedAs<"std::int32_t"> {};
template <>
struct TypeName<std::int64_t> : NamedAs<"std::int64_t"> {};
template <>
struct TypeName<std::uint32_t> : NamedAs<"std::uint32_t"> {};
// Also the machine word (std::size_t is this type here).
template <>
struct TypeName<std::uint64_t> : NamedAs<"std::uint64_t"> {};
template <>
struct TypeName<std::string> : NamedAs<"std::string"> {};
template <>
struct TypeName<std::vector<std::string>> : NamedAs<"std::vector<std::string>"> {};

struct TypeIdentity {
  std::uint64_t name_hash = 0;
  std::uint64_t instance = 0;
  bool operator==(const TypeIdentity&) const = default;
};

// A new number for each call, process-wide.
std::uint64_t next_type_instance();

template <class T>
TypeIdentity type_identity() {
  static const TypeIdentity identity{fnv1a_64(TypeName<T>::name), next_type_instance()};
  return identity;
}

}  // namespace vesk

template <>
struct std::hash<vesk::TypeIdentity> {
  std::size_t operator()(const vesk::TypeIdentity& id) const noexcept {
    return static_cast<std::size_t>(id.name_hash ^ (id.instance * 0x9e3779b97f4a7c15ULL));
  }
};
