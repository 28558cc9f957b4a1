#include "framework/ui/layout/layout_cache.h"

#include <bit>
#include <random>

namespace vesk_ui {

CacheHashKeys CacheHashKeys::random() {
  // The system is asked once per thread: opening the random device costs more than a small pass
  // takes, and a frame makes several caches. Each map's keys are the thread's keys mixed with how
  // many were drawn before, as unpredictable as those to anyone who has not seen them.
  thread_local const CacheHashKeys thread_keys = [] {
    std::random_device entropy;
    const auto word = [&] { return (std::uint64_t{entropy()} << 32) | entropy(); };
    return CacheHashKeys{word(), word()};
  }();
  thread_local std::uint64_t drawn = 0;
  return thread_keys.derived(++drawn);
}

bool LayoutCacheKey::operator==(const LayoutCacheKey& other) const {
  return element == other.element && style == other.style && theme == other.theme &&
         constraint.same_bits(other.constraint) && rtl == other.rtl;
}

bool LaidInputKey::operator==(const LaidInputKey& other) const {
  return element == other.element && style == other.style && theme == other.theme && inner.same_bits(other.inner) &&
         same_float_bits(x, other.x) && same_float_bits(y, other.y) && rtl == other.rtl;
}

}  // namespace vesk_ui
