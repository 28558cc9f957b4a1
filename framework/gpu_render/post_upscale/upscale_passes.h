#pragma once
// The temporal upscaler's pass bodies over graph resources: "upscale-prepare" (internal size,
// into this frame's prepared texture), "upscale" (display size, into this frame's history) and
// "upscale-sharpen" (display size, into the upscaled colour). Each binds the stack's "asr"
// pipelines, the "upscale-uniforms" buffer and a bind group made for the pass.
#include <cstdint>

#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/render_graph.h"

namespace vesk_render {

struct UpscalePrepareInputs {
  std::uint32_t depth = 0;
  std::uint32_t motion = 0;
  std::uint32_t prepared_previous = 0;  // "upscale-prepared-previous"
  std::uint32_t prepared = 0;           // "upscale-prepared", written
};
PassBody upscale_prepare_body(ScenePostStack& stack, const UpscalePrepareInputs& inputs);

struct UpscaleAccumulateInputs {
  std::uint32_t scene_color = 0;       // jittered, internal size
  std::uint32_t history_previous = 0;  // "upscale-history-previous"
  std::uint32_t prepared = 0;          // "upscale-prepared"
  std::uint32_t history = 0;           // "upscale-history", written
};
PassBody upscale_accumulate_body(ScenePostStack& stack, const UpscaleAccumulateInputs& inputs);

// Reads "upscale-history", writes `upscaled`.
PassBody upscale_sharpen_body(ScenePostStack& stack, std::uint32_t history, std::uint32_t upscaled);

}  // namespace vesk_render
