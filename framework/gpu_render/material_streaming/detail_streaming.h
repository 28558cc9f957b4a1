#pragma once
// Streaming of the detail array: every detail layer keeps the full-resolution image it was made
// from, and the array's side (the resident side) follows the largest resident level the layers
// need. It grows at once and shrinks by one half per update, so that a texture dropped for a
// frame does not rebuild the array twice.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/render/texture_streaming/texture_streaming.h"

namespace vesk_render {

struct DetailLayerStatus {
  std::uint32_t state = 0;  // 1: the layer holds a registered entry
  std::uint32_t entry = 0;
};

struct DetailLayerSource {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // side x side RGBA8
  std::uint32_t side = 0;
};

struct DetailStreaming {
  texture_streaming::TextureStreaming registry;
  std::vector<DetailLayerStatus> layer_status;
  std::vector<std::optional<DetailLayerSource>> layer_sources;
  std::uint32_t resident_side = 1;
  bool dirty = false;
};

// Registers `layer` with a side x side source, releasing the entry it held before.
void register_detail_layer(DetailStreaming& streaming, std::uint32_t layer, DetailLayerSource source);
// Releases the layer's entry and drops its source; then the resident side is recomputed.
void release_detail_layer(DetailStreaming& streaming, std::uint32_t layer);

// The first resident level of a layer in use, if it has one.
std::optional<std::uint32_t> first_resident_level(const DetailStreaming& streaming, std::uint32_t layer);

void update_resident_side(DetailStreaming& streaming);

}  // namespace vesk_render
