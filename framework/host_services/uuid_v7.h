#pragma once
// Time-ordered UUIDs (version 7): 48 bits of Unix milliseconds, the version, a 12-bit counter
// that keeps the ids one process creates increasing within a millisecond, the variant, and 62
// random bits.
#include <cstdint>

#include "framework/identity/id128.h"

namespace vesk_host_services {

vesk_identity::Id128 new_uuid_v7();

// The same from a given time, for tests of the layout and the ordering.
vesk_identity::Id128 new_uuid_v7_at(std::uint64_t unix_ms);

}  // namespace vesk_host_services
