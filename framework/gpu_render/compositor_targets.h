#pragma once
// The textures the frame compositor makes for itself: the offscreen host frame, the sampled pages
// the CPU uploads into, and the UI renderer's "ui-effect" pair. Sizes are never 0: a 0 is raised
// to 1 everywhere here, since WebGPU rejects empty textures.
//
// The effect format. The effect-result path copies into "ui-effect" with blur 2's pipeline, whose
// colour target is blur 2's work format, so the pair must be in exactly that format: Rgba16Float
// when the adapter can render and sample it, else Rgba8Unorm (the format the blurs are asked for).
#include <cstdint>
#include <optional>
#include <utility>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/gpu_util.h"

namespace vesk_render {

struct TargetSize {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  bool operator==(const TargetSize&) const = default;
};

// The offscreen frame's size: each side raised to 1, then, when the longer side passes
// `max_dimension`, both scaled down in 64-bit arithmetic so that the longer side equals it and
// the aspect ratio stays (each side at least 1).
TargetSize host_frame_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_dimension);

// "vesk-host-frame": usage render-attachment and copy-source.
TextureWithView create_host_frame_target(const vesk_gpu::Device& device, std::uint32_t width, std::uint32_t height,
                                         vesk_gpu::TextureFormat format);

// Usage copy-destination and texture-binding, max(width, 1) × max(height, 1).
TextureWithView create_sampled_texture(const vesk_gpu::Device& device, std::string_view label, std::uint32_t width,
                                       std::uint32_t height, vesk_gpu::TextureFormat format);

// Blur 2's work format for the blurs' requested Rgba8Unorm on this adapter.
vesk_gpu::TextureFormat ui_effect_format(const GpuContext& context);

// The "ui-effect" pair, ping-pong targets of the effect blurs. It only grows, per axis.
struct EffectTextures {
  vesk_gpu::TextureFormat format = {};
  std::optional<std::pair<TextureWithView, TextureWithView>> pair = {};
  TargetSize allocated{0, 0};
};
void ensure_effect_textures(const vesk_gpu::Device& device, EffectTextures& effects, std::uint32_t width,
                            std::uint32_t height);

}  // namespace vesk_render
