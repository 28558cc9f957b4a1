// The frame uniform block's CPU writer: every field read back by name through the WGSL structure
// on lavapipe, the rules of the frame camera's and the camera layers' copies, and the copies'
// places in the frame buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/scene_pass/scene_frame_block.h"
#include "framework/gpu_render/scene_pass/scene_frame_layout.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/math/transform.h"

namespace {

using namespace vesk_render;
using namespace vesk_render_testing;
namespace c = vesk_gpu::c;
using vesk_gpu::Backend;

// Padding, or a member added to the record alone, would change its size and stop the build here,
// before the tests view the record as plain floats.
static_assert(sizeof(FrameBlock) == frame_layout::block_bytes, "the record holds the block's floats and nothing else");

// The floats of the member named like the WGSL field.
std::span<float> frame_block_member(FrameBlock& b, std::string_view name) {
  // The span aliases the member, so writing through it changes the block.
  const auto of = [](auto& member) { return std::span<float>(reinterpret_cast<float*>(&member), sizeof(member) / 4); };
  if (name == "view_proj") return of(b.view_proj);
  if (name == "key") return of(b.key);
  if (name == "fill") return of(b.fill);
  if (name == "ambient_toon") return of(b.ambient_toon);
  if (name == "camera_pos") return of(b.camera_pos);
  if (name == "light_view_proj_cascade") return of(b.light_view_proj_cascade);
  if (name == "shadow_params") return of(b.shadow_params);
  if (name == "shadow_range") return of(b.shadow_range);
  if (name == "shadow_cascade") return of(b.shadow_cascade);
  if (name == "shadow_filter") return of(b.shadow_filter);
  if (name == "cascade_texel") return of(b.cascade_texel);
  if (name == "env_sky") return of(b.env_sky);
  if (name == "env_ground") return of(b.env_ground);
  if (name == "ibl_params") return of(b.ibl_params);
  if (name == "probe_params") return of(b.probe_params);
  if (name == "prev_view_proj") return of(b.prev_view_proj);
  if (name == "jitter") return of(b.jitter);
  if (name == "inv_view_proj") return of(b.inv_view_proj);
  if (name == "screen") return of(b.screen);
  if (name == "reflection") return of(b.reflection);
  if (name == "probes") return of(b.probes);
  if (name == "volume") return of(b.volume);
  if (name == "frame_view_proj") return of(b.frame_view_proj);
  if (name == "frame_eye") return of(b.frame_eye);
  if (name == "layer_id") return of(b.layer_id);
  if (name == "bend") return of(b.bend);
  if (name == "key_color") return of(b.key_color);
  if (name == "fill_color") return of(b.fill_color);
  // An unknown name gives an empty span, which the readback test's size assertion reports under
  // the field's name. A field added to the layout table therefore needs a line above.
  return {};
}

// Generates a compute shader that copies each vec4 of the uniform block into its own output slot,
// then compares the slots with the record. Because the shader reaches the values by WGSL field
// name, a moved, swapped or resized field fails under its own name, which a comparison of raw
// bytes could not show.
TEST(SceneFrameBlockWriter, EveryFieldReadsBackByNameThroughTheShaderStructure) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::vulkan));
  // Every float of the record distinct, member by member.
  FrameBlock block;
  // Whole numbers counting up from 1 stay exact in a float far beyond the block's 420 floats, so
  // exact equality can be used at the end.
  float next = 1.0f;
  for (const frame_layout::Field& field : frame_layout::fields) {
    const auto floats = frame_block_member(block, field.name);
    // A mismatch means the table and the record disagree; the comparison at the end would then
    // index past the span.
    ASSERT_EQ(floats.size(), field.vec4s * 4) << field.name;
    for (float& f : floats) f = next++;
  }
  const FrameBlockBytes bytes = frame_block_bytes(block);
  std::string program = "#import vesk::scene_view\nfn run(i: u32) {\n";
  struct Read {
    std::string_view field;
    std::size_t vec4;
  };
  // Maps an output slot back to its field and the vec4 inside it. While the program is being
  // built, its size is the next free slot, so a field's entries are added after its line is
  // written.
  std::vector<Read> reads;
  // Arrays are read in loops, which keeps the program (and its compile on the software
  // rasteriser) small.
  for (const frame_layout::Field& field : frame_layout::fields) {
    const std::string name = "u." + std::string(field.name);
    const std::string base = std::to_string(reads.size());
    switch (field.kind) {
      case frame_layout::FieldKind::vector: program += "  vesk_test_out[" + base + "] = " + name + ";\n"; break;
      case frame_layout::FieldKind::matrix:
      // Indexing a WGSL matrix gives a column as a vec4, just as indexing a vec4 array gives an
      // element, so one loop serves both.
      case frame_layout::FieldKind::vector_array:
        program += "  for (var k = 0u; k < " + std::to_string(field.vec4s) + "u; k++) { vesk_test_out[" + base +
                   "u + k] = " + name + "[k]; }\n";
        break;
      // k runs over the columns of all the matrices: k = 6 reads column 2 of matrix 1.
      case frame_layout::FieldKind::matrix_array:
        program += "  for (var k = 0u; k < " + std::to_string(field.vec4s) + "u; k++) { vesk_test_out[" + base +
                   "u + k] = " + name + "[k / 4u][k % 4u]; }\n";
        break;
    }
    for (std::size_t j = 0; j < field.vec4s; ++j) reads.push_back({field.name, j});
  }
  program += "}\n";
  // One slot is 16 bytes, so this shows that the table's fields add up to the whole block.
  ASSERT_EQ(reads.size() * 16, frame_layout::block_bytes);
  const Bound frame{0, 0, vesk_gpu::BufferRange{bytes_buffer(gpu, "frame block", c::buffer_usage::Uniform, bytes)}};
  // The single input vector only gives the kernel something to run on; the generated body does not
  // use i.
  auto out = run_kernel(gpu, program, ShaderDefs(), {{0, 0, 0, 0}}, reads.size(), {frame});
  ASSERT_TRUE(out) << out.error();
  for (std::size_t k = 0; k < reads.size(); ++k) {
    const auto floats = frame_block_member(block, reads[k].field);
    const Vec4 want{floats[reads[k].vec4 * 4], floats[reads[k].vec4 * 4 + 1], floats[reads[k].vec4 * 4 + 2],
                    floats[reads[k].vec4 * 4 + 3]};
    EXPECT_EQ((*out)[k], want) << reads[k].field << " vector " << reads[k].vec4;
  }
}

