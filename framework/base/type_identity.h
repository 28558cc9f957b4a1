#pragma once
// The one identity of a C++ type that registries, typed cells and context frames compare. The
// first word is the FNV-1a hash of the type's full path text (stable across runs, for anything
// that must be); the second is unique to the instantiation within the process, so two types never
// share an identity even when they were given the same name text. Nothing persists the second word.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/hash.h"

namespace vesk {

// The full path text of a type, as messages and registries name it. Specialised once per type,
// beside the type: `static constexpr std::string_view name = "vesk_ui::theme::Theme";`.
template <class T>
struct TypeName;

template <>
struct TypeName<bool> {
  static constexpr std::string_view name = "bool";
};
template <>
struct TypeName<float> {
  static constexpr std::string_view name = "float";
};
template <>
struct TypeName<double> {
  static constexpr std::string_view name = "double";
};
template <>
struct TypeName<std::int32_t> {
  static constexpr std::string_view name = "std::int32_t";
};
template <>
struct TypeName<std::int64_t> {
  static constexpr std::string_view name = "std::int64_t";
};
template <>
struct TypeName<std::uint32_t> {
  static constexpr std::string_view name = "std::uint32_t";
};
// Also the machine word (std::size_t is this type here).
template <>
struct TypeName<std::uint64_t> {
  static constexpr std::string_view name = "std::uint64_t";
};
template <>
struct TypeName<std::string> {
  static constexpr std::string_view name = "std::string";
};
template <>
struct TypeName<std::vector<std::string>> {
  static constexpr std::string_view name = "std::vector<std::string>";
};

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
