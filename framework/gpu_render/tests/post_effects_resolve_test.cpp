// The later effects in the per-frame side and the resolve graph (Null backend): the upscaler's
// history pairs when switching from TAA, its uniform, the upscaler passes only with motion vectors,
// and the order motion blur, depth of field, tilt-shift before the tone map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gpu_render/post_stack/prepare.h"
#include "framework/gpu_render/post_stack/resolve.h"
#include "framework/gpu_render/tests/post_stack_rig.h"

namespace vesk_render_testing {
namespace post_effects_resolve_test_file {

using vesk_render::FrameCamera;
using vesk_render::PostSettings;

// Checks what the post stack decides for each frame by reading its state and the names and handles
// of the passes it adds to a graph; no graph is executed, so the Null backend is enough. prepare()
// takes the settings and sizes and updates the stack, and resolve() then turns that state into
// passes, so it has to come after prepare(). The stack lives for the whole test and remembers
// earlier frames, which makes the number and order of prepare() calls part of each test.
class PostEffectsResolve : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = shared_context(vesk_gpu::Backend::null);
    VESK_END_TEST_WITHOUT(made);
    gpu = *made;
    auto built = build_post_stack(post_inputs(gpu, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float},
                                              vesk_gpu::TextureFormat{vesk_gpu::FormatKind::bgra8_unorm}, false, true));
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests can use
    // stack without checking it.
    ASSERT_TRUE(built) << vesk_render::to_string(built.error());
    stack = std::move(*built);
    camera.projection = vesk_render::camera::PerspectiveProjection{};
  }
  // rw × rh is the render size and dw × dh the display size. The upscaler is chosen by these
  // sizes: 32 × 16 shown at 64 × 32 turns it on, equal sizes leave it off.
  vesk_render::PostFrame prepare(const PostSettings& settings, std::uint32_t rw, std::uint32_t rh, std::uint32_t dw,
                                 std::uint32_t dh) {
    return vesk_render::post_stack_prepare(*stack, *gpu, settings, true, 1.0f / 60, camera, rw, rh, false, dw, dh);
  }
  struct Resolved {
    vesk_render::RenderGraph graph;
    vesk_render::GraphHandle target;
    std::vector<std::string> order;
  };
  // The resources are imported without a view, which is enough for a graph that is only inspected.
  // Depth and motion become handles only when asked for; a missing one reaches the stack as an
  // empty optional, and the stack drops the passes that need it.
  Resolved resolve(bool depth, bool motion, std::uint32_t rw, std::uint32_t rh) {
    Resolved r;
    const auto scene = r.graph.add_resource("scene", vesk_render::ImportedResource{});
    r.target = r.graph.add_resource("target", vesk_render::ImportedResource{});
    std::optional<vesk_render::GraphHandle> d, m;
    if (depth) d = r.graph.add_resource("depth", vesk_render::ImportedResource{});
    if (motion) m = r.graph.add_resource("motion", vesk_render::ImportedResource{});
    vesk_render::post_stack_resolve(*stack, r.graph, scene, d, m, std::nullopt, std::nullopt, r.target.resource, rw,
                                    rh);
    for (const auto& pass : r.graph.passes) r.order.push_back(pass.name);
    return r;
  }
  std::shared_ptr<vesk_render::GpuContext> gpu;
  std::unique_ptr<vesk_render::ScenePostStack> stack;
  FrameCamera camera;
};

// Returns the first pass of that name, or nullptr if there is none. The pointer refers into the
// graph, so the Resolved that owns it has to stay alive while it is used.
const vesk_render::GraphPass* pass_called(const vesk_render::RenderGraph& graph, std::string_view name) {
  for (const auto& pass : graph.passes) {
    if (pass.name == name) return &pass;
  }
  return nullptr;
}

