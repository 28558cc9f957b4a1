/*
 * Builds the pipelines of a side layer and picks the texture view that shows it. The requests are
 * made in a fixed order, a pipeline sequence builds them, and the sorting step finds each result
 * again by its position alone, so the request order and the sorting must change together. Polling
 * returns nothing while pipelines are pending, then either an error or a finished layer that is
 * still inactive and has no texture.
 */
#include "framework/gpu_render/side_layer.h"

#include <utility>

#include "framework/gpu_render/pipeline_sequence.h"
#include "framework/gpu_render/ui_pipelines.h"

namespace vesk_render {

namespace {

namespace c = vesk_gpu::c;

// Erase keeps only what lies outside the drawn coverage, in colour and alpha alike.
vesk_gpu::BlendState erase_blend() {
  // The source colour is multiplied by zero and only its alpha counts: a target value of 0.8 under
  // coverage 0.25 becomes 0.8 × 0.75 = 0.6.
  const vesk_gpu::BlendComponent keep_outside{c::WGPUBlendFactor::Zero, c::WGPUBlendFactor::OneMinusSrcAlpha};
  return {keep_outside, keep_outside};
}

RenderError structural(const char* message) { return Backend{"new", message}; }

}  // namespace

std::vector<RenderPipelineRequest> side_layer_requests(const vesk_gpu::PipelineLayoutHandle& layout,
                                                       vesk_gpu::TextureFormat format, bool post_bypass) {
  using vesk_ui::BlendMode;
  const ShaderDefs base = post_bypass ? ShaderDefs() : ShaderDefs().with("EMISSIVE");
  std::vector<RenderPipelineRequest> requests;
  std::uint32_t variant = 0;
  for (BlendMode mode : {BlendMode::Normal, BlendMode::Add, BlendMode::Multiply, BlendMode::Screen}) {
    requests.push_back(ui_pipeline_request(layout, format, base, variant++, ui_blend_state(mode)));
  }
  if (post_bypass) requests.push_back(ui_pipeline_request(layout, format, base, variant++, erase_blend()));
  // No blend state, so the output overwrites the target. It has to stay last, because sorting
  // takes the back of the list as replace.
  requests.push_back(ui_pipeline_request(layout, format, base.with("REPLACE"), variant++, std::nullopt));
  return requests;
}

std::expected<SideLayerPipelines, RenderError> sort_side_layer_pipelines(
    std::vector<vesk_gpu::RenderPipelineHandle> built, bool post_bypass) {
  SideLayerPipelines sorted;
  if (built.empty()) return std::unexpected(structural("a side layer replacement pipeline"));
  sorted.replace = std::move(built.back());
  built.pop_back();
  // Six post-bypass pipelines leave five after replace, which is 4 + 1, so the next one from the
  // back is erase and four remain. The emissive layer's five leave four at once.
  if (post_bypass && built.size() == sorted.blend.size() + 1) {
    sorted.erase = std::move(built.back());
    built.pop_back();
  }
  if (built.size() != sorted.blend.size()) {
    return std::unexpected(structural("one side layer pipeline per blend mode"));
  }
  for (std::size_t i = 0; i < sorted.blend.size(); ++i) sorted.blend[i] = std::move(built[i]);
  return sorted;
}

struct SideLayerBuild::State {
  const GpuContext* context;
  vesk_gpu::TextureFormat format;
  bool post_bypass;
  PipelineSequenceBuild sequence;
};

SideLayerBuild::SideLayerBuild(const GpuContext& context, const vesk_gpu::PipelineLayoutHandle& ui_layout,
                               vesk_gpu::TextureFormat format, bool post_bypass)
    : state_(std::make_unique<State>(State{&context, format, post_bypass,
                                           PipelineSequenceBuild(device_pipeline_cache(context), context.device,
                                                                 side_layer_requests(ui_layout, format, post_bypass))})) {}

// Defaulted here, where State is a complete type, as the unique_ptr needs to destroy it. A
// moved-from build holds a null state and must not be polled.
SideLayerBuild::SideLayerBuild(SideLayerBuild&&) noexcept = default;
SideLayerBuild& SideLayerBuild::operator=(SideLayerBuild&&) noexcept = default;
SideLayerBuild::~SideLayerBuild() = default;

std::optional<std::expected<SideLayer, RenderError>> SideLayerBuild::poll(const vesk::Waker& waker) {
  State& s = *state_;
  auto done = s.sequence.poll(waker);
  if (!done) return std::nullopt;
  if (!*done) return std::unexpected(to_render_error(done->error()));
  auto sorted = sort_side_layer_pipelines(std::move(**done), s.post_bypass);
  if (!sorted) return std::unexpected(std::move(sorted.error()));
  SideLayer layer{.format = s.format,
                  .blend_pipelines = std::move(sorted->blend),
                  .replace_pipeline = std::move(sorted->replace),
                  .erase_pipeline = std::move(sorted->erase),
                  .instances = ui_layer_resources_new(s.context->device, s.context->limits.device,
                                                      kSideLayerInstanceBytes),
                  .post_bypass = s.post_bypass};
  return layer;
}

std::optional<vesk_gpu::TextureViewHandle> side_layer_output_view(const SideLayer& layer) {
  // An encode that finds no marker clears has_content but keeps the old texture, so without this
  // test a stale picture would be shown.
  if (!layer.active || !layer.has_content) return std::nullopt;
  if (layer.crop) return layer.crop->texture.view;
  if (layer.texture) return layer.texture->view;
  return std::nullopt;
}

}  // namespace vesk_render
