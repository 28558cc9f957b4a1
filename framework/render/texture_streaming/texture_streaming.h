#pragma once
// The bookkeeping of streamed textures: for each uploaded texture the byte size of every mip level
// and the finest level currently resident, starting at the first level whose edge fits the
// maximum resident edge. The renderer's upload and removal drive it and decide which levels to
// upload; the sums here are what it reports as resident memory. Byte counts are u64 throughout.
#include <array>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vesk_render::texture_streaming {

// Bytes per texel of the streamed levels (RGBA8).
inline constexpr std::uint64_t kStreamTexelBytes = 4;

struct StreamSlot {
  std::vector<std::uint64_t> mip_bytes;  // level 0 (full size) first
  std::uint32_t state = 0;               // 0 when registered
  std::uint64_t registered_at = 0;       // the streaming tick when the slot was filled
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Three copies of the finest resident level, all set at registration; the byte count and the
  // renderer's texture sizing read the second. Levels from it to the coarsest are resident.
  std::array<std::uint32_t, 3> resident_mip{};
};

// The pixel data kept for uploading finer levels later, with its edge.
struct RetainedSource {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  std::uint32_t edge = 0;
};

struct TextureStreaming {
  std::vector<std::optional<StreamSlot>> slots;  // an empty entry is free
  std::vector<std::uint32_t> free;               // free slot indexes, reused last in, first out
  std::uint32_t max_resident_edge = 0;
  std::uint64_t tick = 0;
  std::uint64_t resident_bytes = 0;
  std::uint64_t peak_resident_bytes = 0;  // never falls
  std::vector<std::optional<std::uint32_t>> by_texture;  // per texture id: its slot
  std::vector<std::optional<RetainedSource>> sources;    // per texture id
  bool dirty = false;                                     // set when a texture was registered
};

// The bytes of the slot's resident levels: from its second resident-level copy to the end.
std::uint64_t resident_bytes(const StreamSlot& slot);

// Fills a slot for texture `texture_id` of edge `edge` (0 is taken as 1), evicting the slot the
// texture held before, and keeps `source` for it.
void register_texture(TextureStreaming& streaming, std::uint32_t texture_id, std::uint32_t edge,
                      RetainedSource source);

// Frees slot `index`; an index beyond the table or an already free slot changes nothing.
void evict(TextureStreaming& streaming, std::uint32_t index);

// The renderer's removal of a texture: its slot evicted, its slot entry cleared and its source
// released. An unknown id changes nothing.
void remove_texture(TextureStreaming& streaming, std::uint32_t texture_id);

}  // namespace vesk_render::texture_streaming