// A frame with two cascades computed, a perspective camera and sub-pixel jitter.
FrameBlockInputs frame_block_inputs() {
  FrameBlockInputs in;
  in.camera.eye = {1.0f, 4.0f, 9.0f};
  in.camera.aspect = 2.0f;
  in.width = 640;
  in.height = 320;
  in.jitter = {0.25f, -0.125f};
  in.shadow_settings.depth_bias = 0.003f;
  in.shadow_settings.soft_radius = 2.0f;
  in.shadow_settings.normal_bias = 1.5f;
  in.shadow_settings.cascade_split_lambda = 0.7f;
  in.shadow_settings.contact_length = 0.4f;
  in.shadow_settings.contact_thickness = 0.05f;
  // An off-diagonal entry in a different place tells each matrix from the other and from the
  // identity.
  vesk_math::Mat4 first = vesk_math::Mat4::identity(), second = vesk_math::Mat4::identity();
  first.at(3, 0) = 2.0f;
  second.at(3, 1) = 3.0f;
  in.shadows.cascades = {{first, 0.5f, 40.0f}, {second, 1.25f, 90.0f}};
  in.shadows.near = 0.5f;
  in.shadows.far = 120.0f;
  in.shadows.map_edge = 2048;
  in.reflections = {.mode = 1, .max_roughness = 0.6f, .thickness = 0.2f, .steps = 32, .intensity = 0.8f};
  return in;
}

