#pragma once
// The compositor's port to the 3D scene renderer: every scene the UI shows, in a viewport or as an
// offscreen scene image, is one renderer made through the port and kept by name. The default port
// refuses construction, so a frame that names no scene never reaches it and a frame that names
// one fails its prepare with "render unavailable: ..." until the scene renderer is linked in.
//
// Sizes: a renderer draws at its internal size and is shown at its output size; `allocated` is
// the size of its colour texture "off-color", recreated only when the size changes.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/compositor_targets.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/gpu_pass_timer.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/host_frame.h"
#include "framework/gpu_render/quality_tier.h"
#include "framework/gpu_render/render_config.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::string_view kSceneRendererMissing = "the 3D scene renderer is not part of this build";

// A poll-and-wake future of one step of a renderer (a tier application, a frame update).
class SceneStep {
 public:
  virtual ~SceneStep() = default;
  virtual std::optional<std::expected<void, RenderError>> poll(const vesk::Waker& waker) = 0;
};

// A step that is ready at once with `outcome`.
std::unique_ptr<SceneStep> ready_scene_step(std::expected<void, RenderError> outcome);

struct SceneFrameStats {
  std::uint32_t draws = 0;
};

struct SceneTargetSizes {
  TargetSize output;
  TargetSize internal;
  TargetSize allocated;  // of "off-color"
};

// A viewport renderer or an offscreen scene target.
class SceneRenderer {
 public:
  virtual ~SceneRenderer() = default;
  // Re-derives what depends on the tier (scale, shadow maps, sampling) from the 20-byte block.
  virtual std::unique_ptr<SceneStep> apply_quality_tier(const SceneSettings& settings, const QualityTier& tier) = 0;
  // Uploads and prepares `scene` for the coming frame.
  virtual std::unique_ptr<SceneStep> update_frame(const SceneFrame& scene) = 0;
  // Records the scene's passes into `encoder`; the renderer was prepared and sized.
  virtual std::expected<void, RenderError> encode(const SceneFrame& scene, vesk_gpu::CommandEncoder& encoder) = 0;
  // GPU pass timestamps on (a timer made) or off (the timer dropped).
  virtual void set_gpu_pass_timing(bool on) = 0;
  virtual std::optional<PassTimings> pass_timings() const = 0;
  virtual SceneFrameStats frame_stats() const = 0;
  // The colour the composite and the scene-image copy sample.
  virtual const vesk_gpu::TextureViewHandle& resolved_color_view() const = 0;
  // Recreates "off-color" and what is made with it at the new size, releasing the old.
  virtual void recreate_color_target(std::uint32_t width, std::uint32_t height) = 0;
  // After the frame's work was submitted: advances the frame counter of the scene GPU state it
  // draws with and empties that state's per-frame map, keeping the map's storage.
  virtual void end_frame() = 0;

  SceneTargetSizes sizes;
};

// A poll-and-wake future of a new renderer.
class SceneRendererBuild {
 public:
  virtual ~SceneRendererBuild() = default;
  virtual std::optional<std::expected<std::unique_ptr<SceneRenderer>, RenderError>> poll(const vesk::Waker& waker) = 0;
};

class SceneRendererPort {
 public:
  virtual ~SceneRendererPort() = default;
  // `scene_renderer_new`: the default fails with the unavailable kind.
  virtual std::unique_ptr<SceneRendererBuild> scene_renderer_new(std::shared_ptr<GpuContext> gpu, std::uint32_t width,
                                                                 std::uint32_t height) const;
};

// What the last rendering of an offscreen scene image was.
struct LastEncoded {
  bool valid = false;
  std::uint64_t revision = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct SceneTarget {
  std::unique_ptr<SceneRenderer> renderer;
  LastEncoded last_encoded;
};

using ViewportRenderers = std::map<std::string, std::unique_ptr<SceneRenderer>, std::less<>>;
// Per viewport name, that view's latest GPU pass timings.
using ViewTimings = std::map<std::string, PassTimings, std::less<>>;
using SceneTargets = std::map<std::string, SceneTarget, std::less<>>;

// Names compared as bytes.
SceneRenderer* find_viewport_renderer(ViewportRenderers& renderers, std::string_view name);
SceneTarget* find_scene_target(SceneTargets& targets, std::string_view name);

// The next key from `it` on that is not among `names`, `it` left after it; none at the end.
template <class Map, class Names>
std::optional<std::string> next_stale_key(typename Map::const_iterator& it, const Map& map, const Names& names) {
  for (; it != map.end(); ++it) {
    bool named = false;
    for (const auto& name : names) {
      if (std::string_view(name) == std::string_view(it->first)) {
        named = true;
        break;
      }
    }
    if (!named) return std::string((it++)->first);
  }
  return std::nullopt;
}

// Per axis: the extent (taken as 1 below 2) times the applied tier's scale (1 when none), rounded
// half away from zero and clamped to 1..extent.
TargetSize scene_target_extent(std::optional<float> render_scale, PixelRect rect);

// The output size and the internal size (0 taken as 1, at most the output); equal sizes resize
// "off-color" at once, others leave it to the scene's encode.
void scene_target_set_size(SceneRenderer& target, std::uint32_t width, std::uint32_t height,
                           std::uint32_t internal_width, std::uint32_t internal_height);
// Recreates "off-color" only when the size differs from its current one.
void scene_target_resize(SceneRenderer& target, std::uint32_t width, std::uint32_t height);

// "off-color": Rgba8UnormSrgb, copy-source, texture-binding and render-attachment, each side at
// least 1.
TextureWithView off_color_target_new(const vesk_gpu::Device& device, std::uint32_t width, std::uint32_t height);

}  // namespace vesk_render
