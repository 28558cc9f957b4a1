#pragma once
// Reads the compact encoding a cell's content is stored in: fields one after another with no
// tags, unsigned integers as LEB128 varints, i32 as zigzag varints, f32 as four little-endian
// bytes, u8 as one raw byte, texts and vectors behind a u64 count, fixed arrays without one.
//
// The first failure sticks: every later read returns a zero value and leaves the reader where it
// failed, so a record reader can read all its fields and check once at the end. Loops over a
// declared count must stop as soon as the reader has failed (`ok()`), or a forged count would
// keep them spinning.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_assets::cell {

enum class CellDecodeError : std::uint8_t {
  UnexpectedEnd,      // "Hit the end of buffer, expected more data"
  BadVarint,          // "Found a varint that didn't terminate. Is the usize too big for this platform?"
  BadUtf8,            // "Tried to parse invalid utf-8"
  BadOption,          // "Found an Option discriminant that wasn't 0 or 1"
  VariantOutOfRange,  // "Serde Deserialization Error"
};

std::string_view text(CellDecodeError error);

// A vector reserves room for at most this many bytes of elements ahead of reading them.
inline constexpr std::size_t kMaxVectorReservationBytes = std::size_t{1} << 20;

// How many elements a vector of `count` reserves ahead of reading them, with `unread` bytes left
// and elements of `element_size` bytes in memory: at most 1 MiB's worth, and none when the count
// exceeds the unread bytes (every element takes at least one byte, so such a count is forged).
constexpr std::size_t vector_reservation(std::uint64_t count, std::size_t unread, std::size_t element_size) {
  if (count > unread) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(count, kMaxVectorReservationBytes / element_size));
}

inline float f32_from_le(const std::uint8_t* at) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, at, sizeof bits);
  if constexpr (std::endian::native == std::endian::big) bits = std::byteswap(bits);
  return std::bit_cast<float>(bits);
}

class CellReader {
 public:
  explicit CellReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return !error_; }
  std::optional<CellDecodeError> error() const { return error_; }
  std::size_t remaining() const { return bytes_.size() - position_; }

  std::uint16_t u16() { return static_cast<std::uint16_t>(varint(3, 0x03)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(varint(5, 0x0F)); }
  std::uint64_t u64() { return varint(10, 0x01); }
  std::int32_t i32();
  std::uint8_t u8();
  float f32();
  // Four raw bytes red, green, blue, alpha, packed with red in the low byte.
  std::uint32_t rgba8();
  std::string text();

  // The leading byte of an optional value: whether the value follows.
  bool option_present();
  // An enumeration's variant index; one at or above `variant_count` fails the read.
  std::uint32_t variant_index(std::uint32_t variant_count);

  // N f32 without a count, with one bounds check for all of them.
  template <std::size_t N>
  std::array<float, N> f32_array() {
    std::array<float, N> values{};
    const std::uint8_t* at = take(4 * N);
    if (!at) return values;
    for (std::size_t i = 0; i < N; ++i) values[i] = f32_from_le(at + 4 * i);
    return values;
  }

  // A count, then that many elements read by `read_one(*this)`, with room reserved ahead as
  // vector_reservation allows; the vector grows as elements arrive.
  template <class T, class ReadOne>
  std::vector<T> vector_of(ReadOne&& read_one) {
    const std::uint64_t count = u64();
    std::vector<T> items;
    if (!ok()) return items;
    items.reserve(vector_reservation(count, remaining(), sizeof(T)));
    for (std::uint64_t i = 0; i < count && ok(); ++i) items.push_back(read_one(*this));
    return items;
  }

  // Records the failure unless an earlier one is already recorded.
  void fail(CellDecodeError error) {
    if (!error_) error_ = error;
  }

 private:
  std::uint64_t varint(int max_bytes, std::uint8_t last_byte_limit);
  // The next `n` bytes, or nothing (and UnexpectedEnd) when fewer remain.
  const std::uint8_t* take(std::size_t n) {
    if (error_) return nullptr;
    if (n > remaining()) {
      fail(CellDecodeError::UnexpectedEnd);
      return nullptr;
    }
    const std::uint8_t* at = bytes_.data() + position_;
    position_ += n;
    return at;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  std::optional<CellDecodeError> error_;
};

}  // namespace vesk_assets::cell
