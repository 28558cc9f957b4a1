/*
 * Compares payloads through two compile-time tables of function pointers with one slot per
 * property id, so an id known only at run time picks a comparison built for that property's type.
 * One table takes two payloads, the other first reads the id from two entry lists; both end in
 * values_equal.
 */
#include "framework/ui/style/style_equality.h"

#include <array>
#include <type_traits>
#include <utility>

#include "framework/ui/theme/theme.h"

namespace vesk_ui {
namespace {

template <class T>
bool values_equal(const T& a, const T& b) {
  // The == of shared_ptr compares addresses, so two themes built separately would differ even with
  // the same content.
  if constexpr (std::is_same_v<T, ThemeHandle>) {
    return theme::theme_eq(a, b);
  } else {
    return a == b;
  }
}

template <std::size_t I>
bool payload_equal(const StyleProperty::Payload& a, const StyleProperty::Payload& b) {
  constexpr auto id = static_cast<PropertyId>(I);
  return values_equal(StyleProperty::value_in<id>(a), StyleProperty::value_in<id>(b));
}

template <std::size_t I>
bool read_equal(std::span<const EntryRef> a, std::span<const EntryRef> b) {
  constexpr auto id = static_cast<PropertyId>(I);
  return values_equal(Style::read<id>(a), Style::read<id>(b));
}

template <std::size_t... I>
constexpr auto payload_table(std::index_sequence<I...>) {
  using Test = bool (*)(const StyleProperty::Payload&, const StyleProperty::Payload&);
  return std::array<Test, sizeof...(I)>{&payload_equal<I>...};
}

template <std::size_t... I>
constexpr auto read_table(std::index_sequence<I...>) {
  using Test = bool (*)(std::span<const EntryRef>, std::span<const EntryRef>);
  return std::array<Test, sizeof...(I)>{&read_equal<I>...};
}

}  // namespace

bool style_entries_equal(const StyleProperty& a, const StyleProperty& b) {
  static constexpr auto kTable = payload_table(std::make_index_sequence<kPropertyCount>{});
  if (a.id() != b.id() || a.payload().index() != b.payload().index()) return false;
  return kTable[a.payload().index()](a.payload(), b.payload());
}

bool style_property_equal(std::span<const EntryRef> a, std::span<const EntryRef> b, PropertyId id) {
  static constexpr auto kTable = read_table(std::make_index_sequence<kPropertyCount>{});
  // PropertyId is a byte, so 96 to 255 fit the type but have no slot in the table.
  if (id >= kPropertyCount) style_detail::wrong_kind();
  return kTable[id](a, b);
}

}  // namespace vesk_ui
