// The scene list recorders as call sequences on the recording sink, over a mesh store, pipelines
// and groups made on the Null backend (real objects, for their identities).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "framework/gpu_render/morph_gpu/morph_packing.h"
#include "framework/gpu_render/scene_pass/scene_draw.h"
#include "framework/gpu_render/tests/draw_sink_fake.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using namespace vesk_render_testing;
namespace c = vesk_gpu::c;
using vesk_gpu::Backend;

// Checks the scene list recorders by the exact calls they make on a recording sink. A rig makes
// meshes, pipelines, bind groups and row buffers on the Null backend, and each test fills its draw
// lists and passes them on through sources(). The helpers at the rig's end build the expected
// calls from the same objects, and joined() strings them together in order. Calls are compared by
// object pointer, so objects that must be told apart may not share one.
constexpr const char* recorders_shader = R"(
@vertex fn vertex_main(@location(0) p: vec3<f32>) -> @builtin(position) vec4<f32> { return vec4<f32>(p, 1.0); }
@fragment fn fragment_main() -> @location(0) vec4<f32> { return vec4<f32>(1.0); }
)";

// Distance between the frame block slots of two views. The main view is expected at 0 and layer n
// at (n + 1) times this, so layer 0 binds group 0 at 1792 and layer 1 at 3584.
constexpr std::uint32_t recorders_stride = 1792;
constexpr MeshKind plain_mesh{};
constexpr MeshKind skinned_mesh{.skinned = true};
constexpr MeshKind skinned_morph_mesh{.skinned = true, .morphed = true};

// Meshes: 1 static, 2 static with colours (its colour variant is never built), 5 skinned with
// local indices, 6 skinned and morphing. Every variant built gets a pipeline of its own.
struct RecordersRig {
  const GpuContext& gpu;
  MeshStore store;
  // The builder appends here, so this is declared ahead of pipelines: members are initialised in
  // declaration order. Holding the handles also keeps the pointers returned by lit() and prepass()
  // valid.
  std::vector<std::pair<ScenePipelineDesc, vesk_gpu::RenderPipelineHandle>> built;
  ScenePipelines pipelines;
  Group1Sets group1;
  MorphRecords morph_records;
  vesk_gpu::BufferHandle static_rows, skinned_rows, previous_rows, frame;
  vesk_gpu::BindGroupHandle albedo, lights, environment, morph_lit, morph_prepass;
  ViewDrawRanges main;
  std::vector<ViewDrawRanges> layers;

  static MeshStore make_store(const vesk_gpu::Device& device) {
    auto made = MeshStore::create(device, false, {.static_vertices = 64, .skinned_vertices = 64});
    EXPECT_TRUE(made) << made.error();
    return std::move(*made);
  }

