// The scene shader library's layouts and formulas on lavapipe, against CPU twins written from
// their rules (scene_formula_twins.h). Each test is one small dispatch (or a few over the same
// program), so the whole file stays quick on the software rasteriser.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/gpu_render/scene_pass/scene_frame_layout.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/scene_formula_twins.h"

namespace {

using namespace vesk_render;
using namespace vesk_render_testing;
namespace c = vesk_gpu::c;
using vesk_gpu::Backend;

constexpr std::size_t uniforms_bytes = frame_layout::block_bytes;

// The frame block as bytes, with vectors written at their offsets.
struct UniformBlock {
  // One float per four bytes of the block, all zero at first, so a test sets just the vectors its
  // formula reads.
  std::vector<float> words = std::vector<float>(uniforms_bytes / 4, 0.0f);
  // The offset is in bytes, must be a multiple of 4 and must leave room for 16 bytes. Offset 32,
  // for example, writes words 8 to 11. Returning the block lets calls be chained.
  UniformBlock& set(std::size_t offset, Vec4 value) {
    std::memcpy(&words[offset / 4], value.data(), sizeof(Vec4));
    return *this;
  }
  // The buffer is made from the words as they stand at this call, so every set has to come before
  // it.
  Bound bind(const GpuContext& gpu) const {
    return {0, 0, vesk_gpu::BufferRange{bytes_buffer(gpu, "frame block", c::buffer_usage::Uniform, as_bytes_of(words))}};
  }
};

constexpr std::size_t at_camera_pos = frame_layout::camera_pos, at_light_view_proj = frame_layout::light_view_proj_cascade,
                      at_shadow_params = frame_layout::shadow_params, at_shadow_range = frame_layout::shadow_range,
                      at_shadow_cascade = frame_layout::shadow_cascade, at_shadow_filter = frame_layout::shadow_filter,
                      at_cascade_texel = frame_layout::cascade_texel, at_frame_view_proj = frame_layout::frame_view_proj,
                      at_bend = frame_layout::bend;

// The tolerance is absolute for wanted values up to 1 and relative above that. With 1e-5, a wanted
// 1000 may be off by 0.01, a wanted 0.001 by 1e-5.
void expect_near4(const Vec4& got, const Vec4& want, float tolerance, const std::string& what) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(got[k], want[k], tolerance * std::max(1.0f, std::abs(want[k]))) << what << " [" << k << "]";
  }
}

#define VESK_LAVAPIPE_OR_END(gpu) VESK_CONTEXT_OR_END(gpu, shared_context(Backend::vulkan))

// Generates a shader that reads chosen vectors by field name, while every float of the block holds
// a value that tells its position. A field that the shader places elsewhere than the table does
// then reads back the wrong numbers.
TEST(SceneFrameBlock, EveryFieldReadsBackFromItsTableOffset) {
  VESK_LAVAPIPE_OR_END(gpu);
  // The frame block's table (shared with its CPU writer): offset and size in vec4s. Matrices
  // read column by column.
  using frame_layout::Field;
  using frame_layout::FieldKind;
  const auto& fields = frame_layout::fields;
  // A field's first and last vector pin its offset and its size; reading only those keeps the
  // program (and its compile on the software rasteriser) small.
  std::string program = "#import vesk::scene_view\nfn run(i: u32) {\n";
  std::vector<std::pair<std::string, std::size_t>> reads;  // (WGSL access, byte offset)
  for (const Field& field : fields) {
    const std::string name = "u." + std::string(field.name);
    std::vector<std::size_t> picked;
    // Stepping by 5 moves on one matrix and one column at a time. For four matrices it picks
    // vectors 0, 5, 10 and 15, which are column 0 of the first, column 1 of the second and so on.
    if (field.kind == FieldKind::matrix_array) {
      for (std::size_t j = 0; j < field.vec4s; j += 5) picked.push_back(j);  // a column of each matrix
    } else {
      // A field of a single vector is read once; longer ones add their last vector.
      picked.push_back(0);
      if (field.vec4s > 1) picked.push_back(field.vec4s - 1);
    }
    for (const std::size_t j : picked) {
      std::string access = name;
      // A plain vector gets no index, a matrix is indexed by column and a vector array by element.
      // In a matrix array, vector 5 becomes [1][1].
      if (field.kind == FieldKind::matrix || field.kind == FieldKind::vector_array) access += "[" + std::to_string(j) + "]";
      if (field.kind == FieldKind::matrix_array) access += "[" + std::to_string(j / 4) + "][" + std::to_string(j % 4) + "]";
      // The output slot is the number of reads so far, so this line must run before the read is
      // appended below.
      program += "  vesk_test_out[" + std::to_string(reads.size()) + "] = " + access + ";\n";
      reads.emplace_back(access, field.offset + 16 * j);
    }
  }
  program += "}\n";
  // The field sizes have to add up to the whole block, so a gap, or a field left out of the table,
  // stops the test before any shader runs.
  std::size_t total = 0;
  for (const Field& field : fields) total += field.vec4s * 16;
  ASSERT_EQ(total, uniforms_bytes);
  UniformBlock block;
  // Word w holds w + 1, so no word is zero and each is distinct. Floats hold whole numbers of this
  // size exactly, which allows the exact comparison below.
  for (std::size_t w = 0; w < block.words.size(); ++w) block.words[w] = static_cast<float>(w + 1);
  // The single input is a dummy: one invocation writes all the outputs, which is why the outputs
  // per input are set to the number of reads.
  auto out = run_kernel(gpu, program, ShaderDefs(), {{0, 0, 0, 0}}, reads.size(), {block.bind(gpu)});
  ASSERT_TRUE(out) << out.error();
  for (std::size_t k = 0; k < reads.size(); ++k) {
    // Byte offsets become word indices here. A vector at byte 112 starts at word 28 and is
    // expected to read 29, 30, 31, 32.
    const std::size_t word = reads[k].second / 4;
    const Vec4 want{block.words[word], block.words[word + 1], block.words[word + 2], block.words[word + 3]};
    EXPECT_EQ((*out)[k], want) << reads[k].first << " at byte " << reads[k].second;
  }
}

