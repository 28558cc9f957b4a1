/*
 * Ties each detail layer's source image to a streaming registry entry and derives one shared side
 * for the array from them. Registering and releasing both change the per-layer tables first and
 * recompute the side last, since that step reads those tables and the registry. Each also sets the
 * dirty flag itself, because a layer's content can change while the side stays the same.
 */
#include "framework/gpu_render/material_streaming/detail_streaming.h"

#include <algorithm>

#include "framework/gpu_render/material_textures/detail_plan.h"

namespace vesk_render {

void register_detail_layer(DetailStreaming& streaming, std::uint32_t layer, DetailLayerSource source) {
  if (streaming.layer_status.size() <= layer) streaming.layer_status.resize(std::size_t{layer} + 1);
  if (streaming.layer_sources.size() <= layer) streaming.layer_sources.resize(std::size_t{layer} + 1);
  DetailLayerStatus& status = streaming.layer_status[layer];
  // Must run before the status is overwritten below, which loses the old entry's index.
  if (status.state == 1) texture_streaming::evict(streaming.registry, status.entry);
  // Keyed by layer in the registry, whose own source slot stays empty: the layer keeps its image.
  texture_streaming::register_texture(streaming.registry, layer, source.side, {});
  status = {.state = 1, .entry = *streaming.registry.by_texture[layer]};
  streaming.layer_sources[layer] = std::move(source);
  streaming.dirty = true;
  update_resident_side(streaming);
}

void release_detail_layer(DetailStreaming& streaming, std::uint32_t layer) {
  if (layer < streaming.layer_status.size()) {
    DetailLayerStatus& status = streaming.layer_status[layer];
    if (status.state == 1) texture_streaming::remove_texture(streaming.registry, layer);
    status = {};
  }
  // Cleared before the recompute, so the released image no longer raises the upper bound on the
  // side.
  if (layer < streaming.layer_sources.size()) streaming.layer_sources[layer].reset();
  streaming.dirty = true;
  update_resident_side(streaming);
}

std::optional<std::uint32_t> first_resident_level(const DetailStreaming& streaming, std::uint32_t layer) {
  if (layer >= streaming.layer_status.size() || streaming.layer_status[layer].state != 1) return std::nullopt;
  const std::uint32_t entry = streaming.layer_status[layer].entry;
  if (entry >= streaming.registry.slots.size() || !streaming.registry.slots[entry]) return std::nullopt;
  return streaming.registry.slots[entry]->resident_mip[1];
}

// A layer with a source but no resident level raises only the upper bound, not the wanted side.
// With no sources both stay 1.
void update_resident_side(DetailStreaming& streaming) {
  std::uint32_t full = 1;
  std::uint32_t wanted = 1;
  for (std::uint32_t layer = 0; layer < streaming.layer_sources.size(); ++layer) {
    const auto& source = streaming.layer_sources[layer];
    if (!source) continue;
    full = std::max(full, next_power_of_two(source->side));
    if (const auto first = first_resident_level(streaming, layer)) {
      // Shifting a 32-bit value by 32 or more is undefined, so such levels count as side 0.
      wanted = std::max(wanted, next_power_of_two(*first >= 32 ? 0 : source->side >> *first));
    }
  }
  const std::uint32_t target = std::min(wanted, full);
  const std::uint32_t current = streaming.resident_side;
  std::uint32_t candidate = current;
  if (current >= target) {
    // From 1024 with a target of 256, one update gives 512 and the next 256.
    if (current > target && current >= 2) candidate = current / 2;
  } else {
    candidate = target;
  }
  // The bound can cut deeper than one halving: if the largest remaining source allows 128, a side
  // of 1024 drops straight to 128.
  candidate = std::clamp<std::uint32_t>(candidate, 1, full);
  if (candidate != current) {
    streaming.resident_side = candidate;
    streaming.dirty = true;
  }
}

}  // namespace vesk_render
