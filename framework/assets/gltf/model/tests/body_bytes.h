#pragma once
// Hand-built packed bytes for the model body tests, so an expected body reads as its layout.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vesk_packed_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes f32_bytes(std::initializer_list<float> values) {
  Bytes out;
  for (const float value : values) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  return out;
}

inline Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A whole body whose only non-empty field is `field` (1 to 16), a list holding the one record
// `record`; every other list is empty and the default scene absent.
inline Bytes body_with_one(int field, const Bytes& record) {
  Bytes out(static_cast<std::size_t>(field - 1), 0);
  out.push_back(1);
  out.insert(out.end(), record.begin(), record.end());
  out.resize(out.size() + static_cast<std::size_t>(16 - field), 0);
  return out;
}

}  // namespace vesk_packed_test