  // The builder given to pipelines captures this, so a rig must stay where it was constructed; a
  // copy or move would leave the lambda pointing at the old one.
  explicit RecordersRig(const GpuContext& context)
      : gpu(context), store(make_store(context.device)), pipelines(builder(), 1, true) {
    const auto& device = gpu.device;
    mesh::MeshGpuData plain;
    plain.vertices.resize(3);
    plain.indices = {0, 1, 2};
    store.insert_static(device, 1, plain);
    mesh::MeshGpuData coloured = plain;
    coloured.colors = std::vector<std::uint32_t>(3, 0xff00ff00u);
    store.insert_static(device, 2, coloured);
    // Skinned locations are written straight into the store with no vertices behind them, as the
    // recorders are checked on ranges and not on data. Mesh 5 has local indices, so its draw is
    // expected with indices 30 to 36 and base vertex 7.
    store.skinned_meshes()[5] = {MeshLocation{.base_vertex = 7, .vertex_count = 4, .first_index = 30, .index_count = 6,
                                              .index_u32 = true, .indices_rebased = false}};
    // Rebased indices already include the base vertex, so the draw of mesh 6 passes 0. Its indices
    // are 16-bit, unlike those of mesh 5.
    store.skinned_meshes()[6] = {MeshLocation{.base_vertex = 0, .vertex_count = 4, .first_index = 60, .index_count = 6,
                                              .index_u32 = false, .indices_rebased = true}};
    // These registrations and the ensure_material call below have to bring the builder to each
    // variant that the tests look up. No kind with colours is registered, which is what makes mesh
    // 2 fall back to the plain pipeline.
    pipelines.add_mesh_kind(plain_mesh);
    pipelines.add_mesh_kind(skinned_mesh);
    pipelines.add_mesh_kind(skinned_morph_mesh);
    EXPECT_TRUE(pipelines.ensure_material(0));
    static_rows = buffer(c::buffer_usage::Vertex, 4096);
    skinned_rows = buffer(c::buffer_usage::Vertex, 4096);
    previous_rows = buffer(c::buffer_usage::Vertex, 4096);
    frame = buffer(c::buffer_usage::Uniform, 8192);
    const auto layout = device.create_bind_group_layout(
        {"recorders", {{.binding = 0, .visibility = c::shader_stage::Vertex, .kind = vesk_gpu::BindingKind::uniform_buffer}}});
    // Each group reads its own 256-byte slice of the frame buffer, 256 being WebGPU's default
    // alignment for uniform offsets. Slot 11, the last one used, covers bytes 2816 to 3072 of
    // 8192.
    const auto group = [&](std::uint64_t slot) {
      return device.create_bind_group({"recorders", layout, {{0, frame, slot * 256, 256}}});
    };
    albedo = group(0);
    lights = group(1);
    environment = group(2);
    group1.static_meshes = {group(3), group(4), group(5)};
    group1.skinned_meshes = {group(6), group(7), group(8)};
    morph_lit = group(9);
    morph_prepass = group(10);
    // With this record a lit draw of mesh 6 binds morph_lit as group 1 and takes the skinned
    // morphing pipeline; without it, the draw falls back to the skinned default group and
    // pipeline.
    morph_records[6].groups = {morph_lit, morph_prepass, group(11)};
  }

  ScenePipelineBuilder builder() {
    return [this](const ScenePipelineDesc& desc) -> ScenePipelineResult {
      const auto& device = gpu.device;
      const auto module = device.create_shader_module({"recorders", recorders_shader});
      // Dawn shares equal pipelines; a depth bias of its own keeps each one apart.
      auto pipeline = device.create_render_pipeline(
          {.label = "recorders",
           .module = module,
           .vertex_entry_point = "vertex_main",
           .fragment_entry_point = "fragment_main",
           .vertex_buffers = {{12, c::WGPUVertexStepMode::Vertex, {{c::WGPUVertexFormat::Float32x3, 0, 0}}}},
           .depth_stencil = vesk_gpu::DepthStencilState{.depth_write_enabled = true,
                                                        .depth_compare = c::WGPUCompareFunction::Less,
                                                        .depth_bias = static_cast<std::int32_t>(built.size() + 1)}});
      // Appending is also what moves the depth bias on: the first pipeline gets 1, the second 2.
      // Without it later pipelines would be equal and could share one pointer, and the lookups
      // would find nothing.
      built.emplace_back(desc, pipeline);
      return pipeline;
    };
  }

  vesk_gpu::BufferHandle buffer(c::WGPUFlags usage, std::uint64_t size) const {
    auto made = gpu.device.create_buffer({"recorders", usage | c::buffer_usage::CopyDst, size});
    EXPECT_TRUE(made) << made.error();
    return made ? *made : vesk_gpu::BufferHandle{};
  }

  // Finds the first built pipeline whose family, kind and mode match. Material bits are not
  // compared, which is enough while the rig ensures only material 0. With no match it records a
  // failure and returns null, so a missing variant is reported at the lookup itself.
  const void* lit(MeshKind kind, LitMode mode = LitMode::opaque) const {
    for (const auto& [desc, pipeline] : built) {
      if (desc.family == SceneFamily::lit && desc.kind == kind && desc.lit_mode == mode) return pipeline.get();
    }
    ADD_FAILURE() << "no lit pipeline of that kind";
    return nullptr;
  }
  const void* prepass(MeshKind kind, PrepassOutputs outputs) const {
    for (const auto& [desc, pipeline] : built) {
      if (desc.family == SceneFamily::prepass && desc.kind == kind && desc.prepass == outputs) return pipeline.get();
    }
    ADD_FAILURE() << "no prepass pipeline of that kind";
    return nullptr;
  }

