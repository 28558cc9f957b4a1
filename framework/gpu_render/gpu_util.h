#pragma once
// Small creators and helpers of the scene renderer's per-frame upload: the two recurring texture
// shapes, the dense index of asset ids, and the walks over boxes and id lists.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/math/spatial.h"

namespace vesk_render {

struct TextureWithView {
  vesk_gpu::TextureHandle texture;
  vesk_gpu::TextureViewHandle view;
};

// One texture from `descriptor` with its default view.
TextureWithView texture_with_view(const vesk_gpu::Device& device, const vesk_gpu::TextureDescriptor& descriptor);

inline constexpr std::uint32_t data_texture_width = 2048;

// A row-packed data texture: 2048 texels wide, max(height, 1) high, usage copy-destination and
// texture-binding.
TextureWithView create_data_texture(const vesk_gpu::Device& device, std::string_view label,
                                    vesk_gpu::c::WGPUTextureFormat format, std::uint32_t height);
// Two identical ping-pong targets, usage texture-binding and render-attachment.
std::pair<TextureWithView, TextureWithView> create_texture_pair(const vesk_gpu::Device& device, std::string_view label,
                                                                std::uint32_t width, std::uint32_t height,
                                                                vesk_gpu::c::WGPUTextureFormat format);

// An asset id: index and generation.
struct IdPair {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  bool operator==(const IdPair&) const = default;
};
struct IdPairHash {
  std::size_t operator()(const IdPair& id) const noexcept {
    return std::hash<std::uint64_t>()((std::uint64_t{id.first} << 32) | id.second);
  }
};
using IdSet = std::unordered_set<IdPair, IdPairHash>;

struct InternState {
  std::unordered_map<IdPair, std::uint32_t, IdPairHash> indices;
  std::uint32_t next = 0;
};
// The dense index of `id`; an unseen id takes the next value of the counter.
std::uint32_t intern_index(InternState& state, IdPair id);

// The next box from `position` on whose minimum exceeds its maximum on no axis, with its index;
// `position` moves past it.
std::optional<std::pair<std::size_t, vesk_math::Aabb>> next_nonempty_box(std::span<const vesk_math::Aabb> boxes,
                                                                         std::size_t& position);

// Inserts every record's `id` into `ids`, then frees the list.
template <class Record>
void collect_ids(std::vector<Record>&& records, IdSet& ids) {
  for (const Record& record : records) ids.insert(record.id);
  std::vector<Record>().swap(records);
}

}  // namespace vesk_render
