/*
 * Builds the length-prefixed, optional and list reads from the inline single-value reads of the
 * class. Each one reads its count or tag first, checks it against the unread bytes where memory
 * depends on it, and hands the first error up unchanged. The position only moves forward, so a
 * failed read is not rewound.
 */
#include "framework/assets/packed/packed_reader.h"

#include <string_view>

#include "framework/base/utf8.h"

namespace vesk_assets::packed {

Decoded<bool> PackedReader::read_bool() {
  const Decoded<std::uint8_t> byte = read_byte();
  if (!byte) return std::unexpected(byte.error());
  if (*byte > 1) return std::unexpected(PackedDecodeError::BadBool);
  return *byte == 1;
}

std::size_t PackedReader::reservation(std::uint64_t count, std::size_t element_size) const {
  return list_reservation(count, remaining(), element_size);
}

Decoded<std::vector<std::uint8_t>> PackedReader::read_bytes() {
  const Decoded<std::uint64_t> length = read_count();
  if (!length) return std::unexpected(length.error());
  // The whole string is either there or the read fails, so the copy never outgrows the input.
  if (*length > remaining()) {
    position_ = bytes_.size();
    return std::unexpected(PackedDecodeError::UnexpectedEnd);
  }
  // The test above guarantees that take succeeds, so its result is dereferenced unchecked, and
  // that the 64-bit length fits size_t.
  const std::span<const std::uint8_t> bytes = *take(static_cast<std::size_t>(*length));
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

Decoded<std::string> PackedReader::read_string() {
  const Decoded<std::uint64_t> length = read_count();
  if (!length) return std::unexpected(length.error());
  if (*length > remaining()) return std::unexpected(PackedDecodeError::UnexpectedEnd);
  const std::span<const std::uint8_t> bytes = *take(static_cast<std::size_t>(*length));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The text is already consumed here, so BadUtf8 leaves the position after it.
  if (!vesk::is_valid_utf8(text)) return std::unexpected(PackedDecodeError::BadUtf8);
  return std::string(text);
}

Decoded<std::optional<std::string>> PackedReader::read_optional_string() {
  return read_optional<std::string>(*this, [](PackedReader& r) { return r.read_string(); });
}

Decoded<std::optional<std::uint64_t>> PackedReader::read_optional_u64() {
  return read_optional<std::uint64_t>(*this, [](PackedReader& r) { return r.read_u64(); });
}

Decoded<std::optional<float>> PackedReader::read_optional_f32() {
  return read_optional<float>(*this, [](PackedReader& r) { return r.read_f32(); });
}

Decoded<std::vector<float>> read_f32_list(PackedReader& reader) {
  const Decoded<std::uint64_t> count = reader.read_count();
  if (!count) return std::unexpected(count.error());
  std::vector<float> values;
  // Dividing the unread bytes avoids the overflow that count * 4 could have with a forged count.
  // With 10 bytes left and a count of 3, 10 / 4 is 2, so the loop below runs: it reads two floats
  // and fails on the third with UnexpectedEnd.
  if (*count <= reader.remaining() / 4) {
    values.resize(static_cast<std::size_t>(*count));
    const Decoded<void> read = reader.read_f32s(values);
    if (!read) return std::unexpected(read.error());
    return values;
  }
  values.reserve(reader.reservation(*count, sizeof(float)));
  for (std::uint64_t i = 0; i < *count; ++i) {
    const Decoded<float> value = reader.read_f32();
    if (!value) return std::unexpected(value.error());
    values.push_back(*value);
  }
  return values;
}

}  // namespace vesk_assets::packed