// Uses one input record twice: first with shadows disabled and no cascade drawn, then with both
// turned on. The cascade matrices and their numbers must already be written in the first frame, so
// switching shadows off leaves that data in place.
TEST(SceneFrameBlockWriter, ShadowsOffKeepBiasRadiusAndTheComputedCascades) {
  FrameBlockInputs in = frame_block_inputs();
  in.shadow_settings.enabled = 0;
  in.shadows.cascade_rendered = false;
  const FrameBlock off = frame_camera_block(in);
  // Lanes 0 and 2 change from 0 to 1 between the two frames; the soft radius 2.0 in lane 3 stays.
  EXPECT_EQ(off.shadow_params, (FrameVec4{0.0f, 0.003f, 0.0f, 2.0f}));
  EXPECT_EQ(off.cascade_texel[0], (FrameVec4{0.5f, 40.0f, 0.0f, 0.0f}));
  EXPECT_EQ(off.cascade_texel[1], (FrameVec4{1.25f, 90.0f, 0.0f, 0.0f}));
  // Two cascades were computed, so the next slot must be zero rather than left unset.
  EXPECT_EQ(off.cascade_texel[2], (FrameVec4{}));
  EXPECT_EQ(off.light_view_proj_cascade[1], in.shadows.cascades[1].view_proj);
  EXPECT_EQ(off.shadow_cascade, (FrameVec4{2.0f, 0.7f, 0.0f, 2048.0f}));
  // Shadows on, a cascade drawn; negative biases read as 0; no map gives the edge 1.
  in.shadow_settings.enabled = 1;
  in.shadows.cascade_rendered = true;
  in.shadow_settings.depth_bias = -1.0f;
  in.shadows.map_edge.reset();
  const FrameBlock on = frame_camera_block(in);
  EXPECT_EQ(on.shadow_params, (FrameVec4{1.0f, 0.0f, 1.0f, 2.0f}));
  EXPECT_EQ(on.shadow_cascade[3], 1.0f);
}

// The cases change the filter, the device support or the atlas. Lane 0 selects PCSS and lane 1
// holds the tangent of half its angle, tan(0.1) here, about 0.1003. Both are 0 when PCSS is
// unsupported, so the block then reads as plain PCF. Lane 2 is the atlas edge, or 1 without one,
// and lane 3 is the normal bias of 1.5 from the shared inputs.
TEST(SceneFrameBlockWriter, ShadowFilterFollowsPcssSupportAndTheAtlas) {
  struct Case {
    const char* what;
    bool supported;
    shadow::ShadowFilter filter;
    std::optional<std::uint32_t> atlas;
    FrameVec4 want;
  };
  const float angle = 0.2f;
  const Case cases[] = {
      {"no atlas, PCF", true, shadow::Pcf{}, std::nullopt, {0.0f, 0.0f, 1.0f, 1.5f}},
      {"an atlas", true, shadow::Pcf{}, 1024u, {0.0f, 0.0f, 1024.0f, 1.5f}},
      {"PCSS supported", true, shadow::Pcss{angle}, std::nullopt, {1.0f, std::tan(angle / 2.0f), 1.0f, 1.5f}},
      {"PCSS unsupported", false, shadow::Pcss{angle}, std::nullopt, {0.0f, 0.0f, 1.0f, 1.5f}},
  };
  for (const Case& test : cases) {
    FrameBlockInputs in = frame_block_inputs();
    in.shadows.pcss_supported = test.supported;
    in.shadow_settings.filter = test.filter;
    in.shadows.atlas_edge = test.atlas;
    EXPECT_EQ(frame_camera_block(in).shadow_filter, test.want) << test.what;
  }
}

