/*
 * Checks that the bind entries and bind groups the scene pass builds agree with the layouts made
 * from the same SceneShaderConfig. The helpers create small buffers and views, and
 * scene_binding_valid runs each group creation inside a validation scope, so a group that does not
 * fit its layout becomes a test failure. The arena test swaps the real render pass for a recording
 * sink and compares which slots and index formats reach it. The last test needs no device: it
 * prunes a plain map by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/scene_pass/arena_binding.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/scene_pass/view_cache_prune.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;
using vesk_gpu::BindingKind;
using vesk_gpu::ViewDimension;

// Keeps the entries' order, so comparing the result checks the order of the bindings as well as
// which ones are there.
std::vector<std::uint32_t> scene_binding_numbers(const std::vector<vesk_gpu::BindEntry>& entries) {
  std::vector<std::uint32_t> bindings;
  for (const auto& entry : entries) bindings.push_back(entry.binding);
  return bindings;
}

// CopyDst is added to whatever usage the caller asks for. A failed creation is recorded as a
// non-fatal failure and gives back an empty handle, so the calling test carries on. The error is
// read only in that case, because the macro evaluates its streamed message only on failure.
vesk_gpu::BufferHandle scene_binding_buffer(const vesk_gpu::Device& device, c::WGPUFlags usage, std::uint64_t size) {
  auto buffer = device.create_buffer({"scene-binding-test", usage | c::buffer_usage::CopyDst, size, false});
  EXPECT_TRUE(buffer) << buffer.error();
  return buffer ? *buffer : vesk_gpu::BufferHandle{};
}

// Returns just the view; the local texture handle is dropped on return. The format and dimension
// have to match what the layout declares for the binding the view goes into.
vesk_gpu::TextureViewHandle scene_binding_view(const vesk_gpu::Device& device, c::WGPUTextureFormat format,
                                               ViewDimension dimension = ViewDimension::d2) {
  vesk_gpu::TextureDescriptor descriptor;
  descriptor.label = "scene-binding-test";
  descriptor.usage = c::texture_usage::TextureBinding;
  descriptor.format = format;
  // A cube view needs exactly six layers. The other dimensions get one, so a d2_array view here is
  // an array of a single layer.
  descriptor.depth_or_array_layers = dimension == ViewDimension::cube ? 6 : 1;
  const vesk_gpu::TextureHandle texture = device.create_texture(descriptor);
  vesk_gpu::TextureViewDescriptor view;
  view.dimension = dimension;
  return vesk_gpu::create_view(texture, view);
}

// Runs `make` inside a validation scope and reports whether the device found nothing wrong.
template <class Make>
bool scene_binding_valid(const vesk_gpu::Device& device, Make&& make) {
  // The scope has to be open before make() runs and popped after it, since it catches only the
  // errors raised in between.
  device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  make();
  // The result has two levels: the outer one tells whether popping worked, the inner optional
  // holds an error if the device raised one. Each level gets its own failure message.
  auto popped = vesk_gpu::block_on(device.pop_error_scope());
  EXPECT_TRUE(popped) << popped.error();
  if (popped && popped->has_value()) ADD_FAILURE() << (*popped)->message;
  // A failed pop also counts as not valid, because then nothing is known about what make() did.
  return popped && !popped->has_value();
}

// Runs four mesh kinds against both palette storages, first comparing the entry lists and then
// building real groups from the same inputs.
TEST(SceneBindGroups, GroupOneBindsPalettesOnlyForSkinnedUnmorphedKinds) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  // The layouts and both palettes must come from the same flag, since a palette held in a texture
  // cannot fill a binding laid out for a buffer.
  for (bool palette_texture : {false, true}) {
    const SceneShaderConfig config{.skin_palette_texture = palette_texture};
    const SceneLayouts layouts = create_scene_layouts(gpu.device, config);
    auto palette = create_joint_palette(gpu.device, palette_texture, "joint-palette");
    auto previous = create_joint_palette(gpu.device, palette_texture, "previous-joint-palette");
    // Fatal, because both palettes are dereferenced in the loop below.
    ASSERT_TRUE(palette && previous);
    const vesk_gpu::BufferHandle light2d = scene_binding_buffer(gpu.device, c::buffer_usage::Uniform, light2d_array_size);
    const MorphResources morph{scene_binding_view(gpu.device, c::WGPUTextureFormat::RGBA32Float),
                               scene_binding_buffer(gpu.device, c::buffer_usage::Uniform, 16)};
    // The binding numbers expected in group one for each of the three passes, in order.
    struct Case {
      MeshKind kind;
      std::vector<std::uint32_t> lit, prepass, shadow;
    };
    // A plain kind lists binding 0 for the lit pass and nothing for the other two. Skinning adds 1
    // to all three, and 2 to the prepass alone. Morphing adds 4 and 6 everywhere, and a kind that
    // is both skinned and morphed lists the same numbers as one that is only morphed, so 1 and 2
    // disappear.
    for (const Case& k : {Case{{}, {0}, {}, {}}, Case{{.skinned = true}, {0, 1}, {1, 2}, {1}},
                          Case{{.morphed = true}, {0, 4, 6}, {4, 6}, {4, 6}},
                          Case{{.skinned = true, .morphed = true}, {0, 4, 6}, {4, 6}, {4, 6}}}) {
      const SceneGroup1Entries entries = scene_group1_entries(k.kind, light2d, *palette, *previous, morph);
      EXPECT_EQ(scene_binding_numbers(entries.lit), k.lit) << k.kind.bits();
      EXPECT_EQ(scene_binding_numbers(entries.prepass), k.prepass) << k.kind.bits();
      EXPECT_EQ(scene_binding_numbers(entries.shadow), k.shadow) << k.kind.bits();
      SceneGroup1 groups;
      EXPECT_TRUE(scene_binding_valid(gpu.device, [&] {
        groups = scene_group1_bind_groups(gpu.device, layouts, k.kind, light2d, *palette, *previous, morph);
      })) << k.kind.bits() << " palette texture " << palette_texture;
      // The plain kind has empty prepass and shadow lists, yet a group must still exist for each
      // pass.
      EXPECT_TRUE(groups.lit && groups.prepass && groups.shadow);
    }
  }
}

// Capacity comes from what the device reports, so the expected values are worked out from the
// limits instead of being written as constants.
TEST(SceneBindGroups, JointPaletteCapacityFollowsTheDeviceLimits) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  auto limits = gpu.device.limits();
  ASSERT_TRUE(limits) << limits.error();
  auto texture = create_joint_palette(gpu.device, true, "joint-palette");
  ASSERT_TRUE(texture) << texture.error();
  // The limit is widened to 64 bits before the multiplication. A limit of 8192, for example, gives
  // 8192 * 256 = 2097152.
  EXPECT_EQ(texture->capacity, std::uint64_t{limits->max_texture_dimension_2d} * 256);
  // Fatal, because std::get on the wrong alternative would throw on the next line.
  ASSERT_TRUE(std::holds_alternative<PaletteTexture>(texture->storage));
  EXPECT_TRUE(std::get<PaletteTexture>(texture->storage).view);

  auto buffer = create_joint_palette(gpu.device, false, "joint-palette");
  ASSERT_TRUE(buffer) << buffer.error();
  // The buffer must be both creatable and bindable, so the smaller limit decides. With a binding
  // limit of 134217728 bytes and a larger buffer limit, the capacity is 134217728 / 64 = 2097152.
  EXPECT_EQ(buffer->capacity, std::min(limits->max_storage_buffer_binding_size, limits->max_buffer_size) / 64);
  ASSERT_TRUE(std::holds_alternative<vesk_gpu::BufferHandle>(buffer->storage));
}

// Owns the handles that the lights group is built from, so it has to outlive the calls that read
// them.
struct SceneLightFixture {
  SceneLightSources lights;
  SceneLightViews views;
};
// Fills the sources to suit one config. The layout they are used with must be created from the
// same config, or the group will not fit it.
SceneLightFixture scene_light_fixture(const vesk_gpu::Device& device, const SceneShaderConfig& config) {
  SceneLightFixture made;
  // scene_lights_entries_of receives no config, so the alternative stored here, and the views left
  // empty further down, are all that tells it which entries to list.
  if (config.clustered) {
    made.lights.lights = ClusteredLightBuffers{scene_binding_buffer(device, c::buffer_usage::Uniform, cluster_view_size),
                                               scene_binding_buffer(device, c::buffer_usage::Storage, 256),
                                               scene_binding_buffer(device, c::buffer_usage::Storage, 256)};
  } else {
    made.lights.lights = scene_binding_buffer(device, c::buffer_usage::Uniform, uniform_lights_size);
  }
  const auto rgba16 = c::WGPUTextureFormat::RGBA16Float;
  made.views.ambient_occlusion = scene_binding_view(device, rgba16);
  made.views.scene_color = scene_binding_view(device, rgba16);
  made.views.scene_sampler = device.create_sampler({"scene-binding-test"});
  made.views.local_shadow_atlas = scene_binding_view(device, c::WGPUTextureFormat::Depth32Float);
  made.views.local_shadow_table = scene_binding_view(device, c::WGPUTextureFormat::RGBA32Float);
  // Array views although they hold one layer: a view's dimension has to equal the one its layout
  // entry declares, whatever the layer count.
  made.views.probe_maps = scene_binding_view(device, rgba16, ViewDimension::d2_array);
  made.views.volume = scene_binding_view(device, rgba16, ViewDimension::d2_array);
  // Without screen space these two stay empty handles, and the shorter binding list expected in
  // the test has no numbers for them.
  if (config.screen_space) {
    made.views.screen_space_indirect = scene_binding_view(device, rgba16);
    made.views.depth_pyramid = scene_binding_view(device, c::WGPUTextureFormat::R32Float);
  }
  return made;
}

TEST(SceneBindGroups, TheLightsGroupIsMadeOncePerViewsAndMatchesItsLayout) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  for (const SceneShaderConfig& config :
       {SceneShaderConfig{}, SceneShaderConfig{.screen_space = true, .clustered = true}}) {
    const SceneLayouts layouts = create_scene_layouts(gpu.device, config);
    const SceneLightFixture fixture = scene_light_fixture(gpu.device, config);
    std::vector<std::uint32_t> bindings;
    for (const BindRequestEntry& entry : scene_lights_entries_of(fixture.lights, fixture.views)) {
      bindings.push_back(entry.binding);
    }
    // The default config fills eight bindings: one light buffer, six views and a sampler. The
    // other config adds two more light buffers and two screen-space views, which makes twelve. The
    // order is part of the check, so 12 stands before 9 and 10.
    const std::vector<std::uint32_t> expected =
        config.clustered ? std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 9, 10}
                         : std::vector<std::uint32_t>{0, 3, 4, 5, 6, 7, 8, 12};
    EXPECT_EQ(bindings, expected);

    // Two passes of one frame asking for the same view's group, first through the view's
    // selection, then through the assembly it shares.
    BindCache cache;
    vesk_gpu::BindGroupHandle first, second;
    // The counter is reached without naming a cache, so its absolute value may include earlier
    // work. Only the difference across the two requests is compared.
    const std::uint64_t misses_before = bind_cache_stats().misses;
    EXPECT_TRUE(scene_binding_valid(gpu.device, [&] {
      first = scene_lights_bind_group(cache, gpu.device, layouts.lights, fixture.lights, fixture.views);
      second = assemble_scene_lights_bind_group(cache, gpu.device, layouts.lights, fixture.lights, fixture.views);
    }));
    EXPECT_TRUE(first);
    // Equal raw handles show that the second request got the cached group and not an equal copy.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(cache.entry_count(), 1u);
    // Each round starts with a new cache, so one miss is expected per config: the first request
    // creates, the second finds.
    EXPECT_EQ(bind_cache_stats().misses - misses_before, 1u) << "created once";
  }
}

// Builds the environment group against the scene's own layout, and the cluster group against a
// layout written out by hand here.
TEST(SceneBindGroups, EnvironmentAndClusterGroupsMatchTheirLayouts) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const SceneLayouts layouts = create_scene_layouts(gpu.device, {});
  vesk_gpu::SamplerDescriptor linear{"scene-binding-test"};
  linear.mag_filter = linear.min_filter = vesk_gpu::FilterMode::linear;
  // The members are filled by position: two cube views, the sampler, a 2D view, the grid header
  // buffer and a float view. Swapping two of the same type would still compile.
  const InstanceIblSources ibl{scene_binding_view(gpu.device, c::WGPUTextureFormat::RGBA16Float, ViewDimension::cube),
                               scene_binding_view(gpu.device, c::WGPUTextureFormat::RGBA16Float, ViewDimension::cube),
                               gpu.device.create_sampler(linear),
                               scene_binding_view(gpu.device, c::WGPUTextureFormat::RGBA16Float),
                               scene_binding_buffer(gpu.device, c::buffer_usage::Uniform, probe_grid_header_size),
                               scene_binding_view(gpu.device, c::WGPUTextureFormat::RGBA32Float)};
  // Both checks are needed. WebGPU can hand back a non-null object for an invalid descriptor, so a
  // handle alone does not prove the group was accepted.
  EXPECT_TRUE(scene_binding_valid(gpu.device, [&] {
    EXPECT_TRUE(instance_ibl_bind_group(gpu.device, layouts.instance_ibl.handle, ibl));
  }));

  const vesk_gpu::BindGroupLayoutEntry storage{.binding = 0, .visibility = c::shader_stage::Compute,
                                               .kind = BindingKind::storage_buffer};
  LayoutEntries assign_entries;
  // Four copies of one entry, differing only in their binding number, 0 to 3.
  for (std::uint32_t binding = 0; binding < 4; ++binding) {
    assign_entries.push_back(storage);
    assign_entries.back().binding = binding;
  }
  const BindLayout assign = create_bind_layout(gpu.device, {"cluster-assign", assign_entries});
  // Makes a new buffer on each call, so the four bindings below get four different ones.
  const auto storage_buffer = [&] { return scene_binding_buffer(gpu.device, c::buffer_usage::Storage, 256); };
  EXPECT_TRUE(scene_binding_valid(gpu.device, [&] {
    EXPECT_TRUE(cluster_assign_bind_group(gpu.device, assign.handle, storage_buffer(), storage_buffer(),
                                          storage_buffer(), storage_buffer()));
  }));
}

// Records what a pass body binds.
// Keeps the vertex slots and index formats the arena binding sets.
struct RecordedBinds final : vesk_render::DrawSink {
  // Holds the slots in call order, repeats included, so a redundant bind would show up.
  std::vector<std::uint32_t> vertex_slots;
  std::vector<c::WGPUIndexFormat> index_formats;
  void set_pipeline(const vesk_gpu::RenderPipelineHandle&) override {}
  void set_bind_group(std::uint32_t, const vesk_gpu::BindGroupHandle&, std::span<const std::uint32_t>) override {}
  // Only the slot is kept; a wrong buffer, offset or size would go unnoticed in this test.
  void set_vertex_buffer(std::uint32_t slot, const vesk_gpu::BufferHandle&, std::uint64_t, std::uint64_t) override {
    vertex_slots.push_back(slot);
  }
  void set_index_buffer(const vesk_gpu::BufferHandle&, c::WGPUIndexFormat format, std::uint64_t,
                        std::uint64_t) override {
    index_formats.push_back(format);
  }
  void draw_indexed(vesk_render::IndexRange, std::int32_t, vesk_render::IndexRange) override {}
  void draw_indexed_indirect(const vesk_gpu::BufferHandle&, std::uint64_t) override {}
  void multi_draw_indexed_indirect(const vesk_gpu::BufferHandle&, std::uint64_t, std::uint32_t) override {}
};

// The caller owns the current format and passes it to every bind, which lets a run of draws with
// one format share a single bind.
TEST(ArenaBinding, IndexBuffersRebindOnlyOnAFormatChange) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  auto store = MeshStore::create(gpu.device, false, {.static_vertices = 64, .skinned_vertices = 8});
  ASSERT_TRUE(store) << store.error();
  using F = c::WGPUIndexFormat;
  struct Case {
    std::vector<std::uint8_t> draws;
    std::vector<F> bound;
  };
  // In the last case the draws 1, 0, 0, 1 give three binds: 1 differs from none, 0 differs from 1,
  // the second 0 is skipped, and the final 1 binds again. Only the format bound last is
  // remembered, not those before it.
  for (const Case& k : {Case{{0}, {F::Uint16}}, Case{{1, 1}, {F::Uint32}}, Case{{1, 0, 0, 1}, {F::Uint32, F::Uint16, F::Uint32}}}) {
    RecordedBinds pass;
    // The start value must differ from both real formats, or the first draw would go without an
    // index buffer.
    std::uint8_t current = arena_index_format::none;
    for (std::uint8_t format : k.draws) bind_arena_index_buffer(*store, pass, format, current);
    EXPECT_EQ(pass.index_formats, k.bound);
    EXPECT_EQ(current, k.draws.back());
  }
  RecordedBinds pass;
  bind_arena_vertex_buffers(*store, pass, true);
  EXPECT_EQ(pass.vertex_slots, (std::vector<std::uint32_t>{0, 3}));
  // A size of zero comes back as an error and never reaches the sink, which is why slot 2 appears
  // only once in the final list.
  auto empty = set_vertex_buffer_checked(pass, 2, store->static_group().vertices.buffer(), 0, 0);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "buffer slice can not be empty");
  EXPECT_TRUE(set_vertex_buffer_checked(pass, 2, store->static_group().vertices.buffer(), 0, 32));
  EXPECT_EQ(pass.vertex_slots, (std::vector<std::uint32_t>{0, 3, 2}));
}

TEST(ViewCachePrune, KeepsExactlyTheNamedViews) {
  struct Case {
    std::vector<std::string> drawn;
    std::vector<std::string> kept;
  };
  // Names match exactly and by case: "MAIN" and "inset" keep nothing, and an empty list clears the
  // cache. "mai" shows that a prefix is not enough. The explicit length 6 keeps the NUL and the x
  // in the string; without it the name would end at "main" and match. Kept names are listed in map
  // order, where capitals sort first.
  for (const Case& k : {Case{{"main", "Inset", "map"}, {"Inset", "main", "map"}}, Case{{"map", "main"}, {"main", "map"}},
                        Case{{"MAIN", "inset"}, {}}, Case{{}, {}}, Case{{"mai", std::string("main\0x", 6)}, {}}}) {
    // Rebuilt for every case, because pruning erases from it.
    std::map<std::string, int, std::less<>> cache{{"main", 1}, {"Inset", 2}, {"map", 3}};
    prune_view_cache(cache, k.drawn);
    std::vector<std::string> kept;
    for (const auto& [name, entry] : cache) kept.push_back(name);
    EXPECT_EQ(kept, k.kept) << k.drawn.size();
  }
}

}  // namespace
