#pragma once
// The materials step of a scene view's frame asset upload, resumable: the rows of dropped
// materials given back, then every submitted material not already current, in list order,
// validated, its pipelines prepared (the word of its feature bits, and the word with the linear
// colour bit when its row samples linear data in a colour slot), placed in the table, the
// vertex-colour variants made, and its lease recorded.
//
// A full table does not stop the loop: the material goes to row 0 without a lease (tried again
// next frame) and the first such error is the answer at the end. Any other error ends the step at
// once; what was placed before it stays. Polling after the answer stops the program.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/frame_renderer/frame_assets.h"
#include "framework/gpu_render/scene_pass/scene_pipelines.h"

namespace vesk_render {

// The feature words a material's draws need pipelines for: its feature bits, then the final
// word of its row when that differs (the linear colour bit added).
std::vector<std::uint32_t> frame_material_words(const SceneMaterialResources& resources,
                                                const material::Material& material);

class FrameMaterialUploads {
 public:
  // `pipelines` none: nothing is prepared. `vertex_colours` empty: no vertex-colour step; else it
  // makes that step after each placed material.
  FrameMaterialUploads(SceneMaterialResources& resources, const vesk_gpu::Device& device, FrameAssetLeases& leases,
                       std::span<const scene::HeldAsset<material::Material>> materials, ScenePipelines* pipelines,
                       std::function<PendingStep()> vertex_colours);
  std::optional<std::expected<void, RenderError>> poll(const vesk::Waker& waker);

 private:
  enum class Phase : std::uint8_t { Start, Next, Pipelines, Colours, Finished };
  std::optional<std::expected<void, RenderError>> finish(std::expected<void, RenderError> answer);

  SceneMaterialResources* resources_;
  vesk_gpu::Device device_;
  FrameAssetLeases* leases_;
  std::span<const scene::HeldAsset<material::Material>> materials_;
  ScenePipelines* pipelines_;
  std::function<PendingStep()> vertex_colours_;
  Phase phase_ = Phase::Start;
  std::size_t next_ = 0;
  std::optional<material::Material> placing_;
  std::vector<std::uint32_t> words_;
  std::size_t next_word_ = 0;
  PendingStep colours_;
  std::optional<RenderError> deferred_;
};

}  // namespace vesk_render