TEST(SceneFormulas, BendLeavesNearAndUncurvedPointsBitForBit) {
  VESK_LAVAPIPE_OR_END(gpu);
  const std::string program =
      "#import vesk::scene_view\nfn run(i: u32) { vesk_test_out[i] = vec4<f32>(vesk_bend(vesk_test_in[i].xyz), 0.0); }\n";
  // The first point has a tiny x beside a huge z. Taking off the camera's x of 1 and adding it
  // back would turn 1e-30 into 0, so only a shader that leaves x alone passes the bit test.
  const std::vector<Vec4> points = {{1.0e-30f, -123.456f, 7.0e5f, 0},
                                    {3.25f, 0.1f, -2.5f, 0},
                                    {-40.0f, 2.0f, 31.0f, 0},
                                    {12.0f, 5.0f, 2.0f, 0},
                                    {1.0f, 9.0f, 8.0f, 0}};
  struct Case {
    const char* label;
    Vec4 bend;
  };
  const Case cases[] = {{"curvature 0", {0.0f, 3.0f, 0.6f, 0.8f}},
                        {"spherical", {0.02f, 10.0f, 0.0f, 0.0f}},
                        {"cylindrical", {0.02f, 10.0f, 0.6f, 0.8f}}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    UniformBlock block;
    // The camera stands at x = 1, z = 2. The bend vector holds the curvature, the distance that
    // stays flat, and a horizontal axis, where a zero axis means bending in all directions.
    block.set(at_camera_pos, {1.0f, 5.0f, 2.0f, 0.0f}).set(at_bend, test.bend);
    auto out = run_kernel(gpu, program, ShaderDefs(), points, 1, {block.bind(gpu)});
    ASSERT_TRUE(out) << out.error();
    for (std::size_t k = 0; k < points.size(); ++k) {
      const twins::Vec3 p{points[k][0], points[k][1], points[k][2]};
      const twins::Vec3 want = twins::bend(p, 1.0f, 2.0f, test.bend);
      const float rx = p[0] - 1.0f, rz = p[2] - 2.0f;
      // Spherical bending measures the horizontal distance from the camera, cylindrical bending
      // only the part along the axis. The point (12, 5, 2) is 11 away, so it bends in the
      // spherical case, but 11 × 0.6 = 6.6 is within 10 and it stays put in the cylindrical one.
      const bool near = test.bend[2] == 0.0f ? std::sqrt(rx * rx + rz * rz) <= test.bend[1]
                                             : std::abs(rx * test.bend[2] + rz * test.bend[3]) <= test.bend[1];
      if (test.bend[0] == 0.0f || near) {
        // Unmoved: the very bits of the input.
        for (int a = 0; a < 3; ++a) {
          // Comparing bits is stricter than comparing floats, which would take -0 and 0 as equal.
          EXPECT_EQ(std::bit_cast<std::uint32_t>((*out)[k][a]), std::bit_cast<std::uint32_t>(p[a])) << k << "/" << a;
        }
      } else {
        // Bending must lower a point. This is checked apart from the twin, so a wrong sign shared
        // by shader and twin would still fail.
        EXPECT_LT((*out)[k][1], p[1]) << k;
        expect_near4((*out)[k], {want[0], want[1], want[2], 0.0f}, 1e-5f, "point " + std::to_string(k));
      }
    }
  }
}

