#pragma once
// Reads the packed encoding front to back, one value at a time, never looking ahead of the value
// it reads. A declared count is never trusted for memory: a list reserves at most 1 MiB of
// elements ahead, and nothing when the count is larger than the unread input could hold, so a
// corrupt count ends in UnexpectedEnd once the input runs out instead of in a huge allocation.
//
// The reads of single values are defined below the class, inline: record readers call them once
// per field, many times per element of a large list.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/assets/packed/packed_decode_error.h"
#include "framework/base/little_endian.h"

namespace vesk_assets::packed {

template <class T>
using Decoded = std::expected<T, PackedDecodeError>;

// Pre-allocation never goes past this many bytes of elements per list.
inline constexpr std::size_t kReserveLimitBytes = std::size_t{1} << 20;

// Elements to reserve ahead for a list of `count` with `unread` bytes left, whose elements take
// `element_size` bytes in memory: min(count, 1 MiB / element_size), or none when the count exceeds
// the unread bytes (every element takes at least one byte, so such a count is forged).
constexpr std::size_t list_reservation(std::uint64_t count, std::size_t unread, std::size_t element_size) {
  if (count > unread) return 0;
  const std::size_t limit = kReserveLimitBytes / (element_size > 0 ? element_size : 1);
  return static_cast<std::size_t>(count < limit ? count : limit);
}

class PackedReader {
 public:
  explicit PackedReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  Decoded<std::uint16_t> read_u16();
  Decoded<std::uint32_t> read_u32();
  Decoded<std::uint64_t> read_u64();
  // A signed i32 as the zigzag varint of a u32: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
  Decoded<std::int32_t> read_i32();
  // One raw byte, never a varint.
  Decoded<std::uint8_t> read_u8() { return read_byte(); }
  Decoded<float> read_f32();
  // Fills `out` from as many consecutive floats.
  Decoded<void> read_f32s(std::span<float> out);
  Decoded<bool> read_bool();
  // The tag of an optional value: whether the value follows.
  Decoded<bool> read_option_tag();
  Decoded<std::uint64_t> read_count() { return read_u64(); }
  // A variant index below `variant_count`; any other index is Custom.
  Decoded<std::uint32_t> read_variant(std::uint32_t variant_count);
  Decoded<std::vector<std::uint8_t>> read_bytes();
  Decoded<std::string> read_string();
  Decoded<std::optional<std::string>> read_optional_string();
  Decoded<std::optional<std::uint64_t>> read_optional_u64();
  Decoded<std::optional<float>> read_optional_f32();

  std::size_t remaining() const { return bytes_.size() - position_; }
  std::size_t position() const { return position_; }

  // Elements to reserve ahead for a list of `count` whose elements take `element_size` bytes in
  // memory: list_reservation with the unread bytes.
  std::size_t reservation(std::uint64_t count, std::size_t element_size) const;

  // The next `size` bytes, consumed; UnexpectedEnd when fewer remain.
  Decoded<std::span<const std::uint8_t>> take(std::size_t size);

