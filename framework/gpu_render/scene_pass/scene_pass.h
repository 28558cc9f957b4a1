#pragma once
// The part of a frame renderer that draws the 3D scene: its bind-group layouts, image-based
// lighting, shadow maps, frame uniforms, light lists, screen-space inputs, reflection probes,
// atmosphere and froxel volume, sky, colour-mip pipeline, GPU culling objects, instance rows and
// palettes, scene pipelines, mesh arena with the reserved primitives and the material table.
//
// `scene_pass_construct` builds all of it once, as a poll-and-wake future: each pipeline build
// is awaited in a fixed order, a poll while one is pending answers "not ready" and keeps what was
// made, and the next poll resumes at the same step. The first failed build ends it with that
// build's error after releasing everything made so far (members are declared in the order they
// are made, so they go in reverse).
//
// The device facts come in as a record (`vesk_gpu::Limits`), so that a test can hand in a smaller
// device than the one it runs on.
#include <atomic>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/atmosphere/atmosphere_luts.h"
#include "framework/gpu_render/atmosphere/sky_prepare.h"
#include "framework/gpu_render/atmosphere/froxel_volume.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/frame_renderer/frame_renderer_config.h"
#include "framework/gpu_render/gpu_culling/culling_tables.h"
#include "framework/gpu_render/gpu_culling/frame_culling_state.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/ibl_cubemap/ibl_resources.h"
#include "framework/gpu_render/ibl_cubemap/reflection_probes.h"
#include "framework/gpu_render/joint_palette/baked_skins.h"
#include "framework/gpu_render/joint_palette/group1_sets.h"
#include "framework/gpu_render/joint_palette/skin_palette_state.h"
#include "framework/gpu_render/material_table/material_row.h"
#include "framework/gpu_render/material_table/material_table.h"
#include "framework/gpu_render/morph_gpu/morph_packing.h"
#include "framework/gpu_render/render_bundle/bundle_cache.h"
#include "framework/gpu_render/scene_draws/draw_entries.h"
#include "framework/gpu_render/scene_draws/gather.h"
#include "framework/gpu_render/scene_pass/cluster_assign.h"
#include "framework/gpu_render/scene_pass/scene_frame_lists.h"
#include "framework/gpu_render/scene_pass/scene_group0.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/scene_pass/scene_lighting_prepare.h"
#include "framework/gpu_render/scene_pass/scene_pass_resources.h"
#include "framework/gpu_render/scene_pass/scene_pipelines.h"
#include "framework/gpu_render/scene_pass/scene_row_buffers.h"
#include "framework/gpu_render/scene_pass/scene_shader_config.h"
#include "framework/gpu_render/screen_space/depth_pyramid.h"
#include "framework/gpu_render/screen_space/pyramid_history.h"
#include "framework/gpu_render/screen_space/scene_color_mips.h"
#include "framework/gpu_render/shadows/shadow_casters.h"
#include "framework/gpu_render/shadows/shadow_views.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/gpu_render/sky/sky_pass.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::uint32_t scene_material_capacity = 64;
inline constexpr float scene_max_specular_level = 6.0f;

// The scene's HDR colour format: Rgba16Float when the device renders to it and blends it, else
// Rgba8Unorm (the post stack's rule, one implementation).
vesk_gpu::TextureFormat scene_hdr_format(const vesk_gpu::FormatCapabilities& rgba16_float);

// Block-compressed material textures: a 1 x 1 stand-in array until the first layer arrives.
struct SceneBlockTextures {
  TextureWithView placeholder;  // "block-array-placeholder", view "block-array-view"
  std::uint32_t layer_capacity = 0;  // min(256, the device's array layers)
  bool bc = false;
  bool etc2 = false;
  bool astc = false;
};

