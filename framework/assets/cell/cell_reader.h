#pragma once
// Reads a cell's content, which is in the packed encoding (fields one after another with no
// tags; unsigned integers as LEB128 varints, i32 as zigzag varints, f32 as four little-endian
// bytes, u8 as one raw byte, texts and vectors behind a u64 count, fixed arrays without one).
// Every wire rule is PackedReader's; this reader adds the content's one record-level read (a
// colour as four raw bytes) and a way of failing that suits records of many fields.
//
// The first failure sticks: every later read returns a zero value and consumes nothing, so a record
// reader can read all its fields and check once at the end. Loops over a declared count must stop
// as soon as the reader has failed (`ok()`), or a forged count would keep them spinning.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/packed/packed_decode_error.h"
#include "framework/assets/packed/packed_reader.h"

namespace vesk_assets::cell {

// PackedDecodeError under the names the cell's messages use; the texts are the packed ones.
enum class CellDecodeError : std::uint8_t {
  UnexpectedEnd,      // "Hit the end of buffer, expected more data"
  BadVarint,          // "Found a varint that didn't terminate. Is the usize too big for this platform?"
  BadUtf8,            // "Tried to parse invalid utf-8"
  BadOption,          // "Found an Option discriminant that wasn't 0 or 1"
  VariantOutOfRange,  // "Serde Deserialization Error"
  BadBool,            // "Found a bool that wasn't 0 or 1" (no content field is a bool)
};

CellDecodeError cell_decode_error(packed::PackedDecodeError error);
std::string_view text(CellDecodeError error);

// A vector reserves room for at most this many bytes of elements ahead of reading them.
inline constexpr std::size_t kMaxVectorReservationBytes = packed::kReserveLimitBytes;

// How many elements a vector of `count` reserves ahead of reading them, with `unread` bytes left
// and elements of `element_size` bytes in memory: packed::list_reservation.
constexpr std::size_t vector_reservation(std::uint64_t count, std::size_t unread, std::size_t element_size) {
  return packed::list_reservation(count, unread, element_size);
}

class CellReader {
 public:
  explicit CellReader(std::span<const std::uint8_t> bytes) : packed_(bytes) {}

  bool ok() const { return !error_; }
  std::optional<CellDecodeError> error() const { return error_; }
  std::size_t remaining() const { return packed_.remaining(); }

  std::uint16_t u16() { return ok() ? value_or_zero(packed_.read_u16()) : 0; }
  std::uint32_t u32() { return ok() ? value_or_zero(packed_.read_u32()) : 0; }
  std::uint64_t u64() { return ok() ? value_or_zero(packed_.read_u64()) : 0; }
  std::int32_t i32() { return ok() ? value_or_zero(packed_.read_i32()) : 0; }
  std::uint8_t u8() { return ok() ? value_or_zero(packed_.read_u8()) : 0; }
  float f32() { return ok() ? value_or_zero(packed_.read_f32()) : 0.0f; }
  // Four raw bytes red, green, blue, alpha, packed with red in the low byte.
  std::uint32_t rgba8();
  std::string text() { return ok() ? value_or_zero(packed_.read_string()) : std::string(); }

  // The leading byte of an optional value: whether the value follows.
  bool option_present() { return ok() && value_or_zero(packed_.read_option_tag()); }
  // An enumeration's variant index; one at or above `variant_count` fails the read.
  std::uint32_t variant_index(std::uint32_t variant_count) {
    return ok() ? value_or_zero(packed_.read_variant(variant_count)) : 0;
  }

  // N f32 without a count, with one bounds check for all of them.
  template <std::size_t N>
  std::array<float, N> f32_array() {
    return ok() ? value_or_zero(packed::read_f32_array<N>(packed_)) : std::array<float, N>{};
  }
  // N f32 into `out`, one bounds check for the run: several fixed arrays stored back to back.
  void f32_run(std::span<float> out);

  // A count, then that many f32 arrays of N (or single f32), read as packed float lists are.
  template <std::size_t N>
  std::vector<std::array<float, N>> f32_array_vector() {
    return ok() ? value_or_zero(packed::read_f32_array_list<N>(packed_)) : std::vector<std::array<float, N>>{};
  }
  std::vector<float> f32_vector() { return ok() ? value_or_zero(packed::read_f32_list(packed_)) : std::vector<float>{}; }

  // A count, then that many elements read by `read_one(*this)`, with room reserved ahead as
  // vector_reservation allows; the vector grows as elements arrive.
  template <class T, class ReadOne>
  std::vector<T> vector_of(ReadOne&& read_one) {
    const std::uint64_t count = u64();
    std::vector<T> items;
    if (!ok()) return items;
    items.reserve(packed_.reservation(count, sizeof(T)));
    for (std::uint64_t i = 0; i < count && ok(); ++i) items.push_back(read_one(*this));
    return items;
  }

  // Records the failure unless an earlier one is already recorded.
  void fail(CellDecodeError error) {
    if (!error_) error_ = error;
  }

 private:
  template <class T>
  T value_or_zero(packed::Decoded<T>&& read) {
    if (read) return std::move(*read);
    fail(cell_decode_error(read.error()));
    return T{};
  }

  packed::PackedReader packed_;
  std::optional<CellDecodeError> error_;
};

}  // namespace vesk_assets::cell
