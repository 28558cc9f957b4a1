/*
 * Formats the caller's numbers into a fixed text and passes it to `fatal`, which must not return
 * because these functions are declared `[[noreturn]]`.
 */
#include "framework/base/standard_failures.h"

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk {

// The text names the length before the index, the reverse of the parameter order.
void index_out_of_bounds(std::size_t index, std::size_t len) {
  fatal(fmt::format("index out of bounds: the len is {} but the index is {}", len, index));
}

void swap_remove_out_of_bounds(std::size_t index, std::size_t len) {
  fatal(fmt::format("swap_remove index (is {}) should be < len (is {})", index, len));
}

void slice_end_out_of_range(std::size_t end, std::size_t len) {
  fatal(fmt::format("range end index {} out of range for slice of length {}", end, len));
}

void capacity_overflow() { fatal("capacity overflow"); }

}  // namespace vesk