TEST(SceneFormulas, FrameWordAndSkinWeights) {
  VESK_LAVAPIPE_OR_END(gpu);
  // Each input serves twice: as four blend weights and, through its first two numbers, as a packed
  // frame. It writes five vectors, the four columns of the blended matrix and then the unpacked
  // frame.
  const std::string program = R"wgsl(#import vesk::vertex_pack
#import vesk::skin_palette
fn run(i: u32) {
  let v = vesk_test_in[i];
  let m = vesk_skin_blend(1u, vec4<u32>(0u, 1u, 0u, 1u), v);
  let f = vesk_unpack_frame(v.xy);
  vesk_test_out[i * 5u] = m[0];
  vesk_test_out[i * 5u + 1u] = m[1];
  vesk_test_out[i * 5u + 2u] = m[2];
  vesk_test_out[i * 5u + 3u] = m[3];
  vesk_test_out[i * 5u + 4u] = vec4<f32>(f.baked, f.handed, f.tile_uv);
}
)wgsl";
  // Three palette matrices; the blend starts at matrix 1, so matrix 0 must never show.
  std::vector<float> palette(48);
  // Matrix 0 is filled with 1000, which would swamp a blend that ignored the starting index. The
  // other words hold their own index, so every column and row is distinct.
  for (std::size_t k = 0; k < palette.size(); ++k) palette[k] = k < 16 ? 1000.0f : static_cast<float>(k);
  const Bound joints{1, 1, vesk_gpu::BufferRange{bytes_buffer(gpu, "palette", c::buffer_usage::Storage,
                                                              as_bytes_of(palette))}};
  // The weights (2, 2) do not add up to 1 and have to be normalised. The all-zero row checks that
  // this does not divide by zero, and the last row matters for its frame alone.
  const std::vector<Vec4> inputs = {{2.0f, 2.0f, 0.0f, 0.0f},
                                    {0.5f, 0.5f, 0.0f, 0.0f},
                                    {0.0f, 0.0f, 0.0f, 0.0f},
                                    {-0.75f, 4.0f / 32767.0f, 0.25f, 0.0f}};
  auto out = run_kernel(gpu, program, ShaderDefs(), inputs, 5, {joints});
  ASSERT_TRUE(out) << out.error();
  for (std::size_t col = 0; col < 4; ++col) {
    Vec4 half_each{};
    // Matrices are stored column by column, 16 floats each, so the two blended ones start at words
    // 16 and 32. The first element is 0.5 × 16 + 0.5 × 32 = 24.
    for (int r = 0; r < 4; ++r) half_each[r] = 0.5f * palette[16 + col * 4 + r] + 0.5f * palette[32 + col * 4 + r];
    expect_near4((*out)[col], half_each, 1e-6f, "weights (2, 2, 0, 0)");
    // Outputs 0 to 3 belong to the first input and 5 to 8 to the second. They must agree exactly,
    // since both weight sets normalise to the same halves.
    EXPECT_EQ((*out)[col], (*out)[5 + col]) << "(2, 2, 0, 0) acts as (0.5, 0.5, 0, 0)";
    EXPECT_EQ((*out)[10 + col], (Vec4{0, 0, 0, 0})) << "zero weights give the zero matrix";
  }
  // A negative frame x: handedness -1, baked length |x|; four tiles give (1, 1/4).
  EXPECT_EQ((*out)[19], (Vec4{0.75f, -1.0f, 1.0f, 0.25f}));
  // Output 4 is the frame of the first input. Its x is +2, so the handedness is 1 and the baked
  // length 2.
  EXPECT_EQ((*out)[4][1], 1.0f);
  EXPECT_EQ((*out)[4][0], 2.0f);
}

TEST(SceneFormulas, ClusterLightRadianceAgainstItsTwin) {
  VESK_LAVAPIPE_OR_END(gpu);
  // A case takes five inputs, four for the light and one for the point. Only every fifth
  // invocation works, reading the four inputs after its own; the others return at once.
  const std::string program = R"wgsl(#import vesk::scene_view
#import vesk::lights
fn run(i: u32) {
  if (i % 5u != 0u) {
    return;
  }
  let light = ClusterLightGpu(vesk_test_in[i], vesk_test_in[i + 1u], vesk_test_in[i + 2u], vesk_test_in[i + 3u]);
  let incident = vesk_cluster_light(light, vesk_test_in[i + 4u].xyz);
  vesk_test_out[i] = vec4<f32>(incident.radiance, 0.0);
  vesk_test_out[i + 1u] = vec4<f32>(incident.direction, 0.0);
}
)wgsl";
  using Light = std::array<Vec4, 4>;
  struct Case {
    const char* label;
    Light light;
    Vec4 point;
    bool dark;
  };
  const Vec4 colour{1.0f, 0.5f, 0.25f, 4.0f};
  // The cone points straight down, with 0.95 and 0.9 as its cosines. The spot case at (0.2, -1, 0)
  // makes a cosine of about 0.98 with the axis and so lies inside both. A 1 in the last vector's
  // second number marks a spot; with 0 the cone is ignored.
  const Vec4 down_cone{0.0f, -1.0f, 0.0f, 0.95f};
  const Case cases[] = {
      {"zero radius", {{{0, 0, 0, 0}, colour, down_cone, {0.9f, 0, 0, 0}}}, {0.5f, 0, 0, 0}, true},
      {"beyond the radius", {{{0, 0, 0, 2}, colour, down_cone, {0.9f, 0, 0, 0}}}, {0, -3, 0, 0}, true},
      {"point light behind its cone", {{{0, 0, 0, 4}, colour, down_cone, {0.9f, 0, 0, 0}}}, {0, 1, 0, 0}, false},
      {"spot inside the cone", {{{0, 0, 0, 4}, colour, down_cone, {0.9f, 1, 0, 0}}}, {0.2f, -1, 0, 0}, false},
      {"spot outside the cone", {{{0, 0, 0, 4}, colour, down_cone, {0.9f, 1, 0, 0}}}, {0, 1, 0, 0}, true},
  };
  // The order has to match the shader's reads: the light's four vectors, then the point.
  std::vector<Vec4> inputs;
  for (const Case& test : cases) {
    inputs.insert(inputs.end(), test.light.begin(), test.light.end());
    inputs.push_back(test.point);
  }
  auto out = run_kernel(gpu, program, ShaderDefs().with_value("CLUSTER_UNIFORM_LIGHTS", 4), inputs, 1);
  ASSERT_TRUE(out) << out.error();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& test = cases[k];
    const twins::Vec3 want = twins::cluster_light(
        {test.light[0], test.light[1], test.light[2], test.light[3]}, {test.point[0], test.point[1], test.point[2]});
    // Case k starts at input 5k and there is one output per input, so its radiance is at 5k. The
    // point light, case 2, is therefore output 10.
    const Vec4& got = (*out)[5 * k];
    expect_near4(got, {want[0], want[1], want[2], 0.0f}, 1e-5f, test.label);
    if (test.dark) {
      // Dark cases must be exactly zero; the tolerance above would let a faint leak through.
      EXPECT_EQ(got, (Vec4{0, 0, 0, 0})) << test.label;
    } else {
      EXPECT_GT(got[0], 0.0f) << test.label;
    }
  }
  // The point light ignores the cone: its radiance is the range falloff alone, (1 - 1/4)^2.
  EXPECT_NEAR((*out)[10][0], 4.0f * 0.5625f, 1e-5f);
}