 private:
  Decoded<std::uint64_t> read_varint(int max_bytes, std::uint8_t last_byte_limit);
  Decoded<std::uint8_t> read_byte();

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

inline Decoded<std::uint8_t> PackedReader::read_byte() {
  if (position_ >= bytes_.size()) return std::unexpected(PackedDecodeError::UnexpectedEnd);
  return bytes_[position_++];
}

inline Decoded<std::uint64_t> PackedReader::read_varint(int max_bytes, std::uint8_t last_byte_limit) {
  std::uint64_t value = 0;
  for (int k = 0; k < max_bytes; ++k) {
    const Decoded<std::uint8_t> byte = read_byte();
    if (!byte) return std::unexpected(byte.error());
    if (k == max_bytes - 1 && *byte > last_byte_limit) return std::unexpected(PackedDecodeError::BadVarint);
    value |= static_cast<std::uint64_t>(*byte & 0x7F) << (7 * k);
    if ((*byte & 0x80) == 0) return value;
  }
  return std::unexpected(PackedDecodeError::BadVarint);
}

inline Decoded<std::uint16_t> PackedReader::read_u16() {
  const Decoded<std::uint64_t> value = read_varint(3, 3);
  if (!value) return std::unexpected(value.error());
  return static_cast<std::uint16_t>(*value);
}

inline Decoded<std::uint32_t> PackedReader::read_u32() {
  const Decoded<std::uint64_t> value = read_varint(5, 15);
  if (!value) return std::unexpected(value.error());
  return static_cast<std::uint32_t>(*value);
}

inline Decoded<std::uint64_t> PackedReader::read_u64() { return read_varint(10, 1); }

inline Decoded<std::int32_t> PackedReader::read_i32() {
  const Decoded<std::uint32_t> zigzag = read_u32();
  if (!zigzag) return std::unexpected(zigzag.error());
  return static_cast<std::int32_t>((*zigzag >> 1) ^ (0u - (*zigzag & 1u)));
}

inline Decoded<std::span<const std::uint8_t>> PackedReader::take(std::size_t size) {
  if (size > remaining()) return std::unexpected(PackedDecodeError::UnexpectedEnd);
  const std::span<const std::uint8_t> taken = bytes_.subspan(position_, size);
  position_ += size;
  return taken;
}

inline Decoded<float> PackedReader::read_f32() {
  const Decoded<std::span<const std::uint8_t>> bytes = take(4);
  if (!bytes) return std::unexpected(bytes.error());
  return std::bit_cast<float>(vesk::load_le<std::uint32_t>(*bytes));
}

inline Decoded<void> PackedReader::read_f32s(std::span<float> out) {
  if (out.size() > remaining() / 4) {
    position_ = bytes_.size();
    return std::unexpected(PackedDecodeError::UnexpectedEnd);
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + position_, out.size() * 4);
    position_ += out.size() * 4;
  } else {
    for (float& value : out) value = *read_f32();
  }
  return {};
}

inline Decoded<bool> PackedReader::read_option_tag() {
  const Decoded<std::uint8_t> byte = read_byte();
  if (!byte) return std::unexpected(byte.error());
  if (*byte > 1) return std::unexpected(PackedDecodeError::BadOption);
  return *byte == 1;
}

inline Decoded<std::uint32_t> PackedReader::read_variant(std::uint32_t variant_count) {
  const Decoded<std::uint32_t> index = read_u32();
  if (!index) return std::unexpected(index.error());
  if (*index >= variant_count) return std::unexpected(PackedDecodeError::Custom);
  return *index;
}

// A list: its count, then `read_one(reader)` per element (each giving Decoded<T>). On a failure the
// elements read so far are released with the vector.
template <class T, class ReadOne>
Decoded<std::vector<T>> read_list(PackedReader& reader, ReadOne&& read_one) {
  const Decoded<std::uint64_t> count = reader.read_count();
  if (!count) return std::unexpected(count.error());
  std::vector<T> items;
  items.reserve(reader.reservation(*count, sizeof(T)));
  for (std::uint64_t i = 0; i < *count; ++i) {
    Decoded<T> item = read_one(reader);
    if (!item) return std::unexpected(item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

template <class T, class ReadOne>
Decoded<std::optional<T>> read_optional(PackedReader& reader, ReadOne&& read_one) {
  const Decoded<bool> present = reader.read_option_tag();
  if (!present) return std::unexpected(present.error());
  // Built in place: moving an empty optional<float> in trips a false uninitialised warning in g++ 12.
  Decoded<std::optional<T>> result{std::in_place};
  if (!*present) return result;
  Decoded<T> value = read_one(reader);
  if (!value) return std::unexpected(value.error());
  result->emplace(std::move(*value));
  return result;
}

template <std::size_t N>
Decoded<std::array<float, N>> read_f32_array(PackedReader& reader) {
  std::array<float, N> values{};
  const Decoded<void> read = reader.read_f32s(values);
  if (!read) return std::unexpected(read.error());
  return values;
}

// A list of N-float elements. When the whole run is present in the input it is read in one copy
// (the memory then is bounded by the input itself); otherwise element by element, which ends in
// UnexpectedEnd where the input does.
template <std::size_t N>
Decoded<std::vector<std::array<float, N>>> read_f32_array_list(PackedReader& reader) {
  const Decoded<std::uint64_t> count = reader.read_count();
  if (!count) return std::unexpected(count.error());
  std::vector<std::array<float, N>> items;
  constexpr std::size_t element_bytes = N * 4;
  if (*count <= reader.remaining() / element_bytes) {
    items.resize(static_cast<std::size_t>(*count));
    if (items.empty()) return items;
    const Decoded<void> read = reader.read_f32s(std::span<float>(items.front().data(), items.size() * N));
    if (!read) return std::unexpected(read.error());
    return items;
  }
  items.reserve(reader.reservation(*count, sizeof(std::array<float, N>)));
  for (std::uint64_t i = 0; i < *count; ++i) {
    Decoded<std::array<float, N>> item = read_f32_array<N>(reader);
    if (!item) return std::unexpected(item.error());
    items.push_back(*item);
  }
  return items;
}

// A list of single floats, read as read_f32_array_list reads its runs.
Decoded<std::vector<float>> read_f32_list(PackedReader& reader);

}  // namespace vesk_assets::packed
