#pragma once
// A 64-bit hash of style values taken from the values themselves, field by field, so that values
// whose canonical text forms are equal hash alike without any text being written: floats by their
// bits (every NaN as one), strings by their bytes, records through their field lists, optionals,
// lists and variants with their shape. A value of a type with no structure to walk falls back to
// hashing its text form.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "framework/ui/style/boxed.h"
#include "framework/ui/style/color_value.h"
#include "framework/ui/style/records.h"
#include "framework/ui/style/vector_path.h"
#include "framework/ui/style/text_form.h"

namespace vesk_ui {

class ValueHasher {
 public:
  explicit ValueHasher(std::uint64_t seed = 0x243F6A8885A308D3ULL) : state_(seed) {}

  void word(std::uint64_t value) {
    state_ = (state_ ^ value) * 0x9E3779B97F4A7C15ULL;
    state_ ^= state_ >> 29;
  }
  void text(std::string_view bytes) {
    word(bytes.size());
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, bytes.data() + i, 8);
      word(chunk);
    }
    if (i < bytes.size()) {
      const std::size_t left = bytes.size() - i;
      std::uint64_t chunk = 0;
      if (bytes.size() >= 8) {
        // The last eight bytes, shifted to drop the ones already taken: the word copying just the
        // bytes left into a cleared one gives, without a copy whose length is known only at run time.
        std::memcpy(&chunk, bytes.data() + bytes.size() - 8, 8);
        if constexpr (std::endian::native == std::endian::little) {
          chunk >>= 8 * (8 - left);
        } else {
          chunk <<= 8 * (8 - left);
        }
      } else {
        std::memcpy(&chunk, bytes.data() + i, left);
      }
      word(chunk);
    }
  }
  std::uint64_t finish() const {
    std::uint64_t h = state_;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return h;
  }

 private:
  std::uint64_t state_;
};

template <class T>
void hash_value(ValueHasher& hasher, const T& value);

namespace value_hasher_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsBoxed : std::false_type {};
template <class T>
struct IsBoxed<Boxed<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};
template <class T>
struct IsSharedPointer : std::false_type {};
template <class T>
struct IsSharedPointer<std::shared_ptr<T>> : std::true_type {};

template <class F>
std::uint64_t float_bits(F value) {
  if (std::isnan(value)) return 0x7FF8000000000000ULL;
  if constexpr (sizeof(F) == 4) {
    return std::bit_cast<std::uint32_t>(value);
  } else {
    return std::bit_cast<std::uint64_t>(value);
  }
}

struct FieldHasher {
  ValueHasher& hasher;
  template <class V>
  void operator()(std::string_view, const V& value) const {
    hash_value(hasher, value);
  }
};

template <class T>
concept UnitRecord = DescribedRecord<T> && (T::kShape == RecordShape::Unit);

template <class T>
concept Walkable = requires(const T& t, FieldHasher& f) { t.fields(f); };

}  // namespace value_hasher_detail

template <class T>
void hash_value(ValueHasher& hasher, const T& value) {
  using namespace value_hasher_detail;
  if constexpr (std::is_same_v<T, bool>) {
    hasher.word(value ? 1 : 0);
  } else if constexpr (std::is_floating_point_v<T>) {
    hasher.word(float_bits(value));
  } else if constexpr (std::is_integral_v<T>) {
    hasher.word(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_enum_v<T>) {
    hasher.word(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    hasher.text(value);
  } else if constexpr (std::is_same_v<T, std::monostate>) {
    hasher.word(0);
  } else if constexpr (std::is_same_v<T, RoleId>) {
    hasher.text(value.text());
  } else if constexpr (std::is_same_v<T, ColorValue>) {
    hash_value(hasher, value.value);
  } else if constexpr (std::is_same_v<T, Srgba>) {
    for (const float channel : {value.r, value.g, value.b, value.a}) hasher.word(float_bits(channel));
  } else if constexpr (IsOptional<T>::value || IsBoxed<T>::value) {
    hasher.word(value ? 1 : 0);
    if (value) hash_value(hasher, *value);
  } else if constexpr (IsSharedPointer<T>::value) {
    hasher.word(reinterpret_cast<std::uintptr_t>(value.get()));
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    hasher.word(value.size());
    for (const auto& element : value) hash_value(hasher, element);
  } else if constexpr (IsPair<T>::value) {
    hash_value(hasher, value.first);
    hash_value(hasher, value.second);
  } else if constexpr (IsVariant<T>::value) {
    hasher.word(value.index());
    std::visit([&hasher](const auto& alternative) { hash_value(hasher, alternative); }, value);
  } else if constexpr (std::is_same_v<T, InputSpec> || std::is_same_v<T, VectorPath>) {
    // Their text forms are written by hand and may say more than their field lists.
    thread_local std::string scratch;
    scratch.clear();
    text_form(value, scratch);
    hasher.text(scratch);
  } else if constexpr (Choice<T>) {
    hash_value(hasher, value.value);
  } else if constexpr (UnitRecord<T>) {
    hasher.word(0);
  } else if constexpr (DescribedRecord<T> && Walkable<T>) {
    FieldHasher fields{hasher};
    value.fields(fields);
  } else {
    // No structure to walk: the text form, which lists every field, stands for the value.
    thread_local std::string scratch;
    scratch.clear();
    text_form(value, scratch);
    hasher.text(scratch);
  }
}

}  // namespace vesk_ui
