/*
 * Converts between the C limit records and the plain Limits record, expanding the two limit lists
 * once per conversion. A limit added to a list is thereby read, marked undefined, set and looked
 * up with no edit here.
 */
#include "framework/gpu/limits.h"

#include <algorithm>

namespace vesk_gpu {

RawLimits::RawLimits() {
  per_stage_.chain.sType = c::WGPUSType::CompatibilityModeLimits;
  // Whoever receives main() reaches the per-stage record through this link; without it those four
  // limits would be neither filled in nor requested.
  main_.nextInChain = &per_stage_.chain;
}

Limits limits_of(const RawLimits& raw) {
  Limits limits;
#define VESK_GPU_LIMIT_READ(name, member, type) limits.name = raw.main().member;
  VESK_GPU_LIMITS(VESK_GPU_LIMIT_READ)
#undef VESK_GPU_LIMIT_READ
#define VESK_GPU_STAGE_LIMIT_READ(name, member, type) limits.name = raw.per_stage().member;
  VESK_GPU_STAGE_LIMITS(VESK_GPU_STAGE_LIMIT_READ)
#undef VESK_GPU_STAGE_LIMIT_READ
  return limits;
}

void require_limits(const std::vector<RequiredLimit>& required, RawLimits& raw) {
  c::WGPULimits& main = raw.main();
  c::WGPUCompatibilityModeLimits& per_stage = raw.per_stage();
// -1 cast to an unsigned type sets every bit: 0xFFFFFFFF for a 32-bit limit, 0xFFFFFFFFFFFFFFFF
// for a 64-bit one, which are WebGPU's undefined values.
#define VESK_GPU_LIMIT_UNDEFINED(name, member, type) main.member = static_cast<type>(-1);
  VESK_GPU_LIMITS(VESK_GPU_LIMIT_UNDEFINED)
#undef VESK_GPU_LIMIT_UNDEFINED
#define VESK_GPU_STAGE_LIMIT_UNDEFINED(name, member, type) per_stage.member = static_cast<type>(-1);
  VESK_GPU_STAGE_LIMITS(VESK_GPU_STAGE_LIMIT_UNDEFINED)
#undef VESK_GPU_STAGE_LIMIT_UNDEFINED
  std::fill(std::begin(main.later), std::end(main.later), c::WGPU_LIMIT_U32_UNDEFINED);
  // Runs after the marking, which would otherwise wipe the requests. If a limit is listed twice,
  // the later entry wins.
  for (const RequiredLimit& r : required) {
    switch (r.limit) {
#define VESK_GPU_LIMIT_SET(name, member, type) \
  case Limit::name: main.member = static_cast<type>(r.value); break;
      VESK_GPU_LIMITS(VESK_GPU_LIMIT_SET)
#undef VESK_GPU_LIMIT_SET
#define VESK_GPU_STAGE_LIMIT_SET(name, member, type) \
  case Limit::name: per_stage.member = static_cast<type>(r.value); break;
      VESK_GPU_STAGE_LIMITS(VESK_GPU_STAGE_LIMIT_SET)
#undef VESK_GPU_STAGE_LIMIT_SET
    }
  }
}

std::uint64_t limit_value(const Limits& limits, Limit limit) {
  switch (limit) {
#define VESK_GPU_LIMIT_GET(name, member, type) \
  case Limit::name: return limits.name;
    VESK_GPU_LIMITS(VESK_GPU_LIMIT_GET)
    VESK_GPU_STAGE_LIMITS(VESK_GPU_LIMIT_GET)
#undef VESK_GPU_LIMIT_GET
  }
  // Reached only for a value that names no limit.
  return 0;
}

}  // namespace vesk_gpu
