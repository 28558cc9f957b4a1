#pragma once
// Reads the packed encoding front to back, one value at a time, never looking ahead of the value
// it reads. A declared count is never trusted for memory: a list reserves at most 1 MiB of
// elements ahead, and nothing when the count is larger than the unread input could hold, so a
// corrupt count ends in UnexpectedEnd once the input runs out instead of in a huge allocation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/assets/packed/packed_decode_error.h"

namespace vesk_assets::packed {

template <class T>
using Decoded = std::expected<T, PackedDecodeError>;

// Pre-allocation never goes past this many bytes of elements per list.
inline constexpr std::size_t kReserveLimitBytes = std::size_t{1} << 20;

class PackedReader {
 public:
  explicit PackedReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  Decoded<std::uint16_t> read_u16();
  Decoded<std::uint32_t> read_u32();
  Decoded<std::uint64_t> read_u64();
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
  // memory: min(count, 1 MiB / element_size), or none when count exceeds the unread bytes.
  std::size_t reservation(std::uint64_t count, std::size_t element_size) const;

  // The next `size` bytes, consumed; UnexpectedEnd when fewer remain.
  Decoded<std::span<const std::uint8_t>> take(std::size_t size);

 private:
  Decoded<std::uint64_t> read_varint(int max_bytes, std::uint8_t last_byte_limit);
  Decoded<std::uint8_t> read_byte();

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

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
