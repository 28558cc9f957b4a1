#pragma once
// Recording stand-ins for the scene renderer and the post stack: every call counted, any step
// failing on request, and each step pending for one poll first so that the prepare's resumption
// is exercised. The scene fake renders by clearing its "off-color" texture to the colour its
// scene carries, so scene pixels can be read back. The post fake builds its composite blocking,
// which only a test may do.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/fault_capture.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/ui_composite_pass.h"
#include "framework/gpu_render/post_stack_port.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_renderer_port.h"

namespace vesk_render_testing {

using namespace vesk_render;

// A scene whose pixels are one colour.
struct ColorScene final : SceneData {
  explicit ColorScene(vesk_gpu::ClearColor c) : color(c) {}
  vesk_gpu::ClearColor color;
};

inline SceneFrame color_scene(double r, double g, double b) {
  return {std::make_shared<ColorScene>(vesk_gpu::ClearColor{r, g, b, 1})};
}

struct SceneLog {
  int constructed = 0;
  int tier_applications = 0;
  int updates = 0;
  int encodes = 0;
  int resizes = 0;
  // The order in which renderers ended their frames, by construction number (1 the first made).
  std::vector<int> frames_ended;
  // What every renderer reports as its pass timings.
  std::optional<PassTimings> timings;
  std::vector<TargetSize> construction_sizes;
  std::vector<QualityTier> applied_tiers;
  std::optional<bool> last_timing;
  // Failures on request: the next call of that kind fails with this error.
  std::optional<RenderError> fail_construction, fail_tier, fail_update;
  // Set on every update: the out-of-memory flag of a device that ran out while preparing.
  std::shared_ptr<OomFlag> oom_on_update;
};

// Ready on the second poll; the first wakes at once.
template <class T>
class OncePending {
 public:
  explicit OncePending(T value) : value_(std::move(value)) {}
  std::optional<T> poll(const vesk::Waker& waker) {
    if (!polled_) {
      polled_ = true;
      waker.wake();
      return std::nullopt;
    }
    return std::move(value_);
  }

 private:
  T value_;
  bool polled_ = false;
};

class FakeStep final : public SceneStep {
 public:
  explicit FakeStep(std::expected<void, RenderError> outcome) : inner_(std::move(outcome)) {}
  std::optional<std::expected<void, RenderError>> poll(const vesk::Waker& waker) override {
    return inner_.poll(waker);
  }

 private:
  OncePending<std::expected<void, RenderError>> inner_;
};

inline std::expected<void, RenderError> take_failure(std::optional<RenderError>& failure) {
  if (!failure) return {};
  RenderError error = std::move(*failure);
  failure.reset();
  return std::unexpected(std::move(error));
}

class FakeSceneRenderer final : public SceneRenderer {
 public:
  FakeSceneRenderer(std::shared_ptr<GpuContext> gpu, std::shared_ptr<SceneLog> log, std::uint32_t w, std::uint32_t h)
      : gpu_(std::move(gpu)), log_(std::move(log)), number_(log_->constructed) {
    sizes.output = sizes.internal = sizes.allocated = {w, h};
    color_ = off_color_target_new(gpu_->device, w, h);
  }
  std::unique_ptr<SceneStep> apply_quality_tier(const SceneSettings&, const QualityTier& tier) override {
    ++log_->tier_applications;
    log_->applied_tiers.push_back(tier);
    return std::make_unique<FakeStep>(take_failure(log_->fail_tier));
  }
  std::unique_ptr<SceneStep> update_frame(const SceneFrame&) override {
    ++log_->updates;
    if (log_->oom_on_update) log_->oom_on_update->store(true);
    return std::make_unique<FakeStep>(take_failure(log_->fail_update));
  }
  std::expected<void, RenderError> encode(const SceneFrame& scene, vesk_gpu::CommandEncoder& encoder) override {
    ++log_->encodes;
    const auto* colored = dynamic_cast<const ColorScene*>(scene.data.get());
    const vesk_gpu::ClearColor clear = colored ? colored->color : vesk_gpu::ClearColor{0, 0, 0, 1};
    encoder.begin_render_pass("fake-scene", color_.view, clear);
    return {};
  }
  void set_gpu_pass_timing(bool on) override { log_->last_timing = on; }
  std::optional<PassTimings> pass_timings() const override { return log_->timings; }
  SceneFrameStats frame_stats() const override { return {static_cast<std::uint32_t>(log_->encodes)}; }
  const vesk_gpu::TextureViewHandle& resolved_color_view() const override { return color_.view; }
  void recreate_color_target(std::uint32_t w, std::uint32_t h) override {
    ++log_->resizes;
    color_ = off_color_target_new(gpu_->device, w, h);
  }
  void end_frame() override { log_->frames_ended.push_back(number_); }

