#pragma once
// The thread's recent small writes to shared style lists, so that elements built alike share one
// list and its entries instead of each holding copies of equal values.
//
// A write to a list that others also hold copies the list anyway; when the write adds a property,
// the copy is small and the value a plain one (a number, a flag, an optional number), the copy is
// recorded under the list it was made from, the property and the value's bits. The next element
// that makes the same write to the same list takes the recorded result instead of making its own.
// Both lists are held by the record, so neither is ever written in place while it is there (a
// list is written in place only when one handle holds it), nor freed and its address reused: an
// address that matches is the same list, with the same entries.
//
// A write that replaces a value, as an update or an animation does, is not recorded: going back
// and forth between two values would otherwise record a new list each time.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "framework/ui/style/style_schema.h"

namespace vesk_ui {

class Style;

namespace style_detail {

// Lists of at most this many entries are shared through the records: what fits in the list itself.
inline constexpr std::size_t kSharedWriteEntries = 2;

// The kinds whose values are recorded: numbers, flags and optional numbers, which hold nothing
// but their bits. A record holds only lists of such entries, so it keeps no handler, theme or
// other shared part alive past the elements that had it.
template <class T>
inline constexpr bool kPlainWrite = std::is_same_v<T, float> || std::is_same_v<T, OptionalFloat> ||
                                    ((std::is_integral_v<T> || std::is_enum_v<T>) && sizeof(T) <= 4);

// The bits a plain value is recorded under, one value for each distinct bit pattern (-0.0 apart
// from 0.0, every NaN its own): absent for the kinds that are not recorded.
template <class T>
std::optional<std::uint64_t> shared_write_bits(const T& value) {
  if constexpr (!kPlainWrite<T>) {
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<std::uint32_t>(value);
  } else if constexpr (std::is_same_v<T, OptionalFloat>) {
    return value ? (std::uint64_t{1} << 32) | std::bit_cast<std::uint32_t>(*value) : 0;
  } else if constexpr (std::is_enum_v<T>) {
    return shared_write_bits(static_cast<std::underlying_type_t<T>>(value));
  } else {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
  }
}

// Whether property `id` holds a plain value (`kPlainWrite`).
bool plain_property(PropertyId id);

// The style that writing property `id` as the value of `bits` into the list of `from` gave last on
// this thread, if still recorded.
const Style* recorded_write(const Style& from, PropertyId id, std::uint64_t bits);
// Records `to` as what that write gives. Does nothing once the thread's records are torn down.
void record_write(const Style& from, PropertyId id, std::uint64_t bits, const Style& to);

}  // namespace style_detail
}  // namespace vesk_ui