  SceneDrawSources sources() {
    return SceneDrawSources{.meshes = store,
                            .pipelines = pipelines,
                            .group1 = group1,
                            .morph_records = morph_records,
                            .static_rows = {&static_rows, 4096},
                            .skinned_rows = {&skinned_rows, 4096},
                            .previous_rows = {&previous_rows, 4096},
                            .albedo = &albedo,
                            .environment = &environment,
                            .view_stride = recorders_stride,
                            .main = &main,
                            .layers = layers};
  }

  // Expected calls.
  SinkCall group(std::uint32_t index, const vesk_gpu::BindGroupHandle& bound, std::vector<std::uint32_t> offsets = {}) const {
    return {.kind = SinkCall::set_bind_group, .object = bound.get(), .index = index, .offsets = std::move(offsets)};
  }
  std::vector<SinkCall> view(std::uint32_t offset) const {
    // The groups shared by a whole view. Group 1 is absent because it depends on the mesh and
    // comes with the draws.
    return {group(0, albedo, {offset}), group(2, lights), group(3, environment)};
  }
  std::vector<SinkCall> arena(bool skinned) {
    MeshArenaGroup& g = skinned ? store.skinned_group() : store.static_group();
    // Slot 0 takes the vertices and slot 3 the colours, both whole; slot 1 is left for the
    // instance rows and slot 2 for the previous models.
    return {{.kind = SinkCall::set_vertex_buffer, .object = g.vertices.buffer().get(), .index = 0, .size = c::WGPU_WHOLE_SIZE},
            {.kind = SinkCall::set_vertex_buffer, .object = g.colors.buffer().get(), .index = 3, .size = c::WGPU_WHOLE_SIZE}};
  }
  SinkCall pipeline(const void* object) const { return {.kind = SinkCall::set_pipeline, .object = object}; }
  SinkCall indices(bool u32) {
    return {.kind = SinkCall::set_index_buffer,
            .object = (u32 ? store.indices_u32() : store.indices_u16()).buffer().get(),
            .size = c::WGPU_WHOLE_SIZE,
            .format = u32 ? c::WGPUIndexFormat::Uint32 : c::WGPUIndexFormat::Uint16};
  }
  // Rows [first, first + count) of the kind, then the draw of the mesh's indices.
  std::vector<SinkCall> rows_and_draw(std::uint32_t mesh, bool skinned, std::uint32_t first, std::uint32_t count) {
    // The lookup result is used unchecked, so the mesh must be in the store under this skinned
    // flag.
    const MeshLocation at = *store.lookup(mesh, skinned);
    // Bytes per instance row. Mesh 6 with first 4 and count 2 binds offset 4 x 80 = 320 and size
    // 160, then draws instances 0 to 2: the buffer offset already picks the first row, so the
    // instance range starts at 0.
    const std::uint64_t stride = skinned ? 80 : 64;
    return {{.kind = SinkCall::set_vertex_buffer,
             .object = (skinned ? skinned_rows : static_rows).get(),
             .index = 1,
             .offset = first * stride,
             .size = count * stride},
            {.kind = SinkCall::draw_indexed,
             .indices = {at.first_index, at.first_index + at.index_count},
             .base_vertex = at.indices_rebased ? 0 : static_cast<std::int32_t>(at.base_vertex),
             .instances = {0, count}}};
  }
};

