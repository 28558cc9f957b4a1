/*
 * Checks how UI image ops whose key starts with `scene:` turn into rendered textures, and how the
 * UI post stack builds its output. The first tests need no GPU: they collect the scene names that
 * visible ops show and work out pixel sizes. The Vulkan tests then drive a presenter through whole
 * frames, where prepare has to come before the encode steps and the encoder is submitted last.
 * Recording fakes share a log with the test, so it can count work as well as read pixels back.
 * Without a Vulkan context those tests end early.
 */
#include "framework/gpu_render/scene_images.h"

#include <gtest/gtest.h>

#include <limits>

#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/scene_fakes.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace {

using namespace vesk_render;
using vesk_ui::PaintOp;
namespace c = vesk_gpu::c;

// `key` is the whole source string with its `scene:` prefix; the code under test strips the
// prefix.
PaintOp image(std::string key, float x, float y, float w, float h) {
  PaintOp::ImageRect op;
  op.x = x;
  op.y = y;
  op.w = w;
  op.h = h;
  op.scale_x = 1;
  op.src = std::move(key);
  return op;
}

PaintOp incoming_transition(float x, float y, float w, float h, std::vector<PaintOp> incoming) {
  vesk_ui::TransitionOp t;
  t.name = "t";
  t.x = x;
  t.y = y;
  t.w = w;
  t.h = h;
  t.incoming = std::move(incoming);
  return PaintOp::transition(std::move(t));
}

TEST(SceneImageRefs, FindTheImagesVisibleOpsShowAtTheirLargestSize) {
  struct Case {
    const char* what;
    std::vector<PaintOp> ops;
    float scale;
    SceneImageRefs expected;
  };
  std::vector<Case> cases;
  cases.push_back({"a key of exactly the prefix names the empty name", {}, 1, {{"", {10, 10}}}});
  // Only the prefix is removed, so an empty name is still collected as a scene image.
  cases.back().ops.push_back(image("scene:", 0, 0, 10, 10));
  cases.push_back({"five bytes are not a scene image", {}, 1, {}});
  cases.back().ops.push_back(image("scene", 0, 0, 10, 10));
  cases.push_back({"the largest size per axis", {}, 1, {{"s", {100, 120}}}});
  // The result takes its width from this op and its height from the next, a size neither of them
  // has. The second op also reaches below the 100-high viewport, yet its full height of 120
  // counts, not just the visible part.
  cases.back().ops.push_back(image("scene:s", 0, 0, 100, 50));
  cases.back().ops.push_back(image("scene:s", 0, 60, 80, 120));
  cases.push_back({"at the frame's scale, rounded away from zero", {}, 0.5f, {{"s", {51, 20}}}});
  // 101 * 0.5 = 50.5 becomes 51; rounding halves to even would give 50.
  cases.back().ops.push_back(image("scene:s", 0, 0, 101, 40));
  cases.push_back({"outside the viewport", {}, 1, {}});
  cases.back().ops.push_back(image("scene:s", 300, 0, 10, 10));
  cases.push_back({"only inside a clip outside the viewport", {}, 1, {{"shown", {5, 5}}}});
  // The clip hides just the ops up to its pop, so the image after the pop is found again.
  cases.back().ops.push_back(PaintOp::ClipPush{500, 500, 50, 50, 0});
  cases.back().ops.push_back(image("scene:s", 0, 0, 10, 10));
  cases.back().ops.push_back(PaintOp::ClipPop{});
  cases.back().ops.push_back(image("scene:shown", 0, 0, 5, 5));
  cases.push_back({"inside a transition clipped away", {}, 1, {}});
  cases.back().ops.push_back(PaintOp::ClipPush{0, 0, 50, 50, 0});
  // The transition starts at 60, outside the 50 × 50 clip, so the ops nested in it are not
  // collected either.
  cases.back().ops.push_back(incoming_transition(60, 60, 20, 20, {image("scene:s", 60, 60, 10, 10)}));
  cases.push_back({"inside a visible transition, only within its rectangle", {}, 1, {{"in", {10, 10}}}});
  cases.back().ops.push_back(
      incoming_transition(0, 0, 20, 20, {image("scene:in", 0, 0, 10, 10), image("scene:out", 30, 30, 10, 10)}));
  cases.push_back({"a tiny image is shown at 1 × 1", {}, 1, {{"s", {1, 1}}}});
  // 0.2 rounds to 0, and a texture can't have a zero side, so each axis is raised to 1.
  cases.back().ops.push_back(image("scene:s", 0, 0, 0.2f, 0.2f));
  for (const Case& c : cases) {
    EXPECT_EQ(collect_scene_image_refs(c.ops, {200, 100}, c.scale), c.expected) << c.what;
  }
}

