#include "framework/ui/layout/layout_cache.h"

#include <bit>
#include <random>

namespace vesk_ui {

CacheHashKeys CacheHashKeys::random() {
  std::random_device entropy;
  const auto word = [&] { return (std::uint64_t{entropy()} << 32) | entropy(); };
  return {word(), word()};
}

bool LayoutCacheKey::operator==(const LayoutCacheKey& other) const {
  return element == other.element && style.identity() == other.style.identity() &&
         theme.get() == other.theme.get() && constraint.same_bits(other.constraint) && rtl == other.rtl;
}

bool LaidInputKey::operator==(const LaidInputKey& other) const {
  return element == other.element && style == other.style && theme == other.theme && inner.same_bits(other.inner) &&
         same_float_bits(x, other.x) && same_float_bits(y, other.y) && rtl == other.rtl;
}

}  // namespace vesk_ui