std::vector<SinkCall> joined(std::initializer_list<std::vector<SinkCall>> parts) {
  std::vector<SinkCall> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(SceneDrawRecorders, OpaqueListsFollowTheRecipe) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::null));
  RecordersRig rig(gpu);
  const SceneDrawSources sources = rig.sources();
  struct Case {
    const char* what;
    std::vector<DrawRange> statics;
    std::vector<DrawRange> skinned;
    bool keep_morph_record;
    std::vector<SinkCall> want;
  };
  // In a range the first number is the mesh and the last two are the first row and the row count:
  // {1, 0, 2, 3} binds offset 128, size 192. When one draw follows another, only what differs is
  // expected again. Mesh 1 after mesh 2 adds just its rows and draw, while mesh 5 after mesh 6
  // first switches to the 32-bit indices.
  const Case cases[] = {
      {"an entry whose mesh was removed is skipped; the next binds its own state",
       {{9, 0, 0, 1}, {1, 0, 2, 3}},
       {},
       true,
       joined({rig.view(0), rig.arena(false),
               {rig.pipeline(rig.lit(plain_mesh)), rig.group(1, rig.group1.static_meshes.lit), rig.indices(false)},
               rig.rows_and_draw(1, false, 2, 3)})},
      {"a coloured mesh without its colour variant takes the variant without it; state is kept across the list",
       {{2, 0, 0, 1}, {1, 0, 1, 1}},
       {},
       true,
       joined({rig.view(0), rig.arena(false),
               {rig.pipeline(rig.lit(plain_mesh)), rig.group(1, rig.group1.static_meshes.lit), rig.indices(false)},
               rig.rows_and_draw(2, false, 0, 1), rig.rows_and_draw(1, false, 1, 1)})},
      {"a skinned morphing mesh with its record: the morph group and the SKINNED + MORPH pipeline",
       {},
       {{6, 0, 4, 2}},
       true,
       joined({rig.view(0), rig.arena(true),
               {rig.pipeline(rig.lit(skinned_morph_mesh)), rig.group(1, rig.morph_lit), rig.indices(false)},
               rig.rows_and_draw(6, true, 4, 2)})},
      {"without a morph record: the skinned default group; local indices keep their base vertex",
       {},
       {{6, 0, 0, 1}, {5, 0, 1, 1}},
       false,
       joined({rig.view(0), rig.arena(true),
               {rig.pipeline(rig.lit(skinned_mesh)), rig.group(1, rig.group1.skinned_meshes.lit), rig.indices(false)},
               rig.rows_and_draw(6, true, 0, 1), {rig.indices(true)}, rig.rows_and_draw(5, true, 1, 1)})},
      {"nothing to draw: only groups 0, 2 and 3", {}, {}, true, rig.view(0)},
  };
  for (const Case& test : cases) {
    rig.main = {};
    rig.main.opaque_static = test.statics;
    rig.main.opaque_skinned = test.skinned;
    // A copy is held because the case may erase the record; it goes back after the draw so that
    // the next case starts with mesh 6 morphing again.
    MorphRecord kept = rig.morph_records[6];
    if (!test.keep_morph_record) rig.morph_records.erase(6);
    RecordingSink sink;
    record_opaque_draws({rig.sources(), rig.lights}, sink);
    EXPECT_EQ(sink.calls, test.want) << test.what;
    rig.morph_records[6] = std::move(kept);
  }
  (void)sources;
}

