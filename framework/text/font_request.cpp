/*
 * Turns a family name into a cache key, settling the default family before any hashing.
 */
#include "framework/text/font_request.h"

#include "framework/base/hash.h"

namespace vesk_text {

std::uint64_t font_family_key(std::string_view name) {
  if (name.empty() || name == "ui") return 0;
  const std::uint64_t hash = vesk::fnv1a_64(name);
  return hash == 0 ? 1 : hash;
}

}  // namespace vesk_text
