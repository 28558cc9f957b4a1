// The screen-space visibility and the post effects of a real scene frame: the visibility uniform
// the frame completes, the visibility passes after the prepass with the opaque pass reading their
// result, and the upscaler, motion blur, depth of field and tilt-shift added by the post resolve
// when the settings ask, each encoded through frame_encode on lavapipe without a validation error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/frame_renderer/encode.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/frame_renderer/visibility_graph_passes.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/tests/offscreen_fixtures.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace visibility_graph_passes_test {

using namespace vesk_render;
using vesk_render_testing::Texel;

// Float offsets of the uniform members.
constexpr std::size_t kGi = 36, kSteps = 43, kCounts = 44, kReproject = 16;

// Checks the completed uniform row by row. Presets 0, 1 and 2 give 4, 6 and 10 steps and two
// slices more than their number; an indirect source sets 8 steps instead. With a preset, the third
// gi value is an eighth of the occlusion radius: 0.8 gives 0.1 and the floor of 0.001 gives
// 0.000125.
TEST(VisibilityUniform, PresetAndIndirectSourceChooseStepsSlicesAndRadii) {
  std::array<float, 48> prepared{};
  prepared[0] = 7.0f;  // the stack's members stay as written
  const vesk_math::Mat4 identity = vesk_math::Mat4::identity();
  // An empty result is how the caller learns that no visibility passes are needed, so it must not
  // be dereferenced without a check.
  EXPECT_FALSE(visibility_uniform_complete(prepared, camera::kAmbientOcclusionOff, 1.0f, std::nullopt, identity))
      << "neither a preset nor an indirect source: no passes";

  struct Case {
    const char* name;
    std::uint8_t preset;
    float radius;
    std::optional<VisibilityIndirect> indirect;
    float steps, slices;
    std::array<float, 4> gi;
    float occlusion_on;
  };
  // Its search radius of 2.0 is larger than the occlusion radius of 0.8, so the first gi value
  // becomes 2.0 while the third stays at 0.8 / 8.
  const VisibilityIndirect budget5{.previous_view_proj = identity, .step_budget = 5, .search_radius = 2.0f,
                                   .intensity = 0.5f};
  // A budget of 0 must still give one slice, and the negative intensity must end at 0 so that the
  // indirect light cannot subtract.
  const VisibilityIndirect budget0{.previous_view_proj = identity, .step_budget = 0, .search_radius = 3.2f,
                                   .intensity = -1.0f};
  // The NaN search radius must not spread into the uniform: the row that uses it expects the
  // occlusion radius of 0.8 to remain.
  const VisibilityIndirect budget20{.previous_view_proj = identity, .step_budget = 20,
                                    .search_radius = std::nanf(""), .intensity = 1.0f};
  // After the inputs come steps, slices, the four gi values (radius, intensity, the third value
  // and the indirect switch) and the occlusion switch. Occlusion off with an indirect source
  // leaves the last at 0 while the passes still run.
  const Case cases[] = {
      {"preset 0", 0, 0.8f, std::nullopt, 4, 2, {0.8f, 0, 0.1f, 0}, 1},
      {"preset 1", 1, 0.8f, std::nullopt, 6, 3, {0.8f, 0, 0.1f, 0}, 1},
      {"preset 2", 2, 0.8f, std::nullopt, 10, 4, {0.8f, 0, 0.1f, 0}, 1},
      {"a preset above 2 takes 2's steps, its slices still grow", 7, 0.8f, std::nullopt, 10, 9, {0.8f, 0, 0.1f, 0}, 1},
      {"a tiny radius is 0.001", 0, -1.0f, std::nullopt, 4, 2, {0.001f, 0, 0.000125f, 0}, 1},
      {"preset 1 with a budget of 5", 1, 0.8f, budget5, 8, 3, {2.0f, 0.5f, 0.1f, 1}, 1},
      {"indirect alone, budget 0", camera::kAmbientOcclusionOff, 0.8f, budget0, 8, 1, {3.2f, 0, 0.2f, 1}, 0},
      {"preset 0, budget 20, NaN search", 0, 0.8f, budget20, 8, 8, {0.8f, 1.0f, 0.1f, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto u = visibility_uniform_complete(prepared, c.preset, c.radius, c.indirect, identity);
    ASSERT_TRUE(u);
    // The value put into the first float has to come through unchanged, because completing the
    // uniform may write only its own members.
    EXPECT_EQ((*u)[0], 7.0f);
    EXPECT_EQ((*u)[kSteps], c.steps);
    EXPECT_EQ((*u)[kCounts], c.slices);
    EXPECT_EQ((*u)[kCounts + 1], c.occlusion_on);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR((*u)[kGi + k], c.gi[k], 1e-6f) << "gi " << k;
  }

  // The reprojection takes this frame's view points to last frame's clip space.
  vesk_math::Mat4 previous = identity;
  previous.at(3, 0) = 2.0f;  // moved along x
  const vesk_math::Mat4 view = vesk_math::mat4_look_at({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
  // With the eye at z = 5, the view and its inverse shift z in opposite directions, so using one
  // in place of the other would be caught.
  const auto u = visibility_uniform_complete(
      prepared, 0, 1.0f, VisibilityIndirect{.previous_view_proj = previous, .step_budget = 4}, view);
  ASSERT_TRUE(u);
  // Read from right to left: the inverse view takes a view point to the world, then last frame's
  // matrix takes it to that frame's clip space.
  const vesk_math::Mat4 want = vesk_math::mat4_multiply(previous, vesk_math::mat4_inverse(view));
  for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR((*u)[kReproject + k], want.m[k], 1e-5f) << k;
  const auto without = visibility_uniform_complete(prepared, 0, 1.0f, std::nullopt, view);
  for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ((*without)[kReproject + k], 0.0f) << "no source, no reprojection";
}

// Renders a small scene through the real frame renderer and keeps what the graph contained. Every
// encode() replaces the recorded reads, writes and resource names, so reads(), writes() and
// has_resource() speak of the latest frame only. The renderer and its history stay alive between
// the frames of one test.
class VisibilityFrameGraph : public vesk_render_testing::OffscreenRendererTest<64> {
 protected:
  void SetUp() override {
    OffscreenRendererTest::SetUp();
    // A skip or failure in the base SetUp returns here normally, so the renderer has to be checked
    // before the next line follows its pointers.
    if (!renderer) return;  // skipped or failed above
    if (!renderer->frame_renderer->post_stack->objects.visibility) GTEST_SKIP() << "no Rgba16Float scene colour";
  }

  // A unit cube standing on a wide slab (a crease for the occlusion to find), look 0, no sky.
  scene::FrameDrawList scene_list() {
    // Needs the renderer, as it registers a mesh with the scene pass. It can be called repeatedly
    // in a test, since the same lease is given the same mesh again.
    ScenePass& pass = *renderer->frame_renderer->scene_pass;
    const AssetLease lease{100, 1};
    // Ties a made-up lease to one of the built-in primitives, so the instances find a mesh without
    // any asset being loaded.
    pass.mesh_keys[lease] = pass.meshes->primitives.at(1);
    scene::FrameDrawList list;
    list.camera.eye = {0.0f, 1.5f, 3.0f};
    list.camera_extra = {0.0f, 0.0f, 0.0f, 0.5f};
    scene::Instance cube;
    cube.mesh = lease;
    list.instances.push_back(cube);
    // Copied from the cube, so it shares the mesh. Scaled to 0.1 high and centred at -0.55 it
    // spans -0.6 to -0.5, and its top meets the underside of the cube at -0.5.
    scene::Instance slab = cube;
    slab.transform.translation = {0.0f, -0.55f, 0.0f};
    slab.transform.scale = {4.0f, 0.1f, 4.0f};
    list.instances.push_back(slab);
    // The look has to be chosen before the rules are applied, because they are given this prepared
    // scene together with the list.
    prepared.look = 0;
    apply_look_rules(list, prepared);
    return list;
  }

  // The target is always kSize; a smaller render size is what makes the post resolve add the
  // upscaler.
  static FrameEncodeContext context_of(const scene::FrameDrawList& list, std::uint32_t render = kSize) {
    return FrameEncodeContext{.camera = list.camera,
                              .list = list,
                              .render_width = render,
                              .render_height = render,
                              .target_width = kSize,
                              .target_height = kSize};
  }

  // One frame's graph, then run into "off-color" under a validation scope; the pass names, the
  // statistics and the texels read back.
  struct Encoded {
    // Names are in graph order, so comparing two indices compares when the passes run.
    std::vector<std::string> names;
    std::expected<RenderGraphStats, RenderError> stats;
    std::vector<Texel> texels;
  };
  // The error scope opens before the encoder exists and is checked after the submit, so recording
  // and submission errors are both caught. The texels are read last, when the frame has been
  // submitted.
  Encoded encode(const FrameEncodeContext& context) {
    FrameRenderer& frame = *renderer->frame_renderer;
    gpu->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("visibility-graph-test");
    auto plan = frame_encode_graph(frame, *gpu, context, renderer->color_target.view);
    // The statistics begin as an error, so a frame whose graph could not be built fails the
    // caller's check on stats without a separate flag.
    Encoded out{.names = {}, .stats = std::unexpected(RenderError(Unavailable{"no graph"})),
                .texels = {}};
    // This branch does not return: the encoder is still finished and submitted and the error scope
    // still checked, so the next encode() starts from a clean state.
    if (!plan) {
      ADD_FAILURE() << to_string(plan.error());
    } else {
      // Names, reads and writes are copied out now because the graph is moved into the execution
      // below and cannot be read afterwards.
      for (const GraphPass& pass : plan->graph.passes) out.names.push_back(pass.name);
      graph_reads = reads_of(plan->graph);
      graph_writes = writes_of(plan->graph);
      resource_names.clear();
      for (const GraphResource& r : plan->graph.resources) resource_names.push_back(r.name);
      // The pool belongs to the fixture, so successive frames of a test are handed the same one.
      out.stats = frame_graph_execute(frame, *gpu, encoder, std::move(plan->graph), prepared.pool);
    }
    gpu->device.submit_one(encoder.finish("visibility-graph-test"));
    vesk_render_testing::expect_no_validation_error(gpu->device);
    out.texels = vesk_render_testing::texels_of(*gpu, renderer->color_target.texture,
                                                vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kSize, kSize);
    return out;
  }

  // Pass name → the names of the resources it reads.
  static std::vector<std::pair<std::string, std::string>> reads_of(const RenderGraph& graph) {
    // One pair for each read, so a pass with two inputs appears twice. A handle carries an index
    // into the graph's resources, which is where the name is found.
    std::vector<std::pair<std::string, std::string>> reads;
    for (const GraphPass& pass : graph.passes) {
      for (const GraphHandle& h : pass.reads) reads.emplace_back(pass.name, graph.resources[h.resource].name);
    }
    return reads;
  }
  static std::vector<std::pair<std::string, std::string>> writes_of(const RenderGraph& graph) {
    std::vector<std::pair<std::string, std::string>> writes;
    for (const GraphPass& pass : graph.passes) {
      for (const GraphHandle& h : pass.writes) writes.emplace_back(pass.name, graph.resources[h.resource].name);
    }
    return writes;
  }
  bool writes(std::string_view pass, std::string_view resource) const {
    return std::any_of(graph_writes.begin(), graph_writes.end(),
                       [&](const auto& w) { return w.first == pass && w.second == resource; });
  }
  bool has_resource(std::string_view name) const {
    return std::find(resource_names.begin(), resource_names.end(), name) != resource_names.end();
  }
  bool reads(std::string_view pass, std::string_view resource) const {
    return std::any_of(graph_reads.begin(), graph_reads.end(),
                       [&](const auto& r) { return r.first == pass && r.second == resource; });
  }

  // A missing pass gives -1, below every real index, so a greater-than check against another index
  // also proves that the pass on the left is present. If a name occurs twice, the first one
  // counts.
  static std::ptrdiff_t index_of(const std::vector<std::string>& names, std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : it - names.begin();
  }

  // Lives as long as the test, not the frame; scene_list() sets its look and encode() uses its
  // pool.
  PreparedScene prepared;
  std::vector<std::pair<std::string, std::string>> graph_reads;
  std::vector<std::pair<std::string, std::string>> graph_writes;
  std::vector<std::string> resource_names;
};

// Renders the scene without occlusion as the reference, then with it at one and at four samples,
// and finally with the tier's switch off.
TEST_F(VisibilityFrameGraph, OcclusionRunsAfterThePrepassAndOnlyDarkensTheOpaquePass) {
  scene::FrameDrawList list = scene_list();
  list.camera.view.anti_aliasing = 0;  // a still, exact image to compare
  const Encoded off = encode(context_of(list));
  ASSERT_TRUE(off.stats) << to_string(off.stats.error());
  EXPECT_EQ(index_of(off.names, "visibility"), -1) << "occlusion off: no passes";
  EXPECT_FALSE(reads("forward", "visibility"));

  list.camera.view.ao_quality = 1;
  list.camera.view.ao_radius = 0.5f;
  list.camera.view.ao_power = 2.0f;
  // The lit passes read the occlusion only when the view's record lets them.
  list.reprojection = scene::ReprojectionSettings{.flags = scene::reproject_lighting};
  for (const std::uint32_t samples : {1u, 4u}) {
    SCOPED_TRACE(samples);
    // Changes the shared scene pipelines, so it holds for later frames as well and is set back
    // after the loop.
    renderer->frame_renderer->scene_pass->pipelines->set_sample_count(samples);
    const Encoded on = encode(context_of(list));
    ASSERT_TRUE(on.stats) << to_string(on.stats.error());
    const std::ptrdiff_t prepass = index_of(on.names, "prepass");
    const std::ptrdiff_t march = index_of(on.names, "visibility");
    const std::ptrdiff_t denoise = index_of(on.names, "visibility-denoise");
    const std::ptrdiff_t forward = index_of(on.names, "forward");
    // Only the prepass needs its own presence check; the three comparisons after it form a chain,
    // and each fails if its later pass is missing.
    ASSERT_GE(prepass, 0);
    EXPECT_GT(march, prepass);
    EXPECT_GT(denoise, march);
    EXPECT_GT(forward, denoise);
    EXPECT_TRUE(reads("visibility", "scene-depth"));
    EXPECT_TRUE(reads("visibility-denoise", "visibility-raw"));
    EXPECT_TRUE(reads("forward", "visibility"));
    EXPECT_EQ(on.stats->passes_culled, off.stats->passes_culled) << "the forward pass keeps both passes";
    // Preset 1 gives 6 steps and 3 slices, the same values as in the uniform's table, here read
    // from what the frame really wrote.
    const auto& u = renderer->frame_renderer->post_stack->state.visibility_uniform;
    EXPECT_EQ(u[kSteps], 6.0f);
    EXPECT_EQ(u[kCounts], 3.0f);
    // The reference image was drawn with one sample. At four the edges would differ for reasons
    // other than occlusion, so the texels are compared in the first round alone.
    if (samples != 1) continue;
    // Occlusion only scales light down: no texel is brighter, and the crease is darker.
    float darkest = 0.0f;
    // The small margin leaves room for rounding. The most negative change is kept, because the
    // image as a whole must also get darker somewhere by more than that margin.
    for (std::size_t i = 0; i < on.texels.size(); ++i) {
      for (std::size_t ch = 0; ch < 3; ++ch) {
        const float change = on.texels[i][ch] - off.texels[i][ch];
        EXPECT_LE(change, 1.5f / 255.0f) << "texel " << i << " channel " << ch;
        darkest = std::min(darkest, change);
      }
    }
    EXPECT_LT(darkest, -1.5f / 255.0f) << "somewhere the occlusion shows";
  }
  // Back to the count of the reference frame before the last check.
  renderer->frame_renderer->scene_pass->pipelines->set_sample_count(1);

  // The tier's occlusion switch off: no passes, whatever the view asks.
  renderer->frame_renderer->frame_settings[0] = 0;
  const Encoded tier_off = encode(context_of(list));
  ASSERT_TRUE(tier_off.stats) << to_string(tier_off.stats.error());
  EXPECT_EQ(index_of(tier_off.names, "visibility"), -1);
}

// Each case asks for one effect, the last for all of them, and looks for the passes it should add.
// Since the renderer is shared by the cases, each renders two frames of its own before anything is
// judged.
TEST_F(VisibilityFrameGraph, EachPostEffectAskedForRunsInARealFrame) {
  struct Case {
    const char* name;
    // Applied to the view's settings of a fresh list. The upscaler's case changes nothing here, as
    // its half-size render is the request.
    std::function<void(camera::PostSettings&)> ask;
    std::uint32_t render;
    std::vector<const char*> passes;
  };
  // In the last case the passes are a selection across all effects, listed for presence; their
  // order relative to each other is not checked.
  const std::vector<Case> cases = {
      {"upscaler", [](camera::PostSettings&) {}, kSize / 2, {"upscale-prepare", "upscale", "upscale-sharpen"}},
      {"motion blur", [](camera::PostSettings& s) { s.motion_blur_shutter = 0.5f; }, kSize,
       {"motion-row-max", "motion-tile-max", "motion-neighbor-max", "motion-reconstruct"}},
      {"depth of field",
       [](camera::PostSettings& s) {
         s.dof_mode = 1;
         s.focus_distance = 3.0f;
         s.f_number = 1.4f;
         s.focal_length_mm = 50.0f;
         s.max_blur = 0.02f;
       },
       kSize, {"dof-prefilter", "dof-gather", "dof-composite"}},
      {"tilt-shift",
       [](camera::PostSettings& s) {
         s.tilt_shift = {.on = 1, .centre_x = 0.5f, .centre_y = 0.5f, .band_width = 0.1f, .angle = 0.0f,
                         .falloff = 0.2f, .blur_radius = 0.02f, .saturation = 0.2f};
       },
       kSize, {"tilt-shift-horizontal", "tilt-shift-vertical"}},
      {"all at once with occlusion",
       [](camera::PostSettings& s) {
         s.motion_blur_shutter = 0.5f;
         s.dof_mode = 1;
         s.focus_distance = 3.0f;
         s.f_number = 1.4f;
         s.focal_length_mm = 50.0f;
         s.max_blur = 0.02f;
         s.tilt_shift = {.on = 1, .band_width = 0.1f, .falloff = 0.2f, .blur_radius = 0.02f};
         // Preset 0 is the lowest quality and still switches occlusion on; off is a separate
         // value.
         s.ao_quality = 0;
         s.ao_radius = 0.5f;
         s.ao_power = 1.0f;
       },
       kSize / 2,
       {"visibility", "visibility-denoise", "dof-composite", "upscale", "motion-reconstruct", "tilt-shift-vertical"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new list for each case, so that settings from the case before do not carry over.
    scene::FrameDrawList list = scene_list();
    // Without the lighting flag the opaque pass would not read the occlusion that the last case
    // turns on.
    list.reprojection = scene::ReprojectionSettings{.flags = scene::reproject_lighting};
    c.ask(list.camera.view);
    // Motion blur and the upscaler's history need a frame before: the second of two is read, with
    // the camera moved so that the image has motion to blur.
    const Encoded first = encode(context_of(list, c.render));
    ASSERT_TRUE(first.stats) << to_string(first.stats.error());
    // Moved between the two frames, so that the second differs from the first by a known camera
    // step.
    list.camera.eye.x += 0.1f;
    const Encoded second = encode(context_of(list, c.render));
    ASSERT_TRUE(second.stats) << to_string(second.stats.error());
    std::ptrdiff_t last = -1;
    for (const char* pass : c.passes) {
      const std::ptrdiff_t at = index_of(second.names, pass);
      EXPECT_GE(at, 0) << pass;
      // Lists of up to four passes are in running order and each must come after the one before.
      // The case with six skips this and needs each pass only to be present.
      if (c.passes.size() <= 4) {
        EXPECT_GT(at, last) << pass << " in order";
        last = at;
      }
    }
    // The last listed effect has to be finished before the tonemap takes the image.
    EXPECT_GT(index_of(second.names, "tonemap"), index_of(second.names, c.passes.back()));
    // A pass whose output nobody used would be culled, so a count of zero shows that every added
    // effect is wired into the final image.
    EXPECT_EQ(second.stats->passes_culled, 0u);
    // The cube is drawn through every effect.
    const Texel centre = second.texels[(kSize / 2) * kSize + kSize / 2];
    EXPECT_GT(centre[0] + centre[1] + centre[2], 0.1f);
    for (const Texel& t : second.texels) ASSERT_TRUE(std::isfinite(t[0] + t[1] + t[2] + t[3]));
  }
}

// Runs one scene through combinations of the record's flags. The pyramid follows the on flag, the
// history also needs its own flag and reflections, and the opaque pass reads the visibility by the
// lighting flag alone.
TEST_F(VisibilityFrameGraph, TheViewsRecordChoosesWhatIsImportedAndWhoReadsIt) {
  namespace sc = scene;
  // The flags and the reflection mode go in; the four booleans are what the graph must show.
  struct Row {
    const char* name;
    std::optional<std::uint32_t> flags;
    std::uint32_t reflections;
    bool history, pyramid, lit_visibility, march_reads_history;
  };
  const std::uint32_t on = sc::reproject_on, kept = sc::reproject_history, lit = sc::reproject_lighting;
  // The last row has history, lighting and reflections but not the on flag: neither history nor
  // pyramid may appear, while the opaque pass still reads the visibility.
  const Row rows[] = {
      {"no record", std::nullopt, 1, false, false, false, false},
      {"lighting alone", lit, 0, false, false, true, false},
      {"on: the pyramid", on, 0, false, true, false, false},
      {"history asked, no reflections: no history texture", on | kept, 0, false, true, false, false},
      {"history with reflections", on | kept, 1, true, true, false, false},
      {"all three", on | kept | lit, 1, true, true, true, true},
      {"history and lighting without on", kept | lit, 1, false, false, true, false},
  };
  scene::FrameDrawList list = scene_list();
  list.camera.view.anti_aliasing = 0;
  // A preset is on in every row, so the visibility passes exist throughout and the rows differ in
  // what these passes and the opaque pass read.
  list.camera.view.ao_quality = 0;
  list.camera.view.ao_radius = 0.5f;
  list.camera.view.ao_power = 1.0f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    list.reflection_mode = row.reflections;
    // The list is reused, so the record of the row before must be removed; otherwise a row without
    // flags would inherit it.
    list.reprojection.reset();
    if (row.flags) {
      list.reprojection =
          sc::ReprojectionSettings{.flags = *row.flags, .step_budget = 6, .search_radius = 1.0f, .intensity = 1.0f};
    }
    const Encoded frame = encode(context_of(list));
    ASSERT_TRUE(frame.stats) << to_string(frame.stats.error());
    EXPECT_EQ(has_resource("scene-history"), row.history);
    EXPECT_EQ(has_resource("depth-pyramid"), row.pyramid);
    // The prepass fills the pyramid and the opaque pass uses it, so both links must come and go
    // together with the resource.
    EXPECT_EQ(writes("prepass", "depth-pyramid"), row.pyramid);
    EXPECT_EQ(reads("forward", "depth-pyramid"), row.pyramid);
    EXPECT_EQ(reads("forward", "scene-history"), row.history);
    EXPECT_EQ(reads("forward", "visibility"), row.lit_visibility);
    // The visibility pass needs the history for indirect light, which takes all three flags; with
    // history and reflections but no lighting flag, only the opaque pass reads it.
    EXPECT_EQ(reads("visibility", "scene-history"), row.march_reads_history);
    EXPECT_GE(index_of(frame.names, "visibility"), 0) << "the occlusion preset adds the passes";
    // Last frame's image is taken once the scene colour is final, before the post stack.
    const std::ptrdiff_t copy = index_of(frame.names, "scene-history");
    EXPECT_EQ(copy >= 0, row.history);
    if (copy >= 0) {
      EXPECT_TRUE(reads("scene-history", "scene-color"));
      EXPECT_TRUE(writes("scene-history", "scene-history"));
      // Between the opaque pass and the tonemap the colour is complete but not yet changed for
      // display, which is the state the next frame has to read.
      EXPECT_GT(copy, index_of(frame.names, "forward"));
      EXPECT_LT(copy, index_of(frame.names, "tonemap"));
    }
  }
}

// The first frame fills the history, the second reads it at intensity 0 as the reference, and the
// third reads it at intensity 4. Nothing in the scene moves, so the light is the only difference
// between the last two.
TEST_F(VisibilityFrameGraph, TheSecondFrameLightsItselfFromTheFirstFramesImage) {
  scene::FrameDrawList list = scene_list();
  list.camera.view.anti_aliasing = 0;  // a still image: frames compare texel for texel
  list.reflection_mode = 1;            // keeps last frame's colour
  scene::ReprojectionSettings record{
      .flags = scene::reproject_on | scene::reproject_history | scene::reproject_lighting,
      .step_budget = 8,
      .search_radius = 1.0f,
      .intensity = 0.0f};
  // The list gets a copy, so a later change to the record has no effect until it is assigned
  // again, as is done before the third frame.
  list.reprojection = record;
  FrameRenderer& frame = *renderer->frame_renderer;

  const Encoded first = encode(context_of(list));
  ASSERT_TRUE(first.stats) << to_string(first.stats.error());
  EXPECT_EQ(frame.ambient_visibility_mode, 1) << "an indirect source";
  EXPECT_TRUE(frame.visibility_uniform_written) << "no occlusion preset: the indirect light alone runs the passes";
  // At intensity 0 the passes run and read the history but add no light, which makes this a better
  // reference than a frame without them.
  const Encoded unlit = encode(context_of(list));
  ASSERT_TRUE(unlit.stats) << to_string(unlit.stats.error());
  EXPECT_TRUE(reads("visibility", "scene-history"));

  record.intensity = 4.0f;
  list.reprojection = record;
  const Encoded lit = encode(context_of(list));
  ASSERT_TRUE(lit.stats) << to_string(lit.stats.error());
  EXPECT_TRUE(reads("visibility", "scene-history"));
  EXPECT_EQ(lit.stats->passes_culled, 0u);
  // Light gathered from last frame's image only adds: nothing darker, and somewhere brighter.
  float brightest = 0.0f;
  for (std::size_t i = 0; i < lit.texels.size(); ++i) {
    for (std::size_t ch = 0; ch < 3; ++ch) {
      ASSERT_TRUE(std::isfinite(lit.texels[i][ch]));
      const float change = lit.texels[i][ch] - unlit.texels[i][ch];
      EXPECT_GE(change, -1.5f / 255.0f) << "texel " << i << " channel " << ch;
      brightest = std::max(brightest, change);
    }
  }
  EXPECT_GT(brightest, 2.0f / 255.0f) << "the indirect light shows";

  // Mode off: the passes leave the frame and the mode stays off.
  frame.ambient_visibility_mode = ambient_visibility_off;
  const Encoded off = encode(context_of(list));
  ASSERT_TRUE(off.stats) << to_string(off.stats.error());
  EXPECT_EQ(index_of(off.names, "visibility"), -1);
  EXPECT_FALSE(frame.visibility_uniform_written);
  // The first frame set the mode to 1 by itself; once it is off, encoding a frame with the same
  // record must not turn it on again.
  EXPECT_EQ(frame.ambient_visibility_mode, ambient_visibility_off);
}

}  // namespace visibility_graph_passes_test