struct ScenePass {
  ScenePass(vesk_gpu::Device on, vesk_gpu::QueueHandle submit_to, const SceneShaderConfig& configured)
      : device(std::move(on)), queue(std::move(submit_to)), config(configured) {}
  // The material table's hook points back at the pass: it never moves (frame renderers box it).
  ScenePass(const ScenePass&) = delete;
  ScenePass& operator=(const ScenePass&) = delete;

  vesk_gpu::Device device;
  vesk_gpu::QueueHandle queue;
  SceneShaderConfig config;
  // 1. Image-based lighting (group 3).
  BindLayout ibl_layout;  // "instance-ibl-bgl"
  IblResources ibl;
  vesk_gpu::BindGroupHandle ibl_group;  // "instance-ibl-bg"
  float max_specular_level = scene_max_specular_level;
  // 2. Layouts, their entry lists and the four mesh-kind fit flags.
  SceneLayouts layouts;
  // 3, 4. Shadows and the frame uniforms.
  SceneShadowResources shadows;
  std::optional<SceneFrameBuffers> frame;
  // 5. The cluster objects, or "scene-uniform-lights".
  std::optional<SceneLightBuffers> lights;
  // Set, the clusters stay built but the frame assigns no lights to them.
  bool clustered_lights_disabled = false;
  // 6, 7. Screen-space inputs (the pyramid only with `screen_space`) and the reflection probes.
  std::optional<ScreenSpaceResources> screen_space;
  std::optional<ReflectionProbes> probes;
  // 8. The froxel volume's stand-in and the lighting defines.
  TextureWithView volume_stand_in;  // "froxel-volume-stand-in"
  ShaderDefs lighting_defines;
  // 9, 10. Atmosphere, froxel volume, sky bindings and the sky pipelines.
  std::optional<AtmosphereLuts> atmosphere;
  std::optional<FroxelVolume> froxels;
  std::optional<SkyBindings> sky_bindings;
  std::optional<SkyPipelines> sky;
  // 11. Per-view "scene-lights" groups, and the first one, made with the stand-ins.
  BindCache bind_cache;
  std::map<std::uint32_t, vesk_gpu::BindGroupHandle> lights_groups;
  vesk_gpu::BindGroupHandle lights_group;
  // 12, 13. The scene-colour mip pipeline and, where the device has them, the culling objects.
  std::optional<SceneColorMip> color_mip;
  std::optional<GpuCullingObjects> culling;
  // 14. Instance rows and joint palettes.
  std::optional<SceneRowBuffers> rows;
  // 15. Pipeline layouts and the pipelines object.
  ScenePipelineLayouts pipeline_layouts;
  std::optional<ScenePipelines> pipelines;
  // 16. The mesh arena and the primitive id -> mesh map.
  std::optional<SceneMeshes> meshes;
  // 17. The material table, the default material in row 0.
  std::optional<MaterialTable> materials;
  MaterialRowMaps material_rows;
  // 18. Group 1 of the static and the skinned meshes.
  Group1Sets group1;
  // 19. With `block_textures`.
  std::optional<SceneBlockTextures> block;
  // Installed after construction (`bind_albedo`), with the group-0 bind groups made from them.
  std::optional<AlbedoResources> albedo;
  SceneGroup0Groups group0;
  // Filled by the frame asset upload: the presenter's mesh keys, the skinned meshes' joint boxes,
  // the texture handles, the morphing meshes' shapes and records (each with its group-1 set).
  MeshKeyMap mesh_keys;
  JointBoxMap joint_boxes;
  TextureHandleMap textures;
  MorphShapeMap morph_shapes;
  MorphRecords morph_records;
  // The palettes the skinned and morphing draws read, from the first frame that has any.
  std::optional<SkinPaletteState> skin_palettes;
  // The baked animation sets skinned draws may be posed by, and their frames.
  BakedSkins baked_skins;
  // The draw preparation's per-frame lists and what it keeps between frames; the render bundles
  // of the opaque and prepass streams.
  SceneFrameLists frame_lists;
  SceneFrameKeep frame_keep;
  BundleCache bundles;
  // The lighting the draw preparation fills: this frame's shadow views and CPU casters, and what
  // lasts across frames (the cascade cache, the sky's tables key, the clustered lights' grid),
  // with the presenter's reflection probe table by probe id.
  ShadowViews shadow_views;
  ShadowCasterBatches shadow_casters;
  // This frame's GPU occlusion and shadow culling, as the prepass and the shadow views read it.
  FrameCullingState culling_frame;
  // Last frame's scene colour and the camera record kept with it (the reprojection state).
  SceneHistoryState screen_history;
  CascadeCache cascade_cache;
  SkyState sky_state;
  ClusterLightingState cluster_lighting;
  std::vector<ReflectionProbeEntry> probe_table;
  // Shadow render passes recorded since the pass was made, one per cascade or local view drawn;
  // the frame statistics read it.
  std::atomic<std::uint32_t> shadow_passes{0};

