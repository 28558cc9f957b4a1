// The default ports and the shared bookkeeping of scene renderers and post stacks.
#include <algorithm>
#include <cmath>

#include "framework/base/saturating.h"
#include "framework/gpu_render/post_stack_port.h"
#include "framework/gpu_render/scene_renderer_port.h"

namespace vesk_render {

namespace {

// Never pending, so the waker is ignored. Each poll returns a copy of the stored outcome, which
// leaves later polls with the same answer.
class ReadyStep final : public SceneStep {
 public:
  explicit ReadyStep(std::expected<void, RenderError> outcome) : outcome_(std::move(outcome)) {}
  std::optional<std::expected<void, RenderError>> poll(const vesk::Waker&) override { return outcome_; }

 private:
  std::expected<void, RenderError> outcome_;
};

// The refusal arrives as the result of the first poll, not as a null build, so callers handle it
// on the same path as a real construction failure.
class UnavailableRenderer final : public SceneRendererBuild {
 public:
  std::optional<std::expected<std::unique_ptr<SceneRenderer>, RenderError>> poll(const vesk::Waker&) override {
    return std::unexpected(RenderError(Unavailable{std::string(kSceneRendererMissing)}));
  }
};

class UnavailablePostStack final : public PostStackBuild {
 public:
  std::optional<std::expected<std::unique_ptr<PostStack>, RenderError>> poll(const vesk::Waker&) override {
    return std::unexpected(RenderError(Unavailable{std::string(kPostStackMissing)}));
  }
};

// Scales one axis of a rectangle without ever enlarging it. From 10 to 111 the extent is 101:
// scale 0.5 gives 50.5, rounded to 51, and scale 2 is held at 101.
std::uint32_t scaled_extent(std::int32_t low, std::int32_t high, float scale) {
  // Widened before subtracting, since the distance between two 32-bit coordinates can exceed the
  // signed 32-bit range.
  const std::int64_t span = static_cast<std::int64_t>(high) - low;
  // An empty or inverted span also becomes 1, which keeps the clamp's lower bound from passing its
  // upper one.
  const std::uint32_t extent = span < 2 ? 1u : static_cast<std::uint32_t>(std::min<std::int64_t>(span, UINT32_MAX));
  const std::uint32_t scaled = vesk::saturating_cast<std::uint32_t>(std::round(static_cast<double>(extent) * scale));
  // Small scales can round to 0, as 100 * 0.001 does; the lower bound lifts that to 1.
  return std::clamp(scaled, 1u, extent);
}

}  // namespace

// Lets an implementation that finishes its work synchronously still answer through the polled
// interface.
std::unique_ptr<SceneStep> ready_scene_step(std::expected<void, RenderError> outcome) {
  return std::make_unique<ReadyStep>(std::move(outcome));
}

std::unique_ptr<SceneRendererBuild> SceneRendererPort::scene_renderer_new(std::shared_ptr<GpuContext>, std::uint32_t,
                                                                          std::uint32_t) const {
  return std::make_unique<UnavailableRenderer>();
}

std::unique_ptr<PostStackBuild> PostStackPort::post_stack_pipelines(const PostStackRequest&) const {
  return std::make_unique<UnavailablePostStack>();
}

// Returns a borrowed pointer, null for an unknown name; the map keeps ownership, and the pointer
// lasts until that entry is erased or its renderer replaced.
SceneRenderer* find_viewport_renderer(ViewportRenderers& renderers, std::string_view name) {
  auto it = renderers.find(name);
  return it == renderers.end() ? nullptr : it->second.get();
}

// Points into the map's own node, so inserting other targets leaves it valid but erasing this one
// does not.
SceneTarget* find_scene_target(SceneTargets& targets, std::string_view name) {
  auto it = targets.find(name);
  return it == targets.end() ? nullptr : &it->second;
}

// The axes are scaled and rounded separately: a 1920 by 1080 rectangle at 0.75 gives 1440 by 810.
TargetSize scene_target_extent(std::optional<float> render_scale, PixelRect rect) {
  const float scale = render_scale.value_or(1.0f);
  return {scaled_extent(rect.x0, rect.x1, scale), scaled_extent(rect.y0, rect.y1, scale)};
}

void scene_target_set_size(SceneRenderer& target, std::uint32_t width, std::uint32_t height,
                           std::uint32_t internal_width, std::uint32_t internal_height) {
  target.sizes.output = {width, height};
  // Each side is limited by itself: an output of 800 by 600 with a requested internal size of 0 by
  // 900 gives 1 by 600.
  target.sizes.internal = {internal_width == 0 ? 1 : std::min(internal_width, width),
                           internal_height == 0 ? 1 : std::min(internal_height, height)};
  if (target.sizes.internal == target.sizes.output) scene_target_resize(target, width, height);
}

void scene_target_resize(SceneRenderer& target, std::uint32_t width, std::uint32_t height) {
  if (target.sizes.allocated == TargetSize{width, height}) return;
  // Recorded before the virtual call, so an override already sees the new size in
  // `sizes.allocated`, and a repeated call with the same size returns early.
  target.sizes.allocated = {width, height};
  target.recreate_color_target(width, height);
}

// A zero side is raised to 1 because WebGPU rejects textures with an empty extent.
TextureWithView off_color_target_new(const vesk_gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  namespace c = vesk_gpu::c;
  return texture_with_view(device, {.label = "off-color",
                                    .usage = c::texture_usage::CopySrc | c::texture_usage::TextureBinding |
                                             c::texture_usage::RenderAttachment,
                                    .width = std::max(width, 1u),
                                    .height = std::max(height, 1u),
                                    .format = c::WGPUTextureFormat::RGBA8UnormSrgb});
}

vesk_gpu::TextureFormat choose_post_format(const vesk_gpu::Adapter& adapter) {
  return post_format_for(adapter.format_capabilities(vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float}));
}

// Decides from the capabilities alone, so it needs no adapter. Both conditions must hold: a
// half-float format that can be rendered to but not blended still falls back to 8-bit.
vesk_gpu::TextureFormat post_format_for(const vesk_gpu::FormatCapabilities& caps) {
  const vesk_gpu::TextureFormat rgba16_float{vesk_gpu::FormatKind::rgba16_float};
  const bool renderable = (caps.usages & vesk_gpu::c::texture_usage::RenderAttachment) != 0;
  if (renderable && caps.blendable) return rgba16_float;
  return vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm};
}

}  // namespace vesk_render