// With no previous matrix the block repeats the current one, so reprojection between the two finds
// no camera movement. A supplied matrix is passed through unchanged.
TEST(SceneFrameBlockWriter, WithoutHistoryThePreviousViewProjectionIsTheCurrentOne) {
  FrameBlockInputs in = frame_block_inputs();
  const FrameBlock fresh = frame_camera_block(in);
  EXPECT_EQ(fresh.prev_view_proj, fresh.view_proj);
  EXPECT_EQ(fresh.frame_view_proj, fresh.view_proj);
  EXPECT_EQ(fresh.view_proj, camera::camera_view_proj(in.camera));
  EXPECT_EQ(fresh.inv_view_proj, vesk_math::mat4_inverse(fresh.view_proj));
  vesk_math::Mat4 last = vesk_math::Mat4::identity();
  last.at(3, 2) = -4.0f;
  in.prev_view_proj = last;
  EXPECT_EQ(frame_camera_block(in).prev_view_proj, last);
}

// Combines the reflection mode, the pyramid and the capture flag with settings in and out of
// range. The screen vector is filled only with mode 1, a pyramid and no capture, and is all zero
// otherwise. The intensity follows a rule of its own: it survives a missing pyramid but not mode 0
// or a capture. The probes depend on the capture flag alone.
TEST(SceneFrameBlockWriter, ScreenReflectionsNeedModeOneAndThePyramidAndNeverACapture) {
  struct Case {
    const char* what;
    std::uint32_t mode;
    bool pyramid;
    bool capture;
    ScreenReflectionSettings settings;
    FrameVec4 screen;
    float intensity;
  };
  // Out of range in four settings: roughness 3 is held at 1, thickness -1 at 0, 1000 steps at 256
  // and intensity -2 at 0.
  const ScreenReflectionSettings wild{.mode = 0, .max_roughness = 3.0f, .thickness = -1.0f, .steps = 1000, .intensity = -2.0f};
  const ScreenReflectionSettings none_steps{.mode = 0, .max_roughness = 0.5f, .thickness = 0.1f, .steps = 0, .intensity = 0.8f};
  const Case cases[] = {
      {"on", 1, true, false, frame_block_inputs().reflections, {1.0f, 0.6f, 0.2f, 32.0f}, 0.8f},
      {"clamped", 1, true, false, wild, {1.0f, 1.0f, 0.0f, 256.0f}, 0.0f},
      {"zero steps mean one", 1, true, false, none_steps, {1.0f, 0.5f, 0.1f, 1.0f}, 0.8f},
      {"no pyramid", 1, false, false, frame_block_inputs().reflections, {}, 0.8f},
      {"mode 0", 0, true, false, frame_block_inputs().reflections, {}, 0.0f},
      {"a capture frame", 1, true, true, frame_block_inputs().reflections, {}, 0.0f},
  };
  for (const Case& test : cases) {
    FrameBlockInputs in = frame_block_inputs();
    in.reflections = test.settings;
    // The case's mode replaces the one inside its settings, so the mode 0 in the two constants
    // above has no effect.
    in.reflections.mode = test.mode;
    in.pyramid_available = test.pyramid;
    in.capture = test.capture;
    in.previous_image_valid = true;
    in.probes.count = 3;
    in.probes.vectors[0] = {1.0f, 2.0f, 3.0f, 4.0f};
    const FrameBlock b = frame_camera_block(in);
    EXPECT_EQ(b.screen, test.screen) << test.what;
    EXPECT_EQ(b.reflection[0], test.intensity) << test.what;
    EXPECT_EQ(b.reflection[2], test.capture ? 0.0f : 3.0f) << test.what << ": a capture frame has no probes";
    EXPECT_EQ(b.probes[0], (test.capture ? FrameVec4{} : FrameVec4{1.0f, 2.0f, 3.0f, 4.0f})) << test.what;
    EXPECT_EQ(b.reflection[3], 5.0f) << test.what;
  }
}