  // Stores the offscreen target's albedo arrays and rebuilds group 0 from them.
  void bind_albedo(const vesk_gpu::Device& device, const AlbedoResources& resources);
  // Group 0 with the cascade maps (`shadowed`) or the fallback; a pass that asks before the
  // albedo arrays were installed is a construction-order fault and stops the program.
  const vesk_gpu::BindGroupHandle& scene_group0_bind_group(bool shadowed) const;
  // Whether the skinned kind got its pipelines at construction.
  bool skinned_pipelines() const;
};

// "scene-group0", shadowed and unshadowed, from the pass's current resources; none while the
// albedo arrays are missing.
void rebuild_scene_group0(ScenePass& pass, const vesk_gpu::Device& device);
// After the material table's texture was recreated or the block array grew: the group-0 bind
// groups that sample them. (The culling kernels bind the table per frame.)
void rebuild_table_bind_groups(ScenePass& pass, const vesk_gpu::Device& device);
// The default "scene-lights" group (view 0) from the pass's current light buffers and the
// stand-in views of the screen-space inputs, probes and volume, at construction and whenever a
// light buffer is made anew; the per-view groups named the old buffers and are dropped. Nothing
// until the lights, the screen-space inputs and the probes exist.
void rebuild_default_lights_group(ScenePass& pass, const vesk_gpu::Device& device);

// The views of the "scene-lights" group with `scene_color` as the refraction input: the
// screen-space stand-ins, the local shadow atlas and table, the probe maps and the volume. The
// lights, screen-space inputs and probes must exist.
SceneLightViews scene_pass_light_views(const ScenePass& pass, const vesk_gpu::TextureViewHandle& scene_color);

// Where a construction stands: the step it is at, in the order of the awaited steps.
enum class ScenePassStep : std::uint8_t {
  start,
  lights,
  screen_space,
  reflection_probes,
  atmosphere,
  froxel_volume,
  sky,
  color_mip,
  culling,
  pipelines_material,
  pipelines_skinned,
  finished,
  poisoned,
};

class ScenePassBuild {
 public:
  ScenePassBuild(std::shared_ptr<PipelineStore> store, vesk_gpu::Device device, vesk_gpu::QueueHandle queue,
                 vesk_gpu::Limits limits, SceneShaderConfig config);
  ScenePassBuild(ScenePassBuild&&) noexcept;
  ScenePassBuild& operator=(ScenePassBuild&&) noexcept;
  ~ScenePassBuild();
  // The pass or the first failure, once; else empty after keeping `waker` ("not ready"). A poll
  // after that stops the program.
  std::optional<std::expected<std::unique_ptr<ScenePass>, RenderError>> poll(const vesk::Waker& waker);
  ScenePassStep step() const;
  // The pass as made so far (tests read it while the construction is suspended).
  const ScenePass* partial() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

ScenePassBuild scene_pass_construct(std::shared_ptr<PipelineStore> store, vesk_gpu::Device device,
                                    vesk_gpu::QueueHandle queue, vesk_gpu::Limits limits, SceneShaderConfig config);

}  // namespace vesk_render