TEST(SceneFormulas, CascadeSelectionAndKeyShadow) {
  VESK_LAVAPIPE_OR_END(gpu);
  const std::string index_program = R"wgsl(#import vesk::scene_view
#import vesk::shadows
fn run(i: u32) {
  let depth = vesk_test_in[i].x;
  vesk_test_out[i] = vec4<f32>(f32(vesk_shadow_cascade_index(0.5, 100.0, 1u, 0.7, depth)),
                               f32(vesk_shadow_cascade_index(0.5, 100.0, 4u, 0.7, depth)),
                               vesk_shadow_split(0.5, 100.0, 4u, 0.7, 1u), 0.0);
}
)wgsl";
  // The depths run from the near distance of 0.5 to 500, well beyond the far distance of 100, so
  // the index is also checked outside the range.
  const std::vector<Vec4> depths = {{0.5f, 0, 0, 0}, {3.0f, 0, 0, 0}, {20.0f, 0, 0, 0}, {60.0f, 0, 0, 0}, {500.0f, 0, 0, 0}};
  auto index = run_kernel(gpu, index_program, ShaderDefs(), depths, 1);
  ASSERT_TRUE(index) << index.error();
  for (std::size_t k = 0; k < depths.size(); ++k) {
    // With one cascade the index has to stay 0 at every depth, including those past the far
    // distance.
    EXPECT_EQ((*index)[k][0], 0.0f) << "one cascade, depth " << depths[k][0];
    EXPECT_EQ((*index)[k][1], static_cast<float>(twins::shadow_cascade_index(0.5f, 100.0f, 4, 0.7f, depths[k][0])))
        << "four cascades, depth " << depths[k][0];
    EXPECT_NEAR((*index)[k][2], twins::shadow_split(0.5f, 100.0f, 4, 0.7f, 1), 1e-3f);
  }

  // An empty (zero) shadow map shadows every receiver inside the cascade, so a lit result can
  // only come from the far-distance and disabled rules.
  const std::string shadow_program = R"wgsl(#import vesk::scene_view
#import vesk::shadows
fn run(i: u32) {
  vesk_test_out[i] = vec4<f32>(vesk_key_shadow(vesk_test_in[i].xyz, vec3<f32>(0.0, 1.0, 0.0)), 0.0, 0.0, 0.0);
}
)wgsl";
  // Nothing is ever written to this texture, and WebGPU textures read as zero until they are. That
  // zero depth is what makes it shadow everything.
  auto depth_map = gpu.device.create_texture(
      {"shadow map", c::texture_usage::TextureBinding, 4, 4, c::WGPUTextureFormat::Depth32Float, 1, 1, 2});
  // With the Less comparison a receiver is lit when its depth is below the stored one. Here 0.5 <
  // 0 is false, so every tap inside the map is in shadow.
  auto sampler = gpu.device.create_sampler({.label = "shadow compare", .compare = c::WGPUCompareFunction::Less});
  const auto block_with = [&](float enabled) {
    UniformBlock block;
    // Cascades see x and y within ±10 at a constant depth of 0.5; the frame camera's view depth
    // is z + 10.
    for (std::size_t layer = 0; layer < 4; ++layer) {
      // All four cascades get the same matrix and texel size, so the result does not depend on
      // which one the shader picks.
      const std::size_t m = at_light_view_proj + 64 * layer;
      // The third column is zero, so z has no effect on the map position or the depth. The point
      // (1, 2, 70) lands at (0.1, 0.2) with depth 0.5, inside the map, which leaves distance as
      // the one reason for it to be lit.
      block.set(m, {0.1f, 0, 0, 0}).set(m + 16, {0, 0.1f, 0, 0}).set(m + 32, {0, 0, 0, 0}).set(m + 48, {0, 0, 0.5f, 1});
      block.set(at_cascade_texel + 16 * layer, {0.01f, 1.0f, 0, 0});
    }
    block.set(at_frame_view_proj, {1, 0, 0, 0})
        .set(at_frame_view_proj + 16, {0, 1, 0, 0})
        .set(at_frame_view_proj + 32, {0, 0, 1, 1})
        .set(at_frame_view_proj + 48, {0, 0, 0, 10});
    // The third number is the shadow strength: full shadow leaves 1 - 0.8 = 0.2 of the light, the
    // value expected below.
    block.set(at_shadow_params, {enabled, 0.001f, 0.8f, 0.0f})
        .set(at_shadow_range, {0.5f, 50.0f, 0, 0})
        .set(at_shadow_cascade, {1.0f, 0.5f, 0.1f, 4.0f})
        .set(at_shadow_filter, {0, 0, 0, 0});
    return block;
  };
  // With view depth z + 10 these points lie at 10, 80 and 49.5, against a shadow far distance of
  // 50.
  const std::vector<Vec4> points = {{0, 0, 0, 0}, {1, 2, 70, 0}, {2, 0, 39.5f, 0}};
  // The second pass changes nothing but the enabled flag, and then every point must be fully lit
  // although the map is still all zero.
  for (const float enabled : {1.0f, 0.0f}) {
    SCOPED_TRACE(enabled > 0.5f ? "enabled" : "disabled");
    auto out = run_kernel(gpu, shadow_program, ShaderDefs(), points, 1,
                          {block_with(enabled).bind(gpu), {0, 3, vesk_gpu::create_view(depth_map)}, {0, 4, sampler}});
    ASSERT_TRUE(out) << out.error();
    EXPECT_NEAR((*out)[0][0], enabled > 0.5f ? 0.2f : 1.0f, 1e-6f) << "within the range";
    EXPECT_EQ((*out)[1][0], 1.0f) << "beyond the shadow far distance";
    EXPECT_NEAR((*out)[2][0], enabled > 0.5f ? 0.2f : 1.0f, 1e-6f) << "just within the far distance";
  }
}

