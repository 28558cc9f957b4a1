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

namespace {

std::uint64_t layout_cache_word(const void* address) { return reinterpret_cast<std::uintptr_t>(address); }

// Two bounds' bits in one word.
std::uint64_t layout_cache_pair(float low, float high) {
  return (std::uint64_t{std::bit_cast<std::uint32_t>(high)} << 32) | std::bit_cast<std::uint32_t>(low);
}

bool layout_cache_same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

}  // namespace

std::uint64_t layout_cache_key_hash(std::uint64_t k0, std::uint64_t k1, const LayoutCacheKey& key) {
  WordHash hash({k0, k1});
  hash.write(layout_cache_word(key.element));
  hash.write(layout_cache_word(key.style.identity()) ^ (key.rtl ? 1 : 0));
  hash.write(layout_cache_word(key.theme.get()));
  hash.write(layout_cache_pair(key.constraint.min_width, key.constraint.max_width));
  hash.write(layout_cache_pair(key.constraint.min_height, key.constraint.max_height));
  return hash.finish();
}

bool LaidInputKey::operator==(const LaidInputKey& other) const {
  return element == other.element && style == other.style && theme == other.theme && inner.same_bits(other.inner) &&
         layout_cache_same_bits(x, other.x) && layout_cache_same_bits(y, other.y) && rtl == other.rtl;
}

std::uint64_t LaidInputKeyHash::operator()(std::uint64_t k0, std::uint64_t k1, const LaidInputKey& key) const {
  WordHash hash({k0, k1});
  hash.write(layout_cache_word(key.element));
  hash.write(layout_cache_word(key.style) ^ (key.rtl ? 1 : 0));
  hash.write(layout_cache_word(key.theme));
  hash.write(layout_cache_pair(key.inner.min_width, key.inner.max_width));
  hash.write(layout_cache_pair(key.inner.min_height, key.inner.max_height));
  hash.write(layout_cache_pair(key.x, key.y));
  return hash.finish();
}

}  // namespace vesk_ui
