/*
 * Builds a ScenePass step by step as a resumable state machine and rebuilds the bind groups that
 * depend on resources replaced later. ScenePassBuild::poll drives a heap-allocated State: begin()
 * makes the synchronous resources, each awaited step then stores its result in the pass and starts
 * the next build, and finish() adds what needs no waiting. Later steps read what earlier ones
 * stored, so the order is fixed by those dependencies. Group 0 is left unmade by the construction,
 * since it needs the albedo arrays that bind_albedo installs afterwards.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "framework/base/fatal.h"
#include "framework/gpu_render/post_stack_port.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/scene_pass/scene_defines.h"
#include "framework/gpu_render/scene_pass/scene_depth_shaders.h"
#include "framework/gpu_render/scene_pass/scene_lit_shader.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/render/material/feature_bits.h"
#include "framework/render/material/material.h"

namespace vesk_render {
namespace scene_pass_construct_detail {

namespace c = vesk_gpu::c;

// Gives a failure to creators that report it by an empty result alone: the image-based lighting
// and the sky bindings.
RenderError scene_pass_out_of_memory() { return RenderError(GpuFault(OutOfMemory{})); }

SceneBlockTextures scene_pass_block_textures(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits) {
  SceneBlockTextures made;
  made.placeholder.texture = device.create_texture({.label = "block-array-placeholder",
                                                    .usage = c::texture_usage::TextureBinding,
                                                    .format = c::WGPUTextureFormat::RGBA8UnormSrgb});
  // The array dimension has to be asked for: a 2D texture with one layer gets a plain 2D view by
  // default, which does not fit a binding declared as an array.
  made.placeholder.view = vesk_gpu::create_view(
      made.placeholder.texture, {.label = "block-array-view", .dimension = vesk_gpu::ViewDimension::d2_array});
  // The inner max keeps the capacity at one or more even for a limit of 0; a device limit above
  // block_layers_max is cut down to that constant.
  made.layer_capacity = std::min(block_layers_max, std::max(limits.max_texture_array_layers, 1u));
  made.bc = device.has_feature(c::WGPUFeatureName::TextureCompressionBC);
  made.etc2 = device.has_feature(c::WGPUFeatureName::TextureCompressionETC2);
  made.astc = device.has_feature(c::WGPUFeatureName::TextureCompressionASTC);
  return made;
}

}  // namespace scene_pass_construct_detail

vesk_gpu::TextureFormat scene_hdr_format(const vesk_gpu::FormatCapabilities& rgba16_float) {
  return post_format_for(rgba16_float);
}

// Returns early until the frame uniforms and the material table are in the pass, so a table hook
// that fires while the table is still being constructed does nothing. Both groups are replaced
// together, and references got from scene_group0_bind_group then show the new group.
void rebuild_scene_group0(ScenePass& pass, const vesk_gpu::Device& device) {
  if (!pass.frame || !pass.materials) return;
  SceneGroup0Sources sources{.layout = pass.layouts.group0.handle,
                             .frame_uniforms = pass.frame->uniforms,
                             .albedo = pass.albedo,
                             .shadow_compare = pass.shadows.compare,
                             .material_table = pass.materials->table.view};
  if (pass.block) sources.block_array = pass.block->placeholder.view;
  // Stays empty when the pass has no cascade maps; the fallback array is passed beside it in
  // either case, for the group that reads no cascades.
  std::optional<vesk_gpu::TextureViewHandle> cascades;
  if (pass.shadows.cascades) cascades = pass.shadows.cascades->array_view;
  pass.group0 = scene_group0_bind_groups(device, sources, cascades, pass.shadows.fallback_array);
}

// The one entry for the material table's hook and for bind_albedo, so both take the same path to
// new groups.
void rebuild_table_bind_groups(ScenePass& pass, const vesk_gpu::Device& device) { rebuild_scene_group0(pass, device); }

SceneLightViews scene_pass_light_views(const ScenePass& pass, const vesk_gpu::TextureViewHandle& scene_color) {
  const ScreenSpaceResources& screen = *pass.screen_space;
  SceneLightViews views{.ambient_occlusion = screen.inputs.unoccluded,
                        .scene_color = scene_color,
                        .scene_sampler = screen.inputs.scene_color_sampler,
                        .local_shadow_atlas = pass.shadows.local_atlas_view(),
                        .local_shadow_table = pass.shadows.local_table.view,
                        .probe_maps = pass.probes->maps_view,
                        .volume = pass.volume_stand_in.view};
  // Without screen space there is no pyramid, and these two views keep the defaults of
  // SceneLightViews.
  if (screen.pyramid) {
    views.screen_space_indirect = screen.pyramid->indirect_stand_in;
    views.depth_pyramid = screen.pyramid->pyramid_stand_in;
  }
  return views;
}

// Passes the unoccluded texture as the scene colour too, because the default group exists before
// any frame has drawn a colour to refract.
void rebuild_default_lights_group(ScenePass& pass, const vesk_gpu::Device& device) {
  if (!pass.lights || !pass.screen_space || !pass.probes) return;
  pass.lights_group = scene_lights_bind_group(pass.bind_cache, device, pass.layouts.lights,
                                              scene_light_sources(*pass.lights),
                                              scene_pass_light_views(pass, pass.screen_space->inputs.unoccluded));
  // Clearing first matters: emplace does not overwrite an existing key, so an old group for view 0
  // would stay in the map.
  pass.lights_groups.clear();
  pass.lights_groups.emplace(0u, pass.lights_group);
}

void ScenePass::bind_albedo(const vesk_gpu::Device& on, const AlbedoResources& resources) {
  // Stored before the rebuild, which reads the arrays from the pass and not from the argument.
  albedo = resources;
  rebuild_table_bind_groups(*this, on);
}

// The reference points into group0, so it is good for as long as the pass lives, but what it names
// changes with the next rebuild.
const vesk_gpu::BindGroupHandle& ScenePass::scene_group0_bind_group(bool shadowed) const {
  const std::optional<vesk_gpu::BindGroupHandle>& group = shadowed ? group0.shadowed : group0.unshadowed;
  if (!group) vesk::fatal("ScenePass::bind_albedo runs at presenter creation");
  return *group;
}

// Asks the pipelines object for its known kinds instead of the layout fit flags: the skinned kind
// is added there after its pipelines were built, so this stays false during construction and on
// devices where the kind was skipped.
bool ScenePass::skinned_pipelines() const {
  if (!pipelines) return false;
  const std::vector<MeshKind>& kinds = pipelines->known_kinds();
  return std::any_of(kinds.begin(), kinds.end(), [](const MeshKind& kind) { return kind.skinned; });
}

// Lives on the heap so that moving a ScenePassBuild moves a pointer and leaves the device, the
// pass and the running step build at their addresses.
struct ScenePassBuild::State {
  State(std::shared_ptr<PipelineStore> shared, vesk_gpu::Device on, vesk_gpu::QueueHandle submit_to,
        const vesk_gpu::Limits& device_limits, const SceneShaderConfig& configured)
      : store(std::move(shared)),
        device(std::move(on)),
        queue(std::move(submit_to)),
        limits(device_limits),
        config(configured) {}

  std::shared_ptr<PipelineStore> store;
  // The steps' builds keep a pointer to the device: it lives here, at a fixed address.
  vesk_gpu::Device device;
  vesk_gpu::QueueHandle queue;
  vesk_gpu::Limits limits;
  SceneShaderConfig config;
  // Names the build that poll() will look at next. Each transition fills that build first and sets
  // the step after it, so poll() can dereference the matching optional without a check.
  ScenePassStep step = ScenePassStep::start;
  // Boxed from the start because the material table's hook keeps the raw address; handing the
  // finished pass out moves the pointer and not the object. It is declared before the step builds,
  // so that they are destroyed before it.
  std::unique_ptr<ScenePass> pass;
  // The awaited step's own build, alive only while that step runs.
  std::optional<SceneLightsBuild> lights;
  std::optional<ScreenSpaceBuild> screen_space;
  std::optional<ReflectionProbesBuild> probes;
  std::optional<AtmosphereLutsBuild> atmosphere;
  std::optional<FroxelVolumeBuild> froxels;
  std::optional<SkyPipelineEnsure> sky;
  std::optional<SceneColorMipBuild> color_mip;
  std::optional<GpuCullingBuild> culling;
  // Worked out once in begin_pipelines() and kept, so that each poll of the material step asks for
  // the same variant.
  std::uint32_t default_bits = 0;

  std::shared_ptr<PipelineCache> cache() const { return store->pipelines; }
  // Drops the step builds, then everything made so far in reverse order of creation.
  void release() {
    // The builds go before the pass because some were handed objects inside it: the froxel build
    // got the pass's atmosphere and the sky build its SkyPipelines.
    culling.reset();
    color_mip.reset();
    sky.reset();
    froxels.reset();
    atmosphere.reset();
    probes.reset();
    screen_space.reset();
    lights.reset();
    pass.reset();
  }
  // Takes the error by value, so it outlives the release of the builds and the pass. The poisoned
  // step makes a further poll fatal instead of running on a released pass.
  std::unexpected<RenderError> fail(RenderError error) {
    release();
    step = ScenePassStep::poisoned;
    return std::unexpected(std::move(error));
  }

  // Steps 1 to 4, then the start of step 5.
  std::expected<void, RenderError> begin();
  // Step 6's own objects, then the start of its build.
  void begin_screen_space();
  // Steps 11 and 12's start.
  // Steps 14, 15's layouts and pipelines object.
  std::expected<void, RenderError> begin_pipelines();
  // Steps 16 to 19.
  std::expected<void, RenderError> finish();
  // Steps 16 to 20: the pass, or the failure of a step.
  std::expected<std::unique_ptr<ScenePass>, RenderError> complete() {
    // finish() merely reports its failure; the release happens in fail(), as for the other steps.
    if (auto finished = finish(); !finished) return fail(std::move(finished.error()));
    step = ScenePassStep::finished;
    // Leaves the member null, so partial() answers null once the pass has been handed over.
    return std::move(pass);
  }
};

// Runs within the first poll without waiting. On failure it returns with the pass half made, and
// poll() releases that through fail(). The shadow block layout of step 2 is needed by the frame
// buffers of step 4.
std::expected<void, RenderError> ScenePassBuild::State::begin() {
  namespace d = scene_pass_construct_detail;
  // The pass gets its own device and queue handles; the state keeps its pair because the step
  // builds use them while the pass is being filled.
  pass = std::make_unique<ScenePass>(device, queue, config);
  ScenePass& p = *pass;
  // 1. Image-based lighting.
  p.ibl_layout = create_bind_layout(device, {"instance-ibl-bgl", instance_ibl_layout_entries()});
  auto ibl = create_ibl_resources(device, config);
  if (!ibl) return std::unexpected(d::scene_pass_out_of_memory());
  p.ibl = *std::move(ibl);
  p.ibl_group = instance_ibl_bind_group(device, p.ibl_layout.handle,
                                        {p.ibl.cube_view, p.ibl.irradiance_view, p.ibl.sampler, p.ibl.brdf_lut_view,
                                         p.ibl.probe_grid_header, p.ibl.probe_grid_row_view});
  p.max_specular_level = scene_max_specular_level;
  // 2. Layouts and fit flags.
  p.layouts = create_scene_layouts(device, config);
  // 3. Shadows.
  p.shadows = create_scene_shadows(device, config);
  // 4. Frame uniforms and the empty 2D lights.
  auto frame = create_scene_frame_buffers(device, limits, p.layouts.shadow_block.handle);
  if (!frame) return std::unexpected(std::move(frame.error()));
  p.frame = *std::move(frame);
  // 5. The cluster assignment, or the uniform light array at once.
  lights.emplace(build_scene_lights(cache(), device, limits, config));
  step = ScenePassStep::lights;
  return {};
}

void ScenePassBuild::State::begin_screen_space() {
  screen_space.emplace(build_screen_space(cache(), device, config));
  step = ScenePassStep::screen_space;
}

// Runs after culling is settled and waits for nothing itself: it leaves a pipelines object whose
// builds the next two steps poll.
std::expected<void, RenderError> ScenePassBuild::State::begin_pipelines() {
  ScenePass& p = *pass;
  // 14. Instance rows and palettes.
  auto rows = create_scene_row_buffers(device, limits, config.skin_palette_texture);
  if (!rows) return std::unexpected(std::move(rows.error()));
  p.rows = *std::move(rows);
  // 15. The pipeline layouts, then the pipelines object knowing the plain kind.
  p.pipeline_layouts = create_scene_pipeline_layouts(device, p.layouts);
  // The prepass writes motion into Rg16Float and the camera layer into R8Uint. Both render on
  // every device; the motion variants, like the rest of the float-target path, are made only
  // with float targets.
  const SceneTargetFormats formats{.color = config.color_format,
                                   .depth = config.depth_format,
                                   .motion = vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rg16_float},
                                   .layer_id = vesk_gpu::TextureFormat{vesk_gpu::FormatKind::r8_uint}};
  const SceneProgramSources sources{scene_lit_wgsl(), std::string(scene_prepass_wgsl), std::string(scene_shadow_wgsl)};
  p.pipelines.emplace(scene_pipeline_starter(cache(), device, config, formats, p.pipeline_layouts, sources), 1u,
                      config.float_targets, p.layouts.fits);
  // The plain kind is registered before its pipelines are awaited, while the skinned kind is added
  // after its own were built.
  p.pipelines->add_mesh_kind(MeshKind{});
  // The awaited variant is that of a default-constructed Material.
  default_bits = material::material_feature_bits(material::Material{});
  step = ScenePassStep::pipelines_material;
  return {};
}

// Everything here is synchronous, and the mesh creation is the one call whose failure is reported.
// The order matters for group 1, which reads the frame's 2D light buffer from step 4 and the
// palettes from step 14.
std::expected<void, RenderError> ScenePassBuild::State::finish() {
  ScenePass& p = *pass;
  // 16. The mesh arena and the reserved primitives.
  auto meshes = create_scene_meshes(device, config.keep_local_indices);
  if (!meshes) return std::unexpected(std::move(meshes.error()));
  p.meshes = *std::move(meshes);
  // 17. The material table: row 0 the default material, written. Its recreations rebuild the
  // groups that sample it.
  ScenePass* owner = &p;
  // The hook captures the raw pass pointer. That holds because the pass can be neither copied nor
  // moved and owns the table, so the hook does not outlive what it points to.
  p.materials = MaterialTable::construct(
      device, limits.max_texture_dimension_2d, 1,
      {.rebuild_table_bind_groups = [owner] { rebuild_table_bind_groups(*owner, owner->device); }});
  // 18. Group 1 of the static and the skinned kind.
  const MorphResources no_morph{};
  p.group1.static_meshes = scene_group1_bind_groups(device, p.layouts, MeshKind{}, p.frame->light2d,
                                                    p.rows->joint_palette, p.rows->prev_joint_palette, no_morph);
  // Requested even where the fit flag made the construction skip the skinned pipelines; both kinds
  // start with empty morph resources.
  p.group1.skinned_meshes = scene_group1_bind_groups(device, p.layouts, MeshKind{.skinned = true}, p.frame->light2d,
                                                     p.rows->joint_palette, p.rows->prev_joint_palette, no_morph);
  // 19. Block textures.
  if (config.block_textures) p.block = scene_pass_construct_detail::scene_pass_block_textures(device, limits);
  return {};
}

// Creates nothing on the device; the work starts with the first poll.
ScenePassBuild::ScenePassBuild(std::shared_ptr<PipelineStore> store, vesk_gpu::Device device,
                               vesk_gpu::QueueHandle queue, vesk_gpu::Limits limits, SceneShaderConfig config)
    : state_(std::make_unique<State>(std::move(store), std::move(device), std::move(queue), limits, config)) {}
ScenePassBuild::ScenePassBuild(ScenePassBuild&&) noexcept = default;
// Replacing a running build does not go through release(), but the old State's members are
// destroyed in reverse declaration order, which gives the same sequence: step builds first, from
// culling back to lights, then the pass.
ScenePassBuild& ScenePassBuild::operator=(ScenePassBuild&&) noexcept = default;
ScenePassBuild::~ScenePassBuild() {
  // A moved-from build has no state, hence the check; poll(), step() and partial() have none and
  // must not be called on one.
  if (state_) state_->release();
}

ScenePassStep ScenePassBuild::step() const { return state_->step; }
// Null before the first poll, after a failure and after the pass was handed over.
const ScenePass* ScenePassBuild::partial() const { return state_->pass.get(); }

// Each awaited step follows one pattern: poll the build, leave if it is pending, drop it, turn an
// error into fail(), store the result, start the next build.
std::optional<std::expected<std::unique_ptr<ScenePass>, RenderError>> ScenePassBuild::poll(const vesk::Waker& waker) {
  State& s = *state_;
  using Step = ScenePassStep;
  // The loop carries one poll through as many steps as are ready. If lights and screen space
  // complete at once but the probes are pending, that poll returns empty with the step at
  // reflection_probes, and the next poll resumes there.
  for (;;) {
    switch (s.step) {
      case Step::finished:
      case Step::poisoned: vesk::fatal("scene pass construction polled after it finished");
      case Step::start: {
        if (auto begun = s.begin(); !begun) return s.fail(std::move(begun.error()));
        break;
      }
      case Step::lights: {
        auto done = s.lights->poll(waker);
        if (!done) return std::nullopt;
        // `done` holds the result itself, so the build can go before its outcome is read, on
        // success and on failure alike.
        s.lights.reset();
        if (!*done) return s.fail(to_render_error(done->error()));
        // The two dereferences unwrap the optional and then the expected; moving first lets the
        // buffers be moved out instead of copied.
        s.pass->lights = **std::move(done);
        // 6. "scene-unoccluded", the "scene-color" sampler and, with screen space, the pyramid.
        s.begin_screen_space();
        break;
      }
      case Step::screen_space: {
        auto done = s.screen_space->poll(waker);
        if (!done) return std::nullopt;
        s.screen_space.reset();
        if (!*done) return s.fail(to_render_error(done->error()));
        s.pass->screen_space = **std::move(done);
        // 7. Reflection probes.
        s.probes.emplace(build_reflection_probes(s.cache(), s.device, s.limits.min_uniform_buffer_offset_alignment));
        s.step = Step::reflection_probes;
        break;
      }
      case Step::reflection_probes: {
        auto done = s.probes->poll(waker);
        if (!done) return std::nullopt;
        s.probes.reset();
        if (!*done) return s.fail(to_render_error(done->error()));
        s.pass->probes = **std::move(done);
        // 8. The volume's stand-in and the lighting defines.
        s.pass->volume_stand_in = create_froxel_stand_in(s.device);
        s.pass->lighting_defines = scene_lighting_defines(s.config);
        // 9. The atmosphere's tables.
        s.atmosphere.emplace(build_atmosphere_luts(s.cache(), s.device, s.config));
        s.step = Step::atmosphere;
        break;
      }
      case Step::atmosphere: {
        auto done = s.atmosphere->poll(waker);
        if (!done) return std::nullopt;
        s.atmosphere.reset();
        if (!*done) return s.fail(to_render_error(done->error()));
        ScenePass& p = *s.pass;
        p.atmosphere = **std::move(done);
        // The build is given the pass's atmosphere, so that was stored first and must stay in
        // place until the build is done.
        s.froxels.emplace(build_froxel_volume(s.cache(), s.device, s.config, *p.atmosphere,
                                              {p.layouts.group0.handle, p.layouts.lights.handle},
                                              s.limits.min_uniform_buffer_offset_alignment));
        s.step = Step::froxel_volume;
        break;
      }
      case Step::froxel_volume: {
        auto done = s.froxels->poll(waker);
        if (!done) return std::nullopt;
        s.froxels.reset();
        if (!*done) return s.fail(to_render_error(done->error()));
        ScenePass& p = *s.pass;
        p.froxels = **std::move(done);
        // Needs both the atmosphere and the froxel volume, so it waits for this step although it
        // is synchronous itself.
        auto sky = create_sky_bindings(s.device, *p.atmosphere, *p.froxels, p.layouts.group0.handle);
        if (!sky) return s.fail(scene_pass_construct_detail::scene_pass_out_of_memory());
        p.sky_bindings = *std::move(sky);
        // 10. The sky pipelines, one sample to start with.
        p.sky = SkyPipelines{.cache = s.cache(),
                             .layout = p.sky_bindings->layouts.pipeline,
                             .color_format = s.config.color_format,
                             .depth_format = s.config.depth_format,
                             .float_targets = s.config.float_targets,
                             .by_sample_count = {}};
        // Works on the SkyPipelines inside the pass, which therefore had to be filled in first;
        // its table by sample count starts empty.
        s.sky.emplace(ensure_sky_pipeline(*p.sky, s.device, 1));
        s.step = Step::sky;
        break;
      }
      case Step::sky: {
        auto done = s.sky->poll(waker);
        if (!done) return std::nullopt;
        s.sky.reset();
        if (!*done) return s.fail(to_render_error(done->error()));
        // 11. The first lights group; 12. the scene-colour mip pipeline.
        rebuild_default_lights_group(*s.pass, s.device);
        s.color_mip.emplace(build_scene_color_mip(s.cache(), s.device, s.config));
        s.step = Step::color_mip;
        break;
      }
      case Step::color_mip: {
        auto done = s.color_mip->poll(waker);
        if (!done) return std::nullopt;
        s.color_mip.reset();
        if (!*done) return s.fail(to_render_error(done->error()));
        s.pass->color_mip = **std::move(done);
        // 13. GPU culling with clusters and at least eight storage buffers per stage.
        s.culling.emplace(build_gpu_culling(s.cache(), s.device, s.limits, s.config));
        s.step = Step::culling;
        break;
      }
      case Step::culling: {
        auto done = s.culling->poll(waker);
        if (!done) return std::nullopt;
        s.culling.reset();
        if (!*done) return s.fail(to_render_error(done->error()));
        s.pass->culling = **std::move(done);
        if (auto begun = s.begin_pipelines(); !begun) return s.fail(std::move(begun.error()));
        break;
      }
      case Step::pipelines_material: {
        // This build lives in the pass's pipelines object and not in an optional of the state, so
        // there is nothing to reset afterwards.
        auto done = s.pass->pipelines->poll_material(s.default_bits, waker);
        if (!done) return std::nullopt;
        if (!*done) return s.fail(to_render_error(done->error()));
        // The skinned kind only where its layouts fit the device's texture slots.
        if (s.pass->layouts.fits[MeshKind{.skinned = true}.layout_index()]) {
          s.step = Step::pipelines_skinned;
          break;
        }
        // Without a fitting skinned layout the construction ends here, with the plain kind as the
        // one known kind.
        return s.complete();
      }
      case Step::pipelines_skinned: {
        auto done = s.pass->pipelines->poll_mesh_kind(MeshKind{.skinned = true}, waker);
        if (!done) return std::nullopt;
        if (!*done) return s.fail(to_render_error(done->error()));
        // Added after the build succeeded, which is what lets skinned_pipelines() answer true.
        s.pass->pipelines->add_mesh_kind(MeshKind{.skinned = true});
        return s.complete();
      }
    }
  }
}

ScenePassBuild scene_pass_construct(std::shared_ptr<PipelineStore> store, vesk_gpu::Device device,
                                    vesk_gpu::QueueHandle queue, vesk_gpu::Limits limits, SceneShaderConfig config) {
  return ScenePassBuild(std::move(store), std::move(device), std::move(queue), limits, config);
}

}  // namespace vesk_render