TEST(SceneFormulas, StylisedSkyBelowTheHorizonIsTheHorizonColour) {
  VESK_LAVAPIPE_OR_END(gpu);
  // Inputs 0 to 25 describe one sky and the rest are view directions. Invocation 0 does all the
  // work in a loop and stores each result at its direction's own index, so the first one is output
  // 26.
  const std::string program = R"wgsl(#import vesk::stylised_sky
fn run(i: u32) {
  if (i != 0u) {
    return;
  }
  var sky: VeskStylisedSky;
  sky.zenith = vesk_test_in[0];
  sky.middle = vesk_test_in[1];
  sky.horizon = vesk_test_in[2];
  sky.haze = vesk_test_in[3];
  sky.cloud = vesk_test_in[4];
  sky.disc = vesk_test_in[5];
  sky.params = vesk_test_in[6];
  sky.bands = vesk_test_in[7];
  sky.disc_dir = vesk_test_in[8];
  sky.disc_edge = vesk_test_in[9];
  for (var k = 0u; k < 16u; k = k + 1u) {
    sky.clouds[k] = vesk_test_in[10u + k];
  }
  for (var k = 26u; k < arrayLength(&vesk_test_in); k = k + 1u) {
    vesk_test_out[k] = vec4<f32>(vesk_sky_stylised(sky, normalize(vesk_test_in[k].xyz)), 0.0);
  }
}
)wgsl";
  // The fourth number is 0 because the shader writes 0 there and the exact comparison below covers
  // all four.
  const Vec4 zenith{0.1f, 0.2f, 0.9f, 0}, horizon{0.8f, 0.7f, 0.6f, 0};
  std::vector<Vec4> inputs = {zenith, {0.3f, 0.4f, 0.8f, 0}, horizon, {0.9f, 0.9f, 0.9f, 0},
                              {1, 1, 1, 0}, {1, 0.9f, 0.5f, 0},
                              {0.3f, 0.5f, 0.05f, 1},     // haze to 0.3 rad, strength 0.5, band edge 0.05
                              {0.1f, 0.6f, 0.05f, 1.0f},  // bands, cloud edge 0.05, cloud opacity 1
                              {0.0f, -0.3f, 0.95f, 0.4f},  // a disc below the horizon, radius 0.4
                              {0.02f, 3.0f, 0, 0}};        // disc edge, three clouds
  // Clouds just below the horizon in front of the downward directions.
  for (int k = 0; k < 16; ++k) inputs.push_back({1.5707963f, -0.1f, 0.5f, 0});
  // The second direction is the centre of the disc, and the third lies just under the horizon,
  // about 0.26 rad from that centre. Disc or clouds would therefore show here if they were drawn
  // below the horizon.
  const std::vector<Vec4> directions = {{0, -1, 0, 0}, {0.0f, -0.3f, 0.95f, 0}, {0.0f, -0.05f, 1.0f, 0}, {0, 1, 0, 0}};
  inputs.insert(inputs.end(), directions.begin(), directions.end());
  auto out = run_kernel(gpu, program, ShaderDefs(), inputs, 1);
  ASSERT_TRUE(out) << out.error();
  // Equality is exact, so not even a trace of haze, cloud or disc may be mixed in.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ((*out)[26 + k], horizon) << "downward direction " << k;
  // Straight up, past both bands and the haze, with neither clouds nor the disc there: the zenith.
  expect_near4((*out)[29], zenith, 1e-6f, "zenith");
}