TEST_F(PostEffectsResolve, SwitchingFromTaaToUpscalingMakesBothPairsAndReleasesTaa) {
  PostSettings settings;
  settings.anti_aliasing = 2;
  prepare(settings, 32, 16, 32, 16);
  ASSERT_TRUE(stack->state.taa.textures.has_value());
  EXPECT_FALSE(stack->state.upscale.history.has_value());
  // The anti-aliasing setting is the same as before; only the display size has doubled, and that
  // alone moves the work from TAA to the upscaler.
  const vesk_render::PostFrame frame = prepare(settings, 32, 16, 64, 32);
  EXPECT_EQ(frame.upscale, 1u);
  EXPECT_FALSE(stack->state.taa.textures.has_value());
  EXPECT_TRUE(stack->state.upscale.history.has_value() && stack->state.upscale.prepared.has_value());
  EXPECT_EQ(stack->state.upscale.made, 1u);
  // This is a reference to the live state, so the check that there is no history has to come
  // before the next prepare() changes it.
  const auto& u = stack->state.upscale_uniform;
  EXPECT_EQ((std::array<float, 4>{u[32], u[33], u[34], u[35]}), (std::array<float, 4>{32, 16, 64, 32}));
  EXPECT_EQ(u[38], 0.0f) << "no history yet";
  prepare(settings, 32, 16, 64, 32);
  // The second frame at the same sizes finds the history of the first, so the flag turns to 1
  // while the count of made pairs stays at 1.
  EXPECT_EQ(stack->state.upscale_uniform[38], 1.0f);
  EXPECT_EQ(stack->state.upscale.made, 1u) << "the pairs are kept";
  EXPECT_NE(stack->state.upscale.write_index, stack->state.upscale.read_index);
  // Back to TAA at the display size: the upscaler's pairs go.
  prepare(settings, 64, 32, 64, 32);
  EXPECT_FALSE(stack->state.upscale.history.has_value());
  EXPECT_TRUE(stack->state.taa.textures.has_value());
}

TEST_F(PostEffectsResolve, UpscalingNeedsMotionVectors) {
  PostSettings settings;
  prepare(settings, 32, 16, 64, 32);
  const Resolved without = resolve(true, false, 32, 16);
  EXPECT_EQ(without.order, (std::vector<std::string>{"tonemap"})) << "the tone map scales onto the display target";
  // Only the resource is compared, because the handle a pass writes stands for a new version of
  // the target.
  EXPECT_EQ(pass_called(without.graph, "tonemap")->writes[0].resource, without.target.resource);
  prepare(settings, 32, 16, 64, 32);
  const Resolved with = resolve(true, true, 32, 16);
  EXPECT_EQ(with.order, (std::vector<std::string>{"upscale-prepare", "upscale", "upscale-sharpen", "tonemap"}));
  // Here whole handles are compared: the tone map has to read the very version the sharpen pass
  // wrote, and the upscale pass the one from its prepare pass.
  EXPECT_EQ(pass_called(with.graph, "tonemap")->reads[0], pass_called(with.graph, "upscale-sharpen")->writes[0]);
  EXPECT_EQ(pass_called(with.graph, "upscale")->reads[2], pass_called(with.graph, "upscale-prepare")->writes[0]);
}

TEST_F(PostEffectsResolve, MotionBlurDepthOfFieldAndTiltShiftRunBeforeTheToneMap) {
  PostSettings settings;
  settings.motion_blur_shutter = 0.5f;
  settings.dof_mode = 1;
  settings.focus_distance = 5.0f;
  settings.max_blur = 0.05f;
  settings.tilt_shift = {.on = 1, .centre_x = 0.5f, .centre_y = 0.5f, .band_width = 0.2f, .falloff = 0.2f,
                         .blur_radius = 0.01f};
  // Render and display sizes are equal, so no upscaler pass appears in the lists below.
  prepare(settings, 32, 16, 32, 16);
  const Resolved first = resolve(true, true, 32, 16);
  EXPECT_EQ(pass_called(first.graph, "motion-row-max"), nullptr) << "no previous frame";
  // The same size again: now there is a previous frame, and motion blur joins the list.
  prepare(settings, 32, 16, 32, 16);
  const Resolved second = resolve(true, true, 32, 16);
  EXPECT_EQ(second.order, (std::vector<std::string>{"motion-row-max", "motion-tile-max", "motion-neighbor-max",
                                                    "motion-reconstruct", "dof-prefilter", "dof-gather",
                                                    "dof-composite", "tilt-shift-horizontal",
                                                    "tilt-shift-vertical", "tonemap"}));
  // Without motion vectors only depth of field needs depth; without depth neither runs.
  prepare(settings, 32, 16, 32, 16);
  EXPECT_EQ(resolve(true, false, 32, 16).order,
            (std::vector<std::string>{"dof-prefilter", "dof-gather", "dof-composite", "tilt-shift-horizontal",
                                      "tilt-shift-vertical", "tonemap"}));
  prepare(settings, 32, 16, 32, 16);
  // Tilt-shift works without depth and motion, so it is still there when both are missing.
  EXPECT_EQ(resolve(false, false, 32, 16).order,
            (std::vector<std::string>{"tilt-shift-horizontal", "tilt-shift-vertical", "tonemap"}));
}

}  // namespace post_effects_resolve_test_file
}  // namespace vesk_render_testing
