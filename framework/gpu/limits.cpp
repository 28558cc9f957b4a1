#include "framework/gpu/limits.h"

#include <algorithm>

namespace vesk_gpu {

Limits limits_of(const c::WGPULimits& raw) {
  Limits limits;
#define VESK_GPU_LIMIT_READ(name, member, type) limits.name = raw.member;
  VESK_GPU_LIMITS(VESK_GPU_LIMIT_READ)
#undef VESK_GPU_LIMIT_READ
  return limits;
}

c::WGPULimits required_limits(const std::vector<RequiredLimit>& required) {
  c::WGPULimits raw{};
#define VESK_GPU_LIMIT_UNDEFINED(name, member, type) raw.member = static_cast<type>(-1);
  VESK_GPU_LIMITS(VESK_GPU_LIMIT_UNDEFINED)
#undef VESK_GPU_LIMIT_UNDEFINED
  std::fill(std::begin(raw.later), std::end(raw.later), c::WGPU_LIMIT_U32_UNDEFINED);
  for (const RequiredLimit& r : required) {
    switch (r.limit) {
#define VESK_GPU_LIMIT_SET(name, member, type) \
  case Limit::name: raw.member = static_cast<type>(r.value); break;
      VESK_GPU_LIMITS(VESK_GPU_LIMIT_SET)
#undef VESK_GPU_LIMIT_SET
    }
  }
  return raw;
}

std::uint64_t limit_value(const Limits& limits, Limit limit) {
  switch (limit) {
#define VESK_GPU_LIMIT_GET(name, member, type) \
  case Limit::name: return limits.name;
    VESK_GPU_LIMITS(VESK_GPU_LIMIT_GET)
#undef VESK_GPU_LIMIT_GET
  }
  return 0;
}

}  // namespace vesk_gpu
