#include "framework/ui/layout/layout_cache.h"

#include <bit>
#include <random>

#include "framework/base/hash.h"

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

std::uint64_t layout_cache_key_hash(std::uint64_t k0, std::uint64_t k1, const LayoutCacheKey& key) {
  vesk::SipHash13 hash(k0, k1);
  hash.write_u64(reinterpret_cast<std::uintptr_t>(key.element));
  hash.write_u64(reinterpret_cast<std::uintptr_t>(key.style.identity()));
  hash.write_u64(reinterpret_cast<std::uintptr_t>(key.theme.get()));
  const std::byte mode{static_cast<unsigned char>(key.rtl ? 1 : 0)};
  hash.write(std::span(&mode, 1));
  hash.write_u64(4);  // the array's length, as a machine word
  for (const float value : {key.constraint.min_width, key.constraint.max_width, key.constraint.min_height,
                            key.constraint.max_height}) {
    hash.write_u32(std::bit_cast<std::uint32_t>(value));
  }
  return hash.finish();
}

}  // namespace vesk_ui