// The rows after the first each switch one condition the wrong way. A disabled contact shadow is
// written as length 0 in lane 2, while the shadow range 0.5 to 120 and the thickness 0.05 stay.
TEST(SceneFrameBlockWriter, ContactShadowsNeedThePyramidShadowsAndNoCapture) {
  struct Case {
    bool pyramid, enabled, capture;
    float length;
  };
  for (const Case& test : {Case{true, true, false, 0.4f}, Case{false, true, false, 0.0f},
                           Case{true, false, false, 0.0f}, Case{true, true, true, 0.0f}}) {
    FrameBlockInputs in = frame_block_inputs();
    in.pyramid_available = test.pyramid;
    in.shadow_settings.enabled = test.enabled ? 1 : 0;
    in.capture = test.capture;
    EXPECT_EQ(frame_camera_block(in).shadow_range, (FrameVec4{0.5f, 120.0f, test.length, 0.05f}))
        << test.pyramid << test.enabled << test.capture;
  }
}

TEST(SceneFrameBlockWriter, LightsEnvironmentAndVolumeTakeTheirPlaces) {
  FrameBlockInputs in = frame_block_inputs();
  in.key_light = {{0.0f, 1.0f, 0.0f}, 2.0f, {0.5f, 0.25f, 1.0f}};
  in.ambient = 0.3f;
  in.toon = true;
  in.environment = {.sky_color = {0.1f, 0.2f, 0.3f},
                    .ground_color = {0.4f, 0.5f, 0.6f},
                    .diffuse_intensity = -1.0f,
                    .specular_intensity = 0.7f,
                    .mip_bias = 0.5f,
                    .specular_max_mip = 6.0f,
                    .ibl_filled = true,
                    .probe_grid_weight = 0.25f};
  in.volume = std::array<float, 2>{0.5f, 80.0f};
  const FrameBlock b = frame_camera_block(in);
  EXPECT_EQ(b.key, (FrameVec4{0.0f, 1.0f, 0.0f, 2.0f}));
  // Colour times intensity 2: (0.5, 0.25, 1) becomes (1, 0.5, 2).
  EXPECT_EQ(b.key_color, (FrameVec4{1.0f, 0.5f, 2.0f, 0.0f}));
  EXPECT_EQ(b.ambient_toon, (FrameVec4{0.3f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(b.camera_pos, (FrameVec4{1.0f, 4.0f, 9.0f, 1.0f}));
  EXPECT_EQ(b.frame_eye, (FrameVec4{1.0f, 4.0f, 9.0f, 0.0f}));
  EXPECT_EQ(b.env_sky, (FrameVec4{0.1f, 0.2f, 0.3f, 0.0f}));
  EXPECT_EQ(b.env_ground, (FrameVec4{0.4f, 0.5f, 0.6f, 0.7f}));
  EXPECT_EQ(b.ibl_params, (FrameVec4{6.0f, 1.0f, 0.5f, 1.0f}));
  EXPECT_EQ(b.probe_params, (FrameVec4{0.25f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(b.volume, (FrameVec4{1.0f, 0.5f, 80.0f, 64.0f}));
  EXPECT_EQ(b.jitter, (FrameVec4{0.25f, -0.125f, 640.0f, 320.0f}));
  EXPECT_EQ(b.layer_id, (FrameVec4{}));
  // No bend was given, so the vector is zero; the bend formula returns the point unmoved at
  // curvature 0.
  EXPECT_EQ(b.bend, (FrameVec4{}));
  // A bend that is not cylindrical has a zero axis, which the bend formula reads as distance from
  // the camera in all horizontal directions.
  in.bend = camera::BendView{.curvature = 0.02f, .start = 10.0f, .cylindrical = false};
  EXPECT_EQ(frame_camera_block(in).bend, (FrameVec4{0.02f, 10.0f, 0.0f, 0.0f}));
}

// Two layers: one outside post, one inside it with a history of its own.
FrameBlockInputs layered_inputs() {
  FrameBlockInputs in = frame_block_inputs();
  in.pyramid_available = true;
  in.probes.count = 2;
  camera::FrameCamera first = in.camera, second = in.camera;
  first.eye = {-3.0f, 2.0f, 5.0f};
  second.eye = {0.0f, 10.0f, 1.0f};
  vesk_math::Mat4 last = vesk_math::Mat4::identity();
  last.at(3, 0) = 7.0f;
  in.layers = {{first, false, std::nullopt}, {second, true, last}};
  in.bend = camera::BendView{.curvature = 0.01f, .start = 5.0f, .cylindrical = true};
  return in;
}

// Builds each layer's block from the finished frame block and sorts its fields into those replaced
// by the layer's view, those cleared and those carried over. The frame camera's eye and matrix
// stay available in frame_eye and frame_view_proj, next to the layer's own view_proj.
TEST(SceneFrameBlockWriter, ACameraLayerReplacesItsViewAndKeepsTheFrameCamerasLookups) {
  const FrameBlockInputs in = layered_inputs();
  const FrameBlock frame = frame_camera_block(in);
  // If the frame had no screen reflections, a zero screen vector in the layer blocks would prove
  // nothing.
  ASSERT_EQ(frame.screen[0], 1.0f);
  for (std::size_t i = 0; i < in.layers.size(); ++i) {
    SCOPED_TRACE("layer " + std::to_string(i));
    const FrameBlockLayer& layer = in.layers[i];
    const FrameBlock b = camera_layer_block(frame, in, i);
    EXPECT_EQ(b.view_proj, camera::camera_view_proj(layer.camera));
    EXPECT_EQ(b.inv_view_proj, vesk_math::mat4_inverse(b.view_proj));
    // Layer 0 has no history and falls back to its own current matrix, not the frame camera's.
    EXPECT_EQ(b.prev_view_proj, layer.prev_view_proj.value_or(b.view_proj));
    EXPECT_EQ(b.camera_pos, (FrameVec4{layer.camera.eye.x, layer.camera.eye.y, layer.camera.eye.z, 1.0f}));
    EXPECT_EQ(b.screen, (FrameVec4{}));
    // The intensity in lane 0 drops to 0 while the probe count 2 is kept.
    EXPECT_EQ(b.reflection, (FrameVec4{0.0f, frame.reflection[1], 2.0f, 5.0f}));
    // The eye of the frame camera, with a last lane of 1 where the frame's own block has 0.
    EXPECT_EQ(b.frame_eye, (FrameVec4{1.0f, 4.0f, 9.0f, 1.0f}));
    EXPECT_EQ(b.frame_view_proj, frame.view_proj);
    // Numbered from 1, because 0 is the frame camera.
    EXPECT_EQ(b.layer_id, (FrameVec4{static_cast<float>(i + 1), 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(b.bend, camera::bend_shader_vector(in.bend->gpu_params(layer.camera)));
    EXPECT_EQ(b.shadow_params, frame.shadow_params);
    EXPECT_EQ(b.light_view_proj_cascade, frame.light_view_proj_cascade);
  }
  // Outside post the layer draws unjittered; the frame camera and a layer in post keep the jitter.
  EXPECT_EQ(camera_layer_block(frame, in, 0).jitter, (FrameVec4{0.0f, 0.0f, 640.0f, 320.0f}));
  EXPECT_EQ(camera_layer_block(frame, in, 1).jitter, (FrameVec4{0.25f, -0.125f, 640.0f, 320.0f}));
  EXPECT_EQ(frame.jitter, (FrameVec4{0.25f, -0.125f, 640.0f, 320.0f}));
}

// The aspect is that of the viewport in target pixels. The viewport holds two corners, so the left
// half of 200 x 100 is 100 x 100 with aspect 1, and (0.25, 0.5) to (0.75, 1) is 100 x 50 with
// aspect 2. A depth range replaces the camera's near and far; clearing keeps them.
TEST(SceneFrameBlockWriter, LayerCamerasTakeTheViewportsAspectAndTheirDepthRange) {
  camera::CameraLayer layer;
  layer.camera.near = 0.2f;
  layer.camera.far = 300.0f;
  struct Case {
    const char* what;
    std::optional<camera::LayerViewport> viewport;
    camera::LayerDepth depth;
    std::uint32_t width, height;
    float aspect, near, far;
  };
  const Case cases[] = {
      {"whole target", std::nullopt, camera::layer_depth::Clear{}, 200, 100, 2.0f, 0.2f, 300.0f},
      {"left half", camera::LayerViewport{0.0f, 0.0f, 0.5f, 1.0f}, camera::layer_depth::Clear{}, 200, 100, 1.0f, 0.2f,
       300.0f},
      {"a depth range", camera::LayerViewport{0.25f, 0.5f, 0.75f, 1.0f}, camera::layer_depth::Range{1.0f, 50.0f}, 200,
       100, 2.0f, 1.0f, 50.0f},
      {"an empty target counts as 1 x 1", std::nullopt, camera::layer_depth::Clear{}, 0, 0, 1.0f, 0.2f, 300.0f},
  };
  for (const Case& test : cases) {
    layer.viewport = test.viewport;
    layer.depth = test.depth;
    const camera::FrameCamera resolved = layer_camera(layer, test.width, test.height);
    EXPECT_EQ(resolved.aspect, test.aspect) << test.what;
    EXPECT_EQ(resolved.near, test.near) << test.what;
    EXPECT_EQ(resolved.far, test.far) << test.what;
    EXPECT_EQ(resolved.eye, layer.camera.eye) << test.what;
  }
}

// Two layers give three blocks in the frame buffer: at 0, one stride and two strides.
TEST(SceneFrameBlockWriter, TwoLayersWriteThreeBlocksAtTheirStrides) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::vulkan));
  constexpr std::uint64_t stride = 1792;  // 1680 rounded up to the 256-byte offset alignment
  const FrameBlockInputs in = layered_inputs();
  auto buffer = gpu.device.create_buffer(
      {"scene-frame", c::buffer_usage::Uniform | c::buffer_usage::CopyDst | c::buffer_usage::CopySrc, 3 * stride});
  ASSERT_TRUE(buffer) << buffer.error();
  write_frame_blocks(gpu.device, *buffer, stride, in);
  auto pending = gpu_readback_buffer(gpu, *buffer, 3 * stride, 3 * stride);
  ASSERT_TRUE(pending);
  auto bytes = wait_for_readback(*pending);
  ASSERT_TRUE(bytes);
  const FrameBlock frame = frame_camera_block(in);
  const FrameBlockBytes want[] = {frame_block_bytes(frame), frame_block_bytes(camera_layer_block(frame, in, 0)),
                                  frame_block_bytes(camera_layer_block(frame, in, 1))};
  for (std::size_t i = 0; i < 3; ++i) {
    // Compares only the bytes of the block; the gap up to the next stride is left out.
    EXPECT_EQ(std::memcmp(bytes->data() + i * stride, want[i].data(), want[i].size()), 0) << "block " << i;
    float layer_id = 0;
    // Reading the id at its own offset shows the order separately: frame camera 0, then layers 1
    // and 2.
    std::memcpy(&layer_id, bytes->data() + i * stride + frame_layout::layer_id, 4);
    EXPECT_EQ(layer_id, static_cast<float>(i));
  }
}

// The 4096-byte buffer has room for three blocks even at this stride, which leaves the stride
// itself as the reason to stop: at 1024, below the block's 1680 bytes, a layer's block would
// overwrite the end of the one before it.
TEST(SceneFrameBlockWriterDeathTest, AStrideBelowTheBlockStops) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::null));
  auto buffer = gpu.device.create_buffer({"scene-frame", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, 4096});
  ASSERT_TRUE(buffer);
  const FrameBlockInputs in = layered_inputs();
  EXPECT_DEATH(write_frame_blocks(gpu.device, *buffer, 1024, in), "the layer stride is below the frame block");
}

}  // namespace