TEST(SceneFormulas, EncodedLutPackingInvertsUpToTheDitherAndIsOtherwiseTheIdentity) {
  VESK_LAVAPIPE_OR_END(gpu);
  // Each value is packed and unpacked both ways, as a volume entry and as a sky entry. The spare
  // fourth numbers carry the two dither functions, so one run checks those too.
  const std::string program = R"wgsl(#import vesk::lut_pack
fn run(i: u32) {
  let v = vesk_test_in[i];
  let frag = vec2<f32>(f32(i) * 7.0 + 3.5, f32(i) * 3.0 + 0.5);
  let packed = vesk_volume_pack(v, frag);
  let sky = vesk_sky_pack(v.rgb, frag);
  vesk_test_out[i * 4u] = packed;
  vesk_test_out[i * 4u + 1u] = vesk_volume_unpack(packed);
  vesk_test_out[i * 4u + 2u] = vec4<f32>(sky, vesk_display_dither(frag));
  vesk_test_out[i * 4u + 3u] = vec4<f32>(vesk_sky_unpack(sky), vesk_dither(frag));
}
)wgsl";
  // Some values lie outside the encoded range on purpose: 10 is above the volume limit of 4 and
  // has to clamp, while it still fits the sky limit of 16.
  const std::vector<Vec4> values = {{0.5f, 2.0f, 3.9f, 0.3f}, {0.0f, 0.01f, 1.0f, 1.0f}, {10.0f, 0.2f, 15.0f, 0.7f},
                                    {0.001f, 4.0f, 12.5f, 0.0f}};
  // Without the ENCODED_LUTS define, packing must change nothing, not even values above the
  // limits, and the display dither must be 0.
  auto identity = run_kernel(gpu, program, ShaderDefs(), values, 4);
  ASSERT_TRUE(identity) << identity.error();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Vec4& v = values[i];
    EXPECT_EQ((*identity)[4 * i], v);
    EXPECT_EQ((*identity)[4 * i + 1], v);
    EXPECT_EQ((*identity)[4 * i + 2], (Vec4{v[0], v[1], v[2], 0.0f}));
    EXPECT_EQ((*identity)[4 * i + 3][0], v[0]);
  }
  auto encoded = run_kernel(gpu, program, ShaderDefs().with("ENCODED_LUTS"), values, 4);
  ASSERT_TRUE(encoded) << encoded.error();
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    const Vec4& v = values[i];
    const Vec4& packed = (*encoded)[4 * i];
    const Vec4& volume = (*encoded)[4 * i + 1];
    const Vec4& sky = (*encoded)[4 * i + 2];
    const Vec4& sky_back = (*encoded)[4 * i + 3];
    // The pixel position repeats the formula in the shader above, so the two have to be changed
    // together. Value 2, for example, uses pixel (17.5, 6.5).
    const float dither = twins::dither(static_cast<float>(i) * 7.0f + 3.5f, static_cast<float>(i) * 3.0f + 0.5f);
    EXPECT_NEAR(sky_back[3], dither, 1e-4f);
    EXPECT_NEAR(sky[3], dither / 255.0f, 1e-6f);
    for (int ch = 0; ch < 3; ++ch) {
      // Back in the encoded domain, the round trip is off by at most the dither step.
      const float stored = std::sqrt(std::clamp(v[ch] / 4.0f, 0.0f, 1.0f));
      // The stored form is the square root of the value over 4: 2 becomes sqrt(0.5), about 0.707,
      // and 10 clamps to 1. Taking the root again compares in that domain, where the allowed error
      // is the same for dark and bright values.
      EXPECT_NEAR(std::sqrt(volume[ch] / 4.0f), stored, 0.5f / 255.0f + 1e-5f) << "volume channel " << ch;
      // This pins the sign and size of the dither, which the round trip above only bounds.
      EXPECT_NEAR(packed[ch], stored + dither / 255.0f, 1e-5f);
      // Sky entries use the same square root over a range of 16, with a finer dither measured
      // against 1023 steps instead of 255.
      const float sky_stored = std::sqrt(std::clamp(v[ch] / 16.0f, 0.0f, 1.0f));
      EXPECT_NEAR(std::sqrt(sky_back[ch] / 16.0f), sky_stored, 0.5f / 1023.0f + 1e-5f) << "sky channel " << ch;
    }
    // The fourth channel is clamped to 0 to 1 but not square-rooted, and unpacking hands it back
    // unchanged.
    EXPECT_NEAR(volume[3], std::clamp(v[3], 0.0f, 1.0f), 0.5f / 255.0f + 1e-6f);
    EXPECT_EQ(volume[3], packed[3]);
  }
}

TEST(SceneFormulas, ProbeMapTapsFoldAcrossTheOctahedralSeams) {
  VESK_LAVAPIPE_OR_END(gpu);
  const std::string program = std::string(probe_grid_prelude) + R"wgsl(#import vesk::ddgi
fn run(i: u32) {
  let v = vesk_test_in[i];
  let t = vesk_ddgi_tap(0u, vec2<i32>(i32(v.x), i32(v.y)), 4, u32(v.z));
  vesk_test_out[i] = vec4<f32>(round(t.r * 255.0), 0.0, 0.0, 0.0);
}
)wgsl";
  // One probe column of two 4 x 4 maps; each texel holds its own row number.
  constexpr int extent = 4;
  // The column is one texel wide and 32 high. Row r stores byte r, so the shader's round(t.r *
  // 255) gives back the row that was read.
  std::vector<std::uint8_t> column;
  for (int row = 0; row < 2 * extent * extent; ++row) {
    column.insert(column.end(), {static_cast<std::uint8_t>(row), 0, 0, 255});
  }
  auto texture = filled_texture(gpu, c::WGPUTextureFormat::RGBA8Unorm, 1, 2 * extent * extent, 1, 4,
                                std::as_bytes(std::span(column)));
  // Crossing an edge of an octahedral map comes back in through the same edge, mirrored along it.
  // The x step runs first and may push y out, which the y step then folds. Corner (-1, -1) becomes
  // (0, 4) and then (3, 3), the opposite corner.
  const auto fold = [](int x, int y) {
    if (x < 0) {
      x = -x - 1, y = extent - 1 - y;
    } else if (x >= extent) {
      x = 2 * extent - 1 - x, y = extent - 1 - y;
    }
    if (y < 0) {
      x = extent - 1 - x, y = -y - 1;
    } else if (y >= extent) {
      x = extent - 1 - x, y = 2 * extent - 1 - y;
    }
    return std::pair{x, y};
  };
  // The third number picks the map. The taps cross each of the four edges, two corners, and
  // include one plain interior texel.
  const std::vector<Vec4> taps = {{-1, 1, 0, 0}, {-1, 0, 1, 0}, {4, 1, 0, 0}, {1, -1, 0, 0},
                                  {1, 4, 0, 0},  {-1, -1, 0, 0}, {2, 2, 1, 0}, {4, 4, 1, 0}};
  auto out = run_kernel(gpu, program, ShaderDefs(), taps, 1, {{3, 5, vesk_gpu::create_view(texture)}});
  ASSERT_TRUE(out) << out.error();
  for (std::size_t k = 0; k < taps.size(); ++k) {
    const auto [x, y] = fold(static_cast<int>(taps[k][0]), static_cast<int>(taps[k][1]));
    // Each map takes 16 rows of the column, texel after texel. Tap (2, 2) of map 1 is row 16 + 8 +
    // 2 = 26.
    const int row = static_cast<int>(taps[k][2]) * extent * extent + y * extent + x;
    EXPECT_EQ((*out)[k][0], static_cast<float>(row)) << "tap (" << taps[k][0] << ", " << taps[k][1] << ")";
  }
  // x = -1 on row 1 is column 0 of the mirrored row, extent - 1 - 1 = 2.
  EXPECT_EQ((*out)[0][0], 8.0f);
}