TEST(SceneDrawRecorders, ViewsDrawAtTheirFrameBlockSlot) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::null));
  RecordersRig rig(gpu);
  // Layer 1 stays empty to show what a view without draws binds, and index 2 is the first one past
  // the end.
  rig.layers.resize(2);
  rig.layers[0].opaque_static = {{1, 0, 0, 1}};
  // A sorted range has a leading tag, 0 for a static mesh. This is mesh 1 at row 5, so its rows
  // are bound at 5 x 64 = 320.
  rig.main.translucent = {{0, 1, 0, 5, 1}};
  {
    RecordingSink sink;
    draw_layer_lists(rig.sources(), sink, 0, rig.lights);
    EXPECT_EQ(sink.calls, joined({rig.view(recorders_stride), rig.arena(false),
                                  {rig.pipeline(rig.lit(plain_mesh)), rig.group(1, rig.group1.static_meshes.lit),
                                   rig.indices(false)},
                                  rig.rows_and_draw(1, false, 0, 1)}))
        << "camera layer 0 draws at 1 x stride";
  }
  {
    RecordingSink sink;
    draw_view_lists(rig.sources(), sink, rig.lights);
    EXPECT_EQ(sink.calls, joined({rig.view(0), rig.arena(false),
                                  {rig.pipeline(rig.lit(plain_mesh, LitMode::translucent)),
                                   rig.group(1, rig.group1.static_meshes.lit), rig.indices(false)},
                                  rig.rows_and_draw(1, false, 5, 1)}))
        << "the main view draws at 0";
  }
  {
    RecordingSink sink;
    draw_layer_translucent(rig.sources(), sink, 1, rig.lights);
    EXPECT_EQ(sink.calls, rig.view(2 * recorders_stride)) << "layer 1's empty translucent list binds only its view";
    RecordingSink past;
    draw_layer_lists(rig.sources(), past, 2, rig.lights);
    draw_layer_transmissive(rig.sources(), past, 2, rig.lights);
    EXPECT_TRUE(past.calls.empty()) << "a layer past the layer count draws nothing";
  }
  {
    RecordingSink sink;
    // This recorder binds no view groups even when it draws, as the next block shows, so groups 0,
    // 2 and 3 have to come from its caller.
    draw_class_list(rig.sources(), sink, {}, DrawClass::translucent);
    EXPECT_TRUE(sink.calls.empty()) << "an empty class list binds nothing";
  }
  {
    // Class lists bind every draw's state anew, even for the same mesh.
    RecordingSink sink;
    const std::vector<SortedDrawRange> two = {{0, 1, 0, 0, 1}, {0, 1, 0, 1, 1}};
    draw_class_list(rig.sources(), sink, two, DrawClass::translucent);
    // The state expected ahead of each draw. The second range repeats it in full, unlike the
    // opaque lists, where an unchanged pipeline, group and index buffer are not set again.
    const std::vector<SinkCall> one_draw = joined({rig.arena(false),
                                                   {rig.pipeline(rig.lit(plain_mesh, LitMode::translucent)),
                                                    rig.group(1, rig.group1.static_meshes.lit), rig.indices(false)}});
    EXPECT_EQ(sink.calls, joined({one_draw, rig.rows_and_draw(1, false, 0, 1), one_draw, rig.rows_and_draw(1, false, 1, 1)}));
  }
}

TEST(SceneDrawRecorders, ThePrepassTakesItsGroupAndMotionRows) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::null));
  RecordersRig rig(gpu);
  rig.main.opaque_static = {{1, 0, 2, 2}};
  rig.main.opaque_skinned = {{5, 0, 0, 1}};
  // Expected twice in a row when phase 0 draws and once in phase 1, at the main view's offset 0.
  // The prepass binds neither group 2 nor group 3.
  const SinkCall group0 = rig.group(0, rig.albedo, {0});
  {
    RecordingSink sink;
    record_prepass_draws({rig.sources(), 0, false}, sink);
    EXPECT_EQ(sink.calls, joined({{group0, group0}, rig.arena(false),
                                  {rig.pipeline(rig.prepass(plain_mesh, PrepassOutputs::depth_only)),
                                   rig.group(1, rig.group1.static_meshes.prepass), rig.indices(false)},
                                  rig.rows_and_draw(1, false, 2, 2), rig.arena(true),
                                  {rig.pipeline(rig.prepass(skinned_mesh, PrepassOutputs::depth_only)),
                                   rig.group(1, rig.group1.skinned_meshes.prepass), rig.indices(true)},
                                  rig.rows_and_draw(5, true, 0, 1)}));
  }
  {
    RecordingSink sink;
    record_prepass_draws({rig.sources(), 0, true}, sink);
    // Previous models take 64 bytes each and follow the rows of the static draw: first row 2 gives
    // offset 2 x 64 = 128, and two rows give size 128. They are bound once, ahead of the arena,
    // and the skinned draw adds no such call.
    const SinkCall previous{.kind = SinkCall::set_vertex_buffer,
                            .object = rig.previous_rows.get(),
                            .index = 2,
                            .offset = 128,
                            .size = 128};
    EXPECT_EQ(sink.calls, joined({{group0, group0, previous}, rig.arena(false),
                                  {rig.pipeline(rig.prepass(plain_mesh, PrepassOutputs::motion)),
                                   rig.group(1, rig.group1.static_meshes.prepass), rig.indices(false)},
                                  rig.rows_and_draw(1, false, 2, 2), rig.arena(true),
                                  {rig.pipeline(rig.prepass(skinned_mesh, PrepassOutputs::motion)),
                                   rig.group(1, rig.group1.skinned_meshes.prepass), rig.indices(true)},
                                  rig.rows_and_draw(5, true, 0, 1)}));
  }
  {
    RecordingSink sink;
    // The lists set above are still full, so the absence of draws comes from the phase and not
    // from empty lists.
    record_prepass_draws({rig.sources(), 1, false}, sink);
    EXPECT_EQ(sink.calls, (std::vector<SinkCall>{group0})) << "a late phase without GPU culling draws nothing";
  }
}

