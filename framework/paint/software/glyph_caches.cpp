/*
 * Hashes the glyph cache keys and reduces a full glyph key to the smaller one that distance fields
 * are stored under.
 */
#include "framework/paint/software/glyph_caches.h"

namespace vesk_paint::software {
namespace {

std::size_t mix(std::size_t seed, std::uint64_t value) {
  // The 64-bit golden-ratio combine: cheap, and spreads keys that differ in one field.
  return seed ^ (static_cast<std::size_t>(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

// Takes the pad from the argument, not key.pad, and zeroes face_key unless kind is 1, so a stray
// value there cannot split one glyph into two entries.
MsdfKey msdf_key_of(const GlyphKey& key, std::uint8_t effective_pad) {
  return {key.kind, key.kind == 1 ? key.face_key : 0, key.id, effective_pad};
}

std::size_t GlyphKeyHash::operator()(const GlyphKey& key) const {
  std::size_t h = mix(0, key.kind);
  h = mix(h, key.face_key);
  h = mix(h, (std::uint64_t{key.id} << 32) | key.size_bits);
  return mix(h, (std::uint64_t{key.use_field} << 24) | (std::uint64_t{key.is_color} << 16) |
                    (std::uint64_t{key.subpixel} << 8) | key.pad);
}

// Id and pad share a word without overlap: id 65, pad 4 gives 16644.
std::size_t MsdfKeyHash::operator()(const MsdfKey& key) const {
  std::size_t h = mix(0, key.kind);
  h = mix(h, key.face_key);
  return mix(h, (std::uint64_t{key.id} << 8) | key.pad);
}

}  // namespace vesk_paint::software