TEST(SceneFormulas, OctahedralDecodeAndRoundTrip) {
  VESK_LAVAPIPE_OR_END(gpu);
  // Every input goes through both paths, though each result is meaningful for only one kind of
  // input. The checks below read the decode of the coordinates and the round trip of the
  // directions, and ignore the rest.
  const std::string program = R"wgsl(#import vesk::octahedral
fn run(i: u32) {
  let v = vesk_test_in[i];
  vesk_test_out[i * 2u] = vec4<f32>(vesk_oct_decode(v.xy), 0.0);
  vesk_test_out[i * 2u + 1u] = vec4<f32>(vesk_oct_decode(vesk_oct_encode(v.xyz)), 0.0);
}
)wgsl";
  const std::vector<Vec4> uvs = {{0.5f, 0.5f, 0, 0}, {0.5f, 0.0f, 0, 0}, {0.0f, 0.0f, 0, 0},
                                 {0.2f, 0.7f, 0, 0}, {0.9f, 0.1f, 0, 0}};
  // These answers are written by hand for the first three coordinates: the centre is up, the
  // middle of an edge is -z and a corner is down. They catch a mistake that shader and twin might
  // share.
  const std::vector<twins::Vec3> fixed = {{0, 1, 0}, {0, 0, -1}, {0, -1, 0}};
  std::vector<Vec4> directions = {{0.3f, 0.8f, -0.5f, 0}, {0.2f, -0.9f, 0.4f, 0}, {-0.6f, -0.3f, -0.74f, 0},
                                  {0.6f, 0.0f, 0.8f, 0},  {-1, 0, 0, 0},         {0, 0, -1, 0},
                                  {0, 1, 0, 0},           {0, -1, 0, 0},         {-0.5f, -0.5f, 0.7071f, 0},
                                  {0.0f, -0.2f, -0.98f, 0}};
  // Decoding gives unit vectors, so the directions have to be unit length too before the two can
  // be compared number by number.
  for (Vec4& d : directions) {
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int a = 0; a < 3; ++a) d[a] /= length;
  }
  std::vector<Vec4> inputs = uvs;
  inputs.insert(inputs.end(), directions.begin(), directions.end());
  auto out = run_kernel(gpu, program, ShaderDefs(), inputs, 2);
  ASSERT_TRUE(out) << out.error();
  for (std::size_t k = 0; k < uvs.size(); ++k) {
    const twins::Vec3 want = twins::oct_decode(uvs[k][0], uvs[k][1]);
    expect_near4((*out)[2 * k], {want[0], want[1], want[2], 0}, 1e-6f, "decode " + std::to_string(k));
    if (k < fixed.size()) {
      for (int a = 0; a < 3; ++a) EXPECT_NEAR((*out)[2 * k][a], fixed[k][a], 1e-7f) << "decode " << k;
    }
  }
  for (std::size_t k = 0; k < directions.size(); ++k) {
    // The directions follow the five coordinates and the round trip is the second of each pair, so
    // the first one is output 2 × 5 + 1 = 11.
    expect_near4((*out)[2 * (uvs.size() + k) + 1], directions[k], 1e-6f, "round trip " + std::to_string(k));
  }
}

TEST(SceneFormulas, LobesAndPhasesOverAGridMatchTheirTwins) {
  VESK_LAVAPIPE_OR_END(gpu);
  // The first number is used twice: as it is for the surface lobes, and stretched from 0..1 to
  // -1..1 for the phase functions, which also need backward angles.
  const std::string program = R"wgsl(#import vesk::brdf
#import vesk::atmosphere
fn run(i: u32) {
  let v = vesk_test_in[i];
  let c = v.x * 2.0 - 1.0;
  vesk_test_out[i] = vec4<f32>(vesk_d_ggx(v.x, v.y), vesk_v_smith(v.x, v.z, v.y), vesk_henyey_greenstein(c, v.w),
                               vesk_phase_mie(c, v.w));
}
)wgsl";
  // The grid has 5 × 4 × 2 × 3 = 120 points. An asymmetry of 0 is included because there the
  // Henyey-Greenstein phase is the same in every direction.
  std::vector<Vec4> grid;
  for (const float cosine : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
    for (const float roughness : {0.05f, 0.3f, 0.7f, 1.0f}) {
      for (const float light : {0.1f, 0.6f}) {
        for (const float g : {-0.5f, 0.0f, 0.76f}) grid.push_back({cosine, roughness, light, g});
      }
    }
  }
  auto out = run_kernel(gpu, program, ShaderDefs(), grid, 1);
  ASSERT_TRUE(out) << out.error();
  for (std::size_t k = 0; k < grid.size(); ++k) {
    const Vec4& v = grid[k];
    const float c = v[0] * 2.0f - 1.0f;
    const Vec4 want{twins::d_ggx(v[0], v[1]), twins::v_smith(v[0], v[2], v[1]), twins::henyey_greenstein(c, v[3]),
                    twins::phase_mie(c, v[3])};
    // The helper's relative tolerance matters here, as the GGX peak at roughness 0.05 is far above
    // 1 and a fixed error bound would be too tight for it.
    expect_near4((*out)[k], want, 2e-5f, "grid point " + std::to_string(k));
  }
}