 private:
  std::shared_ptr<GpuContext> gpu_;
  std::shared_ptr<SceneLog> log_;
  int number_;
  TextureWithView color_;
};

class FakeSceneBuild final : public SceneRendererBuild {
 public:
  explicit FakeSceneBuild(std::expected<std::unique_ptr<SceneRenderer>, RenderError> made) : inner_(std::move(made)) {}
  std::optional<std::expected<std::unique_ptr<SceneRenderer>, RenderError>> poll(const vesk::Waker& waker) override {
    return inner_.poll(waker);
  }

 private:
  OncePending<std::expected<std::unique_ptr<SceneRenderer>, RenderError>> inner_;
};

class RecordingScenePort final : public SceneRendererPort {
 public:
  explicit RecordingScenePort(std::shared_ptr<SceneLog> log) : log_(std::move(log)) {}
  std::unique_ptr<SceneRendererBuild> scene_renderer_new(std::shared_ptr<GpuContext> gpu, std::uint32_t w,
                                                         std::uint32_t h) const override {
    ++log_->constructed;
    log_->construction_sizes.push_back({w, h});
    if (auto failed = take_failure(log_->fail_construction); !failed) {
      return std::make_unique<FakeSceneBuild>(std::unexpected(std::move(failed.error())));
    }
    return std::make_unique<FakeSceneBuild>(std::make_unique<FakeSceneRenderer>(std::move(gpu), log_, w, h));
  }

 private:
  std::shared_ptr<SceneLog> log_;
};

struct PostLog {
  int built = 0;
  int prepared = 0;
  int passes = 0;
  std::optional<RenderError> fail_build;
  std::optional<PostStackRequest> last_request;
  // The next pass writes the frame a second time through the handle it was given, as a post path
  // that drops the handle its first pass returned would: the graph refuses it.
  bool stale_write = false;
  std::optional<UiPostFrame> last_inputs;
};

// The stand-in post path: one copy of the root surface onto the frame target, the emissive
// layer added over it, through a UI composite for the output format.
class FakePostStack final : public PostStack {
 public:
  FakePostStack(std::shared_ptr<PostLog> log, UiComposite composite)
      : log_(std::move(log)), composite_(std::move(composite)) {}
  void ui_post_prepare(const GpuContext&, const PostBlock&, bool, TargetSize) override { ++log_->prepared; }
  GraphHandle ui_post_pass(RenderGraph& graph, GraphHandle frame, TargetSize, const UiPostFrame& inputs) override {
    ++log_->passes;
    log_->last_inputs = inputs;
    if (std::exchange(log_->stale_write, false)) {
      add_ui_composite_pass(composite_, graph, *inputs.root_view, true, frame, true);
      return add_ui_composite_pass(composite_, graph, *inputs.root_view, true, frame, true);
    }
    if (inputs.root_view) frame = add_ui_composite_pass(composite_, graph, *inputs.root_view, true, frame, true);
    if (inputs.emissive_view) frame = add_ui_composite_pass(composite_, graph, *inputs.emissive_view, true, frame, false);
    return frame;
  }

 private:
  std::shared_ptr<PostLog> log_;
  UiComposite composite_;
};

class FakePostBuild final : public PostStackBuild {
 public:
  explicit FakePostBuild(std::expected<std::unique_ptr<PostStack>, RenderError> made) : inner_(std::move(made)) {}
  std::optional<std::expected<std::unique_ptr<PostStack>, RenderError>> poll(const vesk::Waker& waker) override {
    return inner_.poll(waker);
  }

 private:
  OncePending<std::expected<std::unique_ptr<PostStack>, RenderError>> inner_;
};

class RecordingPostPort final : public PostStackPort {
 public:
  explicit RecordingPostPort(std::shared_ptr<PostLog> log) : log_(std::move(log)) {}
  std::unique_ptr<PostStackBuild> post_stack_pipelines(const PostStackRequest& request) const override {
    ++log_->built;
    log_->last_request = request;
    if (auto failed = take_failure(log_->fail_build); !failed) {
      return std::make_unique<FakePostBuild>(std::unexpected(std::move(failed.error())));
    }
    auto composite = vesk_gpu::block_on(ui_composite_new(device_pipeline_cache(*request.gpu), request.gpu->device,
                                                         request.output_format, false,
                                                         vesk_gpu::is_srgb(request.output_format)));
    if (!composite) return std::make_unique<FakePostBuild>(std::unexpected(std::move(composite.error())));
    auto stack = std::make_unique<FakePostStack>(log_, std::move(*composite));
    stack->identity_lut = create_color_lut(*request.gpu, 2, identity_color_lut_entries(2));
    return std::make_unique<FakePostBuild>(std::unique_ptr<PostStack>(std::move(stack)));
  }

 private:
  std::shared_ptr<PostLog> log_;
};

}  // namespace vesk_render_testing