// A camera layer's depth list at the layer's slot, through the variant of what its prepass
// writes: static draws writing motion bind their own previous models at slot 2.
TEST(SceneDrawRecorders, ALayersDepthListDrawsThroughTheVariantOfItsOutputs) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::null));
  RecordersRig rig(gpu);
  rig.layers.resize(1);
  rig.layers[0].opaque_static = {{1, 0, 3, 1}};
  rig.layers[0].opaque_skinned = {{5, 0, 0, 1}};
  const SinkCall group0 = rig.group(0, rig.albedo, {recorders_stride});
  const SinkCall previous{
      .kind = SinkCall::set_vertex_buffer, .object = rig.previous_rows.get(), .index = 2, .offset = 192, .size = 64};
  struct Case {
    PrepassOutputs outputs;
    bool previous_rows;
  };
  // The three outputs share one expected sequence, except for the pipelines and, when motion is
  // written, the previous models between group 0 and the arena.
  for (const Case& k : {Case{PrepassOutputs::depth_only, false}, Case{PrepassOutputs::motion, true},
                        Case{PrepassOutputs::motion_and_layer, true}}) {
    SCOPED_TRACE(static_cast<int>(k.outputs));
    RecordingSink sink;
    draw_layer_depth(rig.sources(), sink, 0, k.outputs);
    std::vector<SinkCall> head{group0};
    if (k.previous_rows) head.push_back(previous);
    EXPECT_EQ(sink.calls, joined({head, rig.arena(false),
                                  {rig.pipeline(rig.prepass(plain_mesh, k.outputs)),
                                   rig.group(1, rig.group1.static_meshes.prepass), rig.indices(false)},
                                  rig.rows_and_draw(1, false, 3, 1), rig.arena(true),
                                  {rig.pipeline(rig.prepass(skinned_mesh, k.outputs)),
                                   rig.group(1, rig.group1.skinned_meshes.prepass), rig.indices(true)},
                                  rig.rows_and_draw(5, true, 0, 1)}));
  }
  // There is one layer, so index 1 is the first past the end, and not even group 0 may be
  // recorded.
  RecordingSink past;
  draw_layer_depth(rig.sources(), past, 1, PrepassOutputs::motion_and_layer);
  EXPECT_TRUE(past.calls.empty()) << "a layer past the layer count draws nothing";
}

// EXPECT_DEATH runs its statement in a child process, so the stop does not end the test and the
// parent's sink stays empty, which lets one sink serve the three checks.
TEST(SceneDrawRecordersDeathTest, AMissingAlbedoGroupStops) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::null));
  RecordersRig rig(gpu);
  SceneDrawSources sources = rig.sources();
  sources.albedo = nullptr;
  RecordingSink sink;
  EXPECT_DEATH(record_opaque_draws({sources, rig.lights}, sink), "ScenePass::bind_albedo runs at presenter creation");
  EXPECT_DEATH(record_prepass_draws({sources, 0, false}, sink), "ScenePass::bind_albedo runs at presenter creation");
  // Layer 0 has to exist, since a layer past the count draws nothing. The sources are taken again
  // after the resize so that they describe the new layer.
  rig.layers.resize(1);
  SceneDrawSources layered = rig.sources();
  layered.albedo = nullptr;
  EXPECT_DEATH(draw_layer_depth(layered, sink, 0), "ScenePass::bind_albedo runs at presenter creation");
}

}  // namespace