TEST(SceneFormulas, MaterialRowsMapsAndTheDataPath) {
  VESK_LAVAPIPE_OR_END(gpu);
  // An input holds the row, the texture coordinates and the map slot. Each writes three vectors:
  // the base colour, the sampled map, and the row and map bits that were loaded.
  const std::string program = R"wgsl(#import vesk::scene_view
#import vesk::brdf
#import vesk::material
fn run(i: u32) {
  let v = vesk_test_in[i];
  let m = vesk_material_load(u32(v.x));
  var uv: VeskUv;
  uv.uv0 = v.yz;
  vesk_test_out[i * 3u] = m.base_color;
  vesk_test_out[i * 3u + 1u] = vesk_material_map(m, u32(v.w), uv);
  vesk_test_out[i * 3u + 2u] = vec4<f32>(f32(m.row), f32(m.maps), 0.0, 0.0);
}
)wgsl";
  // Two rows of 57 texels. Row 0: no maps. Row 1: a normal map (slot 2), identity transform,
  // detail texture 1024, linear-colour flag.
  constexpr std::uint32_t texels = 57;
  std::vector<float> table(2 * texels * 4, 0.0f);
  // Writes one texel, four floats, at its row and column in the table. Texels that are never put
  // stay zero.
  const auto put = [&](std::uint32_t row, std::uint32_t texel, Vec4 value) {
    std::memcpy(&table[(row * texels + texel) * 4], value.data(), sizeof(Vec4));
  };
  put(0, 0, {0.1f, 0.2f, 0.3f, 1.0f});
  put(1, 0, {0.7f, 0.6f, 0.5f, 0.4f});
  // The map bits are stored as a number: 4 is bit 2, so slot 2 is the only one present.
  put(1, 6, {0, 0, 0, 4.0f});
  // Each slot has two texels from 11 on, so slot 2 uses 15 and 16. Their first three numbers are
  // the rows of the transform, and the fourth ones hold the texture number and the flags.
  put(1, 11 + 2 * 2, {1, 0, 0, 1024.0f});
  put(1, 12 + 2 * 2, {0, 1, 0, 2.0f});
  // The integer format carries the floats' bits through unchanged.
  auto table_texture = filled_texture(gpu, c::WGPUTextureFormat::RGBA32Uint, texels, 2, 1, 16,
                                      as_bytes_of(table));
  // Stored values 0.2 and 0.8 side by side (sRGB bytes 51 and 204) in detail layer 0.
  const std::vector<std::uint8_t> detail = {51, 51, 51, 255, 204, 204, 204, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  auto linear = filled_texture(gpu, c::WGPUTextureFormat::RGBA8UnormSrgb, 2, 1, 2, 4, std::as_bytes(std::span(detail)));
  // The other texture array is pure red, so sampling it by mistake could not give the grey
  // expected below. The black second layer of the detail texture guards against a wrong layer in
  // the same way.
  const std::vector<std::uint8_t> compact = {255, 0, 0, 255, 255, 0, 0, 255};
  auto nearest = filled_texture(gpu, c::WGPUTextureFormat::RGBA8UnormSrgb, 1, 1, 2, 4, std::as_bytes(std::span(compact)));
  auto sampler = gpu.device.create_sampler({.label = "albedo", .mag_filter = vesk_gpu::FilterMode::linear,
                                            .min_filter = vesk_gpu::FilterMode::linear});
  const std::vector<Bound> bound = {{0, 1, vesk_gpu::create_view(nearest)}, {0, 2, sampler},
                                    {0, 6, vesk_gpu::create_view(linear)},  {0, 7, sampler},
                                    {0, 8, vesk_gpu::create_view(table_texture)}};
  // The coordinate 0.5 falls midway between the centres of the two detail texels, at 0.25 and
  // 0.75, so linear filtering weighs them equally.
  const std::vector<Vec4> cases = {{5, 0.5f, 0.5f, 0}, {0, 0.5f, 0.5f, 2}, {1, 0.5f, 0.5f, 0}, {1, 0.5f, 0.5f, 2}};
  auto out = run_kernel(gpu, program, ShaderDefs().with("LINEAR_COLOUR"), cases, 3, bound);
  ASSERT_TRUE(out) << out.error();
  // The table has two rows, so row 5 is clamped to row 1; the check below confirms the row number
  // itself.
  EXPECT_EQ((*out)[0], (Vec4{0.7f, 0.6f, 0.5f, 0.4f})) << "row 5 reads the last row";
  EXPECT_EQ((*out)[2][0], 1.0f);
  EXPECT_EQ((*out)[4], (Vec4{1, 1, 1, 1})) << "a material without maps";
  // Case k writes outputs 3k to 3k + 2, so this is the map of case 2. Row 1 has a map, but not in
  // slot 0, and a missing map has to read as white so that multiplying by it changes nothing.
  EXPECT_EQ((*out)[7], (Vec4{1, 1, 1, 1})) << "a slot whose bit is clear";
  EXPECT_EQ((*out)[8][1], 4.0f);
  // Halfway between the stored 0.2 and 0.8: 0.5, where filtering the decoded samples would give
  // the encoding of their mean, about 0.6.
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR((*out)[10][ch], 0.5f, 2e-3f) << ch;
  EXPECT_EQ((*out)[10][3], 1.0f);
}

}  // namespace
