#pragma once
// The stops for an index or length that a container's caller got wrong, with one fixed text each,
// so that every component reports the same misuse in the same words.
#include <cstddef>

namespace vesk {

// "index out of bounds: the len is 3 but the index is 5"
[[noreturn]] void index_out_of_bounds(std::size_t index, std::size_t len);
// "swap_remove index (is 5) should be < len (is 3)"
[[noreturn]] void swap_remove_out_of_bounds(std::size_t index, std::size_t len);
// "range end index 5 out of range for slice of length 3"
[[noreturn]] void slice_end_out_of_range(std::size_t end, std::size_t len);
// "capacity overflow"
[[noreturn]] void capacity_overflow();

inline void check_index(std::size_t index, std::size_t len) {
  if (index >= len) index_out_of_bounds(index, len);
}

inline void check_slice_end(std::size_t end, std::size_t len) {
  if (end > len) slice_end_out_of_range(end, len);
}

}  // namespace vesk
