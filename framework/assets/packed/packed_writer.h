#pragma once
// Appends values in the packed encoding: fields in declaration order, no names, tags or lengths
// per record. Unsigned integers are shortest-form LEB128, floats four little-endian bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vesk_assets::packed {

class PackedWriter {
 public:
  explicit PackedWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void write_u64(std::uint64_t value);
  void write_u32(std::uint32_t value) { write_u64(value); }
  void write_u16(std::uint16_t value) { write_u64(value); }
  void write_f32(float value);
  // n floats back to back, no count: vectors, colours, quaternions, matrices.
  void write_f32s(std::span<const float> values);
  void write_bool(bool value) { out_.push_back(value ? 1 : 0); }
  void write_option_tag(bool present) { out_.push_back(present ? 1 : 0); }
  void write_count(std::uint64_t count) { write_u64(count); }
  void write_variant(std::uint32_t index) { write_u32(index); }
  void write_bytes(std::span<const std::uint8_t> bytes);
  void write_string(std::string_view text);

  void write_optional_u64(const std::optional<std::uint64_t>& value) {
    write_option_tag(value.has_value());
    if (value) write_u64(*value);
  }
  void write_optional_f32(const std::optional<float>& value) {
    write_option_tag(value.has_value());
    if (value) write_f32(*value);
  }
  void write_optional_string(const std::optional<std::string_view>& text) {
    write_option_tag(text.has_value());
    if (text) write_string(*text);
  }

  std::vector<std::uint8_t>& buffer() { return out_; }

 private:
  std::vector<std::uint8_t>& out_;
};

}  // namespace vesk_assets::packed
