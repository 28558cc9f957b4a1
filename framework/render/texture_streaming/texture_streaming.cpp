/*
 * Keeps the accounts of streamed textures: which slot a texture id holds, which levels are
 * resident and how many bytes they take. Registering evicts the id's old slot, sizes the levels,
 * adds their bytes to the total and stores the new slot under a freed or appended index. Eviction
 * undoes the slot and its bytes but keeps the source, while removal drops the source too.
 */
#include "framework/render/texture_streaming/texture_streaming.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace vesk_render::texture_streaming {

std::uint64_t resident_bytes(const StreamSlot& slot) {
  std::uint64_t sum = 0;
  // Counts from the resident level down to the smallest, so a higher resident_mip means fewer
  // bytes.
  for (std::size_t level = slot.resident_mip[1]; level < slot.mip_bytes.size(); ++level) {
    if (__builtin_add_overflow(sum, slot.mip_bytes[level], &sum)) return std::numeric_limits<std::uint64_t>::max();
  }
  return sum;
}

void evict(TextureStreaming& streaming, std::uint32_t index) {
  // Also stops an index from entering the free list twice.
  if (index >= streaming.slots.size() || !streaming.slots[index]) return;
  // Must come before the reset, as the amount is recomputed from the slot itself.
  streaming.resident_bytes -= resident_bytes(*streaming.slots[index]);
  streaming.slots[index].reset();
  streaming.free.push_back(index);
  // The texture that held the slot no longer owns it: left in place, a later registration of that
  // texture would evict whichever texture has reused the index since.
  std::ranges::replace(streaming.by_texture, std::optional<std::uint32_t>{index}, std::optional<std::uint32_t>{});
}

void register_texture(TextureStreaming& streaming, std::uint32_t texture_id, std::uint32_t edge,
                      RetainedSource source) {
  const std::size_t id = texture_id;
  if (streaming.by_texture.size() <= id) streaming.by_texture.resize(id + 1);
  if (streaming.sources.size() <= id) streaming.sources.resize(id + 1);
  // A copy, because evict clears the table entry it was read from.
  if (const std::optional<std::uint32_t> old = streaming.by_texture[id]) {
    evict(streaming, *old);
    streaming.by_texture[id].reset();
  }

  const std::uint32_t full_edge = std::max<std::uint32_t>(edge, 1);
  // An edge of 300 has a bit width of 9, giving levels 0 to 8, the last of edge 1.
  const std::uint32_t levels = static_cast<std::uint32_t>(std::bit_width(full_edge));  // floor(log2) + 1
  StreamSlot slot;
  slot.mip_bytes.reserve(levels);
  std::optional<std::uint32_t> first_fitting;
  for (std::uint32_t level = 0; level < levels; ++level) {
    const std::uint64_t level_edge = std::max<std::uint32_t>(full_edge >> level, 1);
    // Saturating: an edge of 2^31 or more would wrap the u64 product to a small count.
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(level_edge * level_edge, std::uint64_t{kStreamTexelBytes}, &bytes))
      bytes = std::numeric_limits<std::uint64_t>::max();
    slot.mip_bytes.push_back(bytes);
    // Edges only shrink, so the first that fits is the largest that fits.
    if (!first_fitting && level_edge <= streaming.max_resident_edge) first_fitting = level;
  }
  // The 1 x 1 level when even it exceeds the limit.
  const std::uint32_t first = first_fitting.value_or(levels - 1);
  slot.state = 0;
  slot.registered_at = streaming.tick;
  slot.width = full_edge;
  slot.height = full_edge;
  slot.resident_mip = {first, first, first};

  // The old slot's bytes are already gone here, so re-registering does not count a texture twice
  // in the total or the peak.
  if (__builtin_add_overflow(streaming.resident_bytes, resident_bytes(slot), &streaming.resident_bytes))
    streaming.resident_bytes = std::numeric_limits<std::uint64_t>::max();
  streaming.peak_resident_bytes = std::max(streaming.peak_resident_bytes, streaming.resident_bytes);

  std::uint32_t index = 0;
  if (!streaming.free.empty()) {
    // Taken from the back, so the index freed last is reused first; its slot is empty until the
    // move below.
    index = streaming.free.back();
    streaming.free.pop_back();
    streaming.slots[index] = std::move(slot);
  } else {
    index = static_cast<std::uint32_t>(streaming.slots.size());
    streaming.slots.emplace_back(std::move(slot));
  }
  streaming.by_texture[id] = index;
  streaming.sources[id] = std::move(source);
  streaming.dirty = true;
}

void remove_texture(TextureStreaming& streaming, std::uint32_t texture_id) {
  if (texture_id < streaming.by_texture.size()) {
    if (const std::optional<std::uint32_t> slot = streaming.by_texture[texture_id]) {
      streaming.by_texture[texture_id].reset();
      evict(streaming, *slot);
    }
  }
  // Done even when the id holds no slot, since an evicted texture still has its source.
  if (texture_id < streaming.sources.size()) streaming.sources[texture_id].reset();
}

}  // namespace vesk_render::texture_streaming