TEST(SceneImagePixels, RoundsAwayFromZeroAndSaturates) {
  EXPECT_EQ(scene_image_pixels({101, 40}, 0.5f), (TargetSize{51, 20}));
  EXPECT_EQ(scene_image_pixels({100, 120}, 1), (TargetSize{100, 120}));
  // A negative or NaN product ends at the lower limit of 1 instead of reaching the integer
  // conversion.
  EXPECT_EQ(scene_image_pixels({3, 3}, -1), (TargetSize{1, 1}));
  EXPECT_EQ(scene_image_pixels({3, 3}, std::numeric_limits<float>::quiet_NaN()), (TargetSize{1, 1}));
  // 4,000,000,000 * 4 is beyond 32 bits and stops at the maximum. The other axis is worked out
  // separately and stays 4.
  EXPECT_EQ(scene_image_pixels({4'000'000'000u, 1}, 4), (TargetSize{std::numeric_limits<std::uint32_t>::max(), 4}));
}

// Reads `view`'s texture through the Rgba8Unorm scene-viewport composite into a readable target.
std::vector<vesk_render_testing::Texel> read_image(const SurfacePresenter& presenter,
                                                   const vesk_gpu::TextureViewHandle& view, TargetSize size) {
  const GpuContext& gpu = *presenter.gpu;
  // RenderAttachment lets the pass draw into the probe and CopySrc lets it be read back. No format
  // is given, so the default has to match the RGBA8Unorm pipeline and the readback below.
  const TextureWithView probe = texture_with_view(
      gpu.device, {.label = "probe",
                   .usage = c::texture_usage::CopySrc | c::texture_usage::RenderAttachment,
                   .width = size.width,
                   .height = size.height});
  vesk_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("probe");
  {
    const SceneViewportPass& pass = presenter.parts.viewport_pass_rgba8;
    const vesk_gpu::BindEntry entries[] = {{0, view}, {1, pass.sampler}};
    const auto group = create_bind_group_from_entries(gpu.device, "probe", pass.layout, entries);
    const vesk_gpu::ColorAttachment colors[] = {{.view = probe.view}};
    // The pass object is destroyed at the closing brace. That has to happen before finish(),
    // because an encoder can't be finished while a pass is still open.
    vesk_gpu::RenderPass render = begin_render_pass_labelled(encoder, "probe", colors, std::nullopt);
    render.set_pipeline(pass.pipeline);
    render.set_bind_group(0, group);
    // One triangle without a vertex buffer; the shader makes its corners from the vertex index.
    render.draw(3);
  }
  gpu.device.submit_one(encoder.finish("probe"));
  return vesk_render_testing::texels_of(gpu, probe.texture, c::WGPUTextureFormat::RGBA8Unorm, size.width, size.height);
}

TEST(ScenesInTheUi, RenderPublishReuseAndReleaseSceneImagesAndSizeViewports) {
  const auto& made_gpu = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  VESK_END_TEST_WITHOUT(made_gpu)
  auto made = frame_compositor_new(*made_gpu, 200, 100);
  ASSERT_TRUE(made) << to_string(made.error());
  SurfacePresenter& presenter = *made;
  auto log = std::make_shared<vesk_render_testing::SceneLog>();
  // Set before the first prepare, so that the scenes are rendered by the recording port and each
  // encode shows up in `log`.
  presenter.scene_renderers = std::make_shared<vesk_render_testing::RecordingScenePort>(log);
  ImageStores& stores = presenter.parts.layers.images;
  const vesk_gpu::Device& device = presenter.gpu->device;

  HostFrame frame;
  frame.scene_images.push_back({"red", vesk_render_testing::color_scene(1, 0, 0), 1});
  // The width would be 40 - 50 = -10, which must end up as 1 and not wrap to a huge unsigned size.
  frame.scene_viewports.push_back({"view", vesk_render_testing::color_scene(0, 1, 0), {50, 0, 40, 10}});  // x1 < x0
  frame.ops.push_back(image("scene:red", 0, 0, 8, 4));

  // Not prepared yet: both steps say so.
  {
    vesk_gpu::CommandEncoder encoder = device.create_command_encoder("frame");
    auto views = encode_scene_viewports(presenter, frame, encoder);
    ASSERT_FALSE(views);
    EXPECT_EQ(views.error(),
              RenderError(vesk_render::Backend{"present_with",
                                               "scene view `view` was not prepared: call prepare before present"}));
    auto images = encode_scene_images(presenter, frame, encoder, {200, 100});
    ASSERT_FALSE(images);
    EXPECT_EQ(images.error(),
              RenderError(vesk_render::Backend{"encode_scene_images",
                                               "scene image `red` was not prepared: call prepare before present"}));
  }

  // prepare creates what both encode steps look up, so it runs first in each frame. An ASSERT in
  // here only leaves the lambda: after a failure the test body carries on.
  const auto present = [&](const HostFrame& f) {
    vesk_gpu::CommandEncoder encoder = device.create_command_encoder("frame");
    ASSERT_TRUE(frame_compositor_prepare_blocking(presenter, f));
    ASSERT_TRUE(encode_scene_viewports(presenter, f, encoder));
    ASSERT_TRUE(encode_scene_images(presenter, f, encoder, {200, 100}));
    presenter.gpu->device.submit_one(encoder.finish("frame"));
  };
  present(frame);
  // The viewport: an output width of 1.
  EXPECT_EQ(presenter.viewport_renderers.at("view")->sizes.output, (TargetSize{1, 10}));
  // The image: rendered at its shown size, published under its key, and reading back red.
  EXPECT_EQ(presenter.scene_image_counters, (SurfacePresenter::SceneImageCounters{1, 0, 1}));
  ASSERT_TRUE(stores.slot_by_key.contains("scene:red"));
  const std::uint32_t red_slot = stores.slot_by_key.at("scene:red");
  // The size 8 × 4 comes from the op that shows the image, since the scene entry itself has no
  // size.
  EXPECT_EQ(stores.placements.at("scene:red"),
            (ImagePlacement{.state = ImagePlacement::State::placed, .texture_index = red_slot, .width = 8, .height = 4}));
  EXPECT_TRUE(stores.changed_this_frame.contains("scene:red"));
  for (const auto& texel : read_image(presenter, stores.textures[red_slot].view, {8, 4})) {
    vesk_render_testing::expect_texel_near(texel, {1, 0, 0, 1}, 0.01f, "red");
  }

  // The same revision at the same size: reused, nothing rendered, nothing copied.
  stores.changed_this_frame.clear();
  const int encodes = log->encodes;
  const std::uint64_t revision = stores.registry_revision;
  present(frame);
  // The counters describe a single frame: the first two go from 1, 0 to 0, 1 and do not add up.
  EXPECT_EQ(presenter.scene_image_counters, (SurfacePresenter::SceneImageCounters{0, 1, 1}));
  EXPECT_EQ(log->encodes, encodes + 1);  // only the viewport
  EXPECT_FALSE(stores.changed_this_frame.contains("scene:red"));
  EXPECT_EQ(stores.registry_revision, revision);

  // Removed from the frame: its slot is freed with a 1 × 1 placeholder; the next new image takes it.
  HostFrame next;
  next.scene_images.push_back({"green", vesk_render_testing::color_scene(0, 1, 0), 1});
  // Copied before the green op is added, so this frame has no scene images, no viewports and no
  // ops. It does nothing but release red.
  HostFrame without = next;
  without.scene_images.clear();
  const std::uint64_t generation = stores.texture_generation;
  present(without);
  EXPECT_FALSE(stores.slot_by_key.contains("scene:red"));
  EXPECT_FALSE(stores.placements.contains("scene:red"));
  EXPECT_EQ(stores.free_slots, (std::vector<std::uint32_t>{red_slot}));
  EXPECT_EQ(stores.textures[red_slot].descriptor.width, 1u);
  EXPECT_EQ(stores.textures[red_slot].descriptor.height, 1u);
  // Swapping in the placeholder replaces a texture and dropping the key changes the registry, so
  // each number moves by exactly one.
  EXPECT_EQ(stores.texture_generation, generation + 1);
  EXPECT_EQ(stores.registry_revision, revision + 1);
  next.ops.push_back(image("scene:green", 0, 0, 6, 6));
  present(next);
  // Green takes over red's slot, which leaves the free list empty again. Reading that slot's
  // pixels afterwards shows that neither the placeholder nor the old red is left in it.
  EXPECT_EQ(stores.slot_by_key.at("scene:green"), red_slot);
  EXPECT_TRUE(stores.free_slots.empty());
  for (const auto& texel : read_image(presenter, stores.textures[red_slot].view, {6, 6})) {
    vesk_render_testing::expect_texel_near(texel, {0, 1, 0, 1}, 0.01f, "green");
  }
}

}  // namespace

namespace {

TEST(RecordingPostStack, CopiesTheRootSurfaceAndAddsTheEmissiveLayerOverIt) {
  const auto& made_gpu = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  VESK_END_TEST_WITHOUT(made_gpu)
  const GpuContext& gpu = **made_gpu;
  auto made = frame_compositor_new(*made_gpu, 4, 4);
  ASSERT_TRUE(made) << to_string(made.error());
  SurfacePresenter& presenter = *made;
  auto log = std::make_shared<vesk_render_testing::PostLog>();
  // The port must be in place before prepare, which makes `ui_post` for a frame that has a post
  // block.
  presenter.post_stacks = std::make_shared<vesk_render_testing::RecordingPostPort>(log);
  HostFrame frame;
  frame.post_block = PostBlock{};
  ASSERT_TRUE(frame_compositor_prepare_blocking(presenter, frame));
  ASSERT_TRUE(presenter.ui_post);
  PostStack& stack = *presenter.ui_post->stack;
  stack.ui_post_prepare(gpu, *frame.post_block, true, {4, 4});
  // The count is 1 after the direct call above, so the frame's own prepare made the stack without
  // preparing it.
  EXPECT_EQ(log->prepared, 1);

  using vesk_render_testing::Texel;
  const auto layer = [&](Texel texel) {
    return vesk_render_testing::texture_of(gpu, c::WGPUTextureFormat::RGBA8Unorm, 4, 4,
                                           std::vector<Texel>(16, texel));
  };
  const vesk_gpu::TextureHandle root = layer({1, 0, 0, 1});
  // The emissive layer covers the left half with opaque blue.
  std::vector<Texel> half(16, Texel{0, 0, 0, 0});
  // i % 4 is the column in a 4 × 4 texture, so columns 0 and 1 are blue. The others stay fully
  // transparent and must let the root through.
  for (std::size_t i = 0; i < 16; ++i) {
    if (i % 4 < 2) half[i] = {0, 0, 1, 1};
  }
  const vesk_gpu::TextureHandle emissive = vesk_render_testing::texture_of(gpu, c::WGPUTextureFormat::RGBA8Unorm, 4, 4, half);
  // Each run builds its own graph, because executing consumes it, but both draw into the
  // presenter's one target. The second result therefore has to replace the first completely.
  const auto run = [&](bool with_emissive) {
    RenderGraph graph;
    const GraphHandle target = graph.import_frame_target(presenter.target.view);
    UiPostFrame inputs{.clear_color = {}, .viewport_draws = std::nullopt, .root_view = vesk_gpu::create_view(root),
                       .emissive_view = std::nullopt};
    if (with_emissive) inputs.emissive_view = vesk_gpu::create_view(emissive);
    stack.ui_post_pass(graph, target, {4, 4}, inputs);
    vesk_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
    TransientPool pool;
    EXPECT_TRUE(render_graph_compile_execute(std::move(graph), gpu.device, encoder, pool));
    gpu.device.submit_one(encoder.finish("frame"));
    // The target is sRGB while the inputs are not. The test colours use only 0 and 1, which the
    // sRGB curve leaves unchanged, so they can be compared directly.
    return vesk_render_testing::texels_of(gpu, presenter.target.texture, c::WGPUTextureFormat::RGBA8UnormSrgb, 4, 4);
  };
  for (const Texel& texel : run(false)) vesk_render_testing::expect_texel_near(texel, {1, 0, 0, 1}, 0.02f, "root");
  const std::vector<Texel> both = run(true);
  ASSERT_EQ(both.size(), 16u);
  for (std::size_t i = 0; i < 16; ++i) {
    // On the left the result is pure blue and not magenta: an opaque emissive texel covers the red
    // root instead of being summed with it.
    vesk_render_testing::expect_texel_near(both[i], i % 4 < 2 ? Texel{0, 0, 1, 1} : Texel{1, 0, 0, 1}, 0.02f,
                                           "root with emissive at " + std::to_string(i));
  }
  EXPECT_EQ(log->passes, 2);
}

}  // namespace
