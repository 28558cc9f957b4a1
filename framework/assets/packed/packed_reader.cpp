#include "framework/assets/packed/packed_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "framework/base/utf8.h"

namespace vesk_assets::packed {

Decoded<std::uint8_t> PackedReader::read_byte() {
  if (position_ >= bytes_.size()) return std::unexpected(PackedDecodeError::UnexpectedEnd);
  return bytes_[position_++];
}

Decoded<std::uint64_t> PackedReader::read_varint(int max_bytes, std::uint8_t last_byte_limit) {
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

Decoded<std::uint16_t> PackedReader::read_u16() {
  const Decoded<std::uint64_t> value = read_varint(3, 3);
  if (!value) return std::unexpected(value.error());
  return static_cast<std::uint16_t>(*value);
}

Decoded<std::uint32_t> PackedReader::read_u32() {
  const Decoded<std::uint64_t> value = read_varint(5, 15);
  if (!value) return std::unexpected(value.error());
  return static_cast<std::uint32_t>(*value);
}

Decoded<std::uint64_t> PackedReader::read_u64() { return read_varint(10, 1); }

Decoded<std::span<const std::uint8_t>> PackedReader::take(std::size_t size) {
  if (size > remaining()) return std::unexpected(PackedDecodeError::UnexpectedEnd);
  const std::span<const std::uint8_t> taken = bytes_.subspan(position_, size);
  position_ += size;
  return taken;
}

Decoded<float> PackedReader::read_f32() {
  const Decoded<std::span<const std::uint8_t>> bytes = take(4);
  if (!bytes) return std::unexpected(bytes.error());
  const std::uint32_t bits = static_cast<std::uint32_t>((*bytes)[0]) | static_cast<std::uint32_t>((*bytes)[1]) << 8 |
                             static_cast<std::uint32_t>((*bytes)[2]) << 16 |
                             static_cast<std::uint32_t>((*bytes)[3]) << 24;
  return std::bit_cast<float>(bits);
}

Decoded<void> PackedReader::read_f32s(std::span<float> out) {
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

Decoded<bool> PackedReader::read_bool() {
  const Decoded<std::uint8_t> byte = read_byte();
  if (!byte) return std::unexpected(byte.error());
  if (*byte > 1) return std::unexpected(PackedDecodeError::BadBool);
  return *byte == 1;
}

Decoded<bool> PackedReader::read_option_tag() {
  const Decoded<std::uint8_t> byte = read_byte();
  if (!byte) return std::unexpected(byte.error());
  if (*byte > 1) return std::unexpected(PackedDecodeError::BadOption);
  return *byte == 1;
}

Decoded<std::uint32_t> PackedReader::read_variant(std::uint32_t variant_count) {
  const Decoded<std::uint32_t> index = read_u32();
  if (!index) return std::unexpected(index.error());
  if (*index >= variant_count) return std::unexpected(PackedDecodeError::Custom);
  return *index;
}

std::size_t PackedReader::reservation(std::uint64_t count, std::size_t element_size) const {
  if (count > remaining()) return 0;
  const std::size_t limit = kReserveLimitBytes / std::max<std::size_t>(element_size, 1);
  return static_cast<std::size_t>(std::min<std::uint64_t>(count, limit));
}

Decoded<std::vector<std::uint8_t>> PackedReader::read_bytes() {
  const Decoded<std::uint64_t> length = read_count();
  if (!length) return std::unexpected(length.error());
  // The whole string is either there or the read fails, so the copy never outgrows the input.
  if (*length > remaining()) {
    position_ = bytes_.size();
    return std::unexpected(PackedDecodeError::UnexpectedEnd);
  }
  const std::span<const std::uint8_t> bytes = *take(static_cast<std::size_t>(*length));
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

Decoded<std::string> PackedReader::read_string() {
  const Decoded<std::uint64_t> length = read_count();
  if (!length) return std::unexpected(length.error());
  if (*length > remaining()) return std::unexpected(PackedDecodeError::UnexpectedEnd);
  const std::span<const std::uint8_t> bytes = *take(static_cast<std::size_t>(*length));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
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
