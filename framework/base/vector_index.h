#pragma once
// Index checks for the hot paths of tables kept in vectors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vesk {

// Whether `index` names an element of `items`, compared by byte offset: the element count is the
// byte length divided by the element size, a multiply by its inverse that a check made on every
// access would pay, where the offset is the one the access computes anyway. A 32-bit index keeps
// the product from wrapping.
template <class T>
[[gnu::always_inline]] inline bool holds_index(const std::vector<T>& items, std::uint32_t index) {
  const auto bytes = static_cast<std::size_t>(reinterpret_cast<const char*>(std::to_address(items.end())) -
                                              reinterpret_cast<const char*>(items.data()));
  return std::size_t{index} * sizeof(T) < bytes;
}

}  // namespace vesk
