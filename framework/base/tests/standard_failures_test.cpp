/*
 * Pins the exact wording of the bounds and capacity failures, and the edges at which the checks
 * start to fail.
 */
#include "framework/base/standard_failures.h"

#include <gtest/gtest.h>

#include "framework/base/hash.h"

namespace {

TEST(StandardFailures, FixedTexts) {
  // The index is passed first and the length second, though this text names the length first;
  // swapped arguments would show here.
  EXPECT_DEATH(vesk::index_out_of_bounds(5, 3), "^index out of bounds: the len is 3 but the index is 5\n");
  EXPECT_DEATH(vesk::swap_remove_out_of_bounds(5, 3), "^swap_remove index \\(is 5\\) should be < len \\(is 3\\)\n");
  EXPECT_DEATH(vesk::slice_end_out_of_range(5, 3), "^range end index 5 out of range for slice of length 3\n");
  EXPECT_DEATH(vesk::capacity_overflow(), "^capacity overflow\n");
}

TEST(StandardFailures, ChecksPassInsideTheBounds) {
  // An index must be below the length, so 2 is the last for 3 items; a slice end is exclusive and
  // may equal the length.
  vesk::check_index(2, 3);
  vesk::check_slice_end(3, 3);
  EXPECT_DEATH(vesk::check_index(3, 3), "the len is 3 but the index is 3");
  EXPECT_DEATH(vesk::check_slice_end(4, 3), "range end index 4 out of range for slice of length 3");
}

// Registries key types by the name hash at compile time.
static_assert(vesk::fnv1a_64("") == 0xcbf29ce484222325ULL);
static_assert(vesk::fnv1a_64("t::8f3a9324cc01f432") == 0x22f04d59c3ae9091ULL);

}  // namespace
