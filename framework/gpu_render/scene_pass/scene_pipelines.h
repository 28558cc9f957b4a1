#pragma once
// The four families of scene mesh pipelines (lit, prepass, shadow, outline), built lazily per
// material feature key and mesh kind and kept in maps the draw code looks pipelines up in.
//
// Building is separated from bookkeeping: `ScenePipelines` decides which variants are missing and
// in which order they are made, and hands each one, as a `ScenePipelineDesc`, to a builder. The
// real builder turns a description into a request (`scene_pipeline_request`) and builds it
// through the device's pipeline cache; tests pass a scripted one to see the order and to fail a
// build in the middle.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/scene_defines.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/scene_pass/scene_shader_config.h"

namespace vesk_render {

enum class SceneFamily : std::uint8_t { lit, prepass, shadow, outline };
// Lit modes: the opaque, transmissive and translucent passes.
enum class LitMode : std::uint8_t { opaque = 0, transmissive = 1, translucent = 2 };
enum class PrepassOutputs : std::uint8_t { depth_only, motion, motion_and_layer };

// One variant to build. `bits` is what the family sees (the depth families get bits & 0xa) and
// `kind` the kind it compiles for (the depth families get the depth kind).
struct ScenePipelineDesc {
  SceneFamily family = SceneFamily::lit;
  MeshKind kind = {};
  std::uint32_t bits = 0;
  LitMode lit_mode = LitMode::opaque;
  std::uint32_t sample_count = 1;
  PrepassOutputs prepass = PrepassOutputs::depth_only;
  bool operator==(const ScenePipelineDesc&) const = default;
};

using ScenePipelineResult = std::expected<vesk_gpu::RenderPipelineHandle, PipelineError>;
using ScenePipelineBuilder = std::function<ScenePipelineResult(const ScenePipelineDesc&)>;
// One variant's build as it goes: nothing while it is still building, then its result.
using ScenePipelinePoll = std::function<std::optional<ScenePipelineResult>(const vesk::Waker&)>;
// Starts a variant's build without waiting for it.
using ScenePipelineStarter = std::function<ScenePipelinePoll(const ScenePipelineDesc&)>;
// An ensure as it goes: nothing while one of its builds is still building.
using SceneEnsurePoll = std::optional<std::expected<void, PipelineError>>;

// The lit modes a material key is drawn in: transmissive only, translucent only for blended
// materials, else opaque and translucent (an opaque material can be drawn in the translucent pass).
std::vector<LitMode> lit_modes_of(std::uint32_t bits);
// The kind with its colour stream kept only for alpha-masked materials: opaque casters never
// bind it.
MeshKind depth_kind_of(MeshKind kind, std::uint32_t bits);

// Vertex buffer layouts of the scene meshes, by the shader locations the WGSL reads.
vesk_gpu::VertexBufferLayout static_vertex_layout(bool with_tangent, bool with_frame_word = true);
vesk_gpu::VertexBufferLayout skinned_vertex_layout(bool with_tangent);
vesk_gpu::VertexBufferLayout instance_layout(bool skinned);
vesk_gpu::VertexBufferLayout previous_model_layout();
vesk_gpu::VertexBufferLayout outline_normal_layout();
vesk_gpu::VertexBufferLayout vertex_colour_layout(std::uint32_t location);
// The buffer slots of a variant: 0 vertices, 1 instances, 2 previous model or outline normal,
// 3 the vertex colours (unused slots before it left empty).
std::vector<vesk_gpu::VertexBufferLayout> scene_vertex_buffers(const ScenePipelineDesc& desc);

// The WGSL sources of the three programs; the outline entry points live in the lit source.
struct SceneProgramSources {
  std::string lit;
  std::string prepass;
  std::string shadow;
};
// Target formats the scene draws into. The prepass motion targets are absent on devices (or
// builds) that cannot render them; their variants are then not made.
struct SceneTargetFormats {
  vesk_gpu::TextureFormat color{vesk_gpu::FormatKind::rgba16_float};
  vesk_gpu::TextureFormat depth{vesk_gpu::FormatKind::depth32_float};
  std::optional<vesk_gpu::TextureFormat> motion = {};
  std::optional<vesk_gpu::TextureFormat> layer_id = {};
};

// The full request of a variant: label, defines, entry points, vertex buffers, targets and the
// fixed-function state of its family.
RenderPipelineRequest scene_pipeline_request(const ScenePipelineDesc& desc, const SceneShaderConfig& config,
                                             const SceneTargetFormats& formats,
                                             const ScenePipelineLayouts& layouts,
                                             const SceneProgramSources& sources);
// Builds one variant through the pipeline cache and waits for it.
ScenePipelineResult build_scene_pipeline(const std::shared_ptr<PipelineCache>& cache, const vesk_gpu::Device& device,
                                         const RenderPipelineRequest& request);

// The plain depth variant is always present; the motion variants only with float targets.
struct PrepassVariants {
  vesk_gpu::RenderPipelineHandle plain;
  std::optional<vesk_gpu::RenderPipelineHandle> motion;
  std::optional<vesk_gpu::RenderPipelineHandle> motion_and_layer;
};

class ScenePipelines {
 public:
  using LitKey = std::tuple<std::uint32_t, std::uint32_t, std::uint8_t, std::uint32_t>;  // bits, kind, mode, samples
  using DepthKey = std::tuple<std::uint32_t, std::uint32_t>;                             // depth kind, bits & 0xa
  using OutlineKey = std::tuple<std::uint32_t, std::uint32_t>;                           // kind, samples

  // `motion_targets`: whether the prepass motion variants are built (float targets and their
  // formats available). `kinds_fit`, per layout index: whether the kind's layouts are within the
  // device's sampled textures per stage (`mesh_kinds_within_device`).
  ScenePipelines(ScenePipelineBuilder builder, std::uint32_t sample_count, bool motion_targets,
                 std::array<bool, mesh_kind_count> kinds_fit = {true, true, true, true});
  // The same with builds that may take several polls (`prepare_scene_pipelines`); the waiting
  // ensures below then block until each build is done.
  ScenePipelines(ScenePipelineStarter starter, std::uint32_t sample_count, bool motion_targets,
                 std::array<bool, mesh_kind_count> kinds_fit = {true, true, true, true});

  // Enables the outlines on the first key asking for them, then builds the key's variants for
  // every known kind unless the key (without the outline bit) is known.
  std::expected<void, PipelineError> ensure_material(std::uint32_t bits);
  // Builds every known key's variants for `kind`, and its outline when outlines are enabled. The
  // caller appends the kind (`add_mesh_kind`) once this succeeds. A kind whose layouts exceed the
  // device's texture slots is unavailable and builds nothing.
  std::expected<void, PipelineError> ensure_mesh_kind(MeshKind kind);
  void add_mesh_kind(MeshKind kind);

  // The ensures as polls: each poll goes on where the last one stopped (what was built stays
  // built), the pending build polled again rather than started anew.
  SceneEnsurePoll poll_material(std::uint32_t bits, const vesk::Waker& waker);
  SceneEnsurePoll poll_mesh_kind(MeshKind kind, const vesk::Waker& waker);

  // The shadow pipeline of a draw; the shadow pass asks again with the colour byte cleared when
  // this finds nothing.
  std::optional<vesk_gpu::RenderPipelineHandle> shadow_pipeline(std::uint32_t kind_bits, std::uint32_t bits) const;
  std::optional<vesk_gpu::RenderPipelineHandle> lit_pipeline(std::uint32_t bits, MeshKind kind, LitMode mode,
                                                             std::uint32_t sample_count) const;
  const PrepassVariants* prepass_variants(MeshKind kind, std::uint32_t bits) const;
  std::optional<vesk_gpu::RenderPipelineHandle> outline_pipeline(MeshKind kind) const;

  std::uint32_t sample_count() const { return sample_count_; }
  void set_sample_count(std::uint32_t samples) { sample_count_ = samples; }
  bool outline_enabled() const { return outline_enabled_; }
  bool shadows_enabled() const { return shadows_enabled_; }
  const std::vector<std::uint32_t>& known_keys() const { return known_keys_; }
  const std::vector<MeshKind>& known_kinds() const { return known_kinds_; }
  std::size_t lit_count() const { return lit_.size(); }
  std::size_t prepass_count() const { return prepass_.size(); }
  std::size_t shadow_count() const { return shadow_.size(); }
  std::size_t outline_count() const { return outline_.size(); }

 private:
  SceneEnsurePoll poll_variants(std::uint32_t bits, MeshKind kind, const vesk::Waker& waker);
  SceneEnsurePoll poll_outline(MeshKind kind, const vesk::Waker& waker);
  // The build of `desc`: polls the one in flight when it is that variant, else starts it.
  std::optional<ScenePipelineResult> build_step(const ScenePipelineDesc& desc, const vesk::Waker& waker);
  template <class Store>
  SceneEnsurePoll build_into(const ScenePipelineDesc& desc, const vesk::Waker& waker, Store&& store);

  ScenePipelineStarter starter_;
  std::optional<ScenePipelineDesc> building_desc_;
  ScenePipelinePoll building_;
  // The prepass triplet being built, with how many of its variants are done; it joins the map
  // once all of them are.
  struct PrepassBuilding {
    DepthKey key;
    PrepassVariants variants;
    std::size_t done = 0;
  };
  std::optional<PrepassBuilding> prepass_building_;
  std::array<bool, mesh_kind_count> kinds_fit_{};
  std::uint32_t sample_count_ = 1;
  bool motion_targets_ = false;
  bool outline_enabled_ = false;
  bool shadows_enabled_ = true;
  std::vector<std::uint32_t> known_keys_;
  std::vector<MeshKind> known_kinds_;
  std::map<LitKey, vesk_gpu::RenderPipelineHandle> lit_;
  std::map<DepthKey, PrepassVariants> prepass_;
  std::map<DepthKey, vesk_gpu::RenderPipelineHandle> shadow_;
  std::map<OutlineKey, vesk_gpu::RenderPipelineHandle> outline_;
};

// Per layout index, whether a kind's lit, prepass and shadow layouts stay within
// `device_limit` sampled textures per stage (and within the configured maximum where that is
// checked). With screen-space inputs a morphed kind's lit layout needs 17.
std::array<bool, mesh_kind_count> mesh_kinds_within_device(const SceneShaderConfig& config,
                                                           const SceneLayoutEntries& entries,
                                                           std::uint32_t device_limit);

// The builder of a real device: the starter below, each build waited for. Keeps the
// cache, the device, the layouts and the sources for as long as the builder lives.
ScenePipelineBuilder scene_pipeline_builder(std::shared_ptr<PipelineCache> cache, vesk_gpu::Device device,
                                            SceneShaderConfig config, SceneTargetFormats formats,
                                            ScenePipelineLayouts layouts, SceneProgramSources sources);
// The same, starting each build through the cache without waiting for it.
ScenePipelineStarter scene_pipeline_starter(std::shared_ptr<PipelineCache> cache, vesk_gpu::Device device,
                                            SceneShaderConfig config, SceneTargetFormats formats,
                                            ScenePipelineLayouts layouts, SceneProgramSources sources);

// What a prepare makes exist: the pipelines of a material's feature word for every known mesh
// kind (remembering the word), or those of a mesh kind met for the first time for every
// remembered word (remembering the kind).
struct SceneMaterialWord {
  std::uint32_t bits = 0;
};
using ScenePipelineNeed = std::variant<SceneMaterialWord, MeshKind>;

// Pending while one of its builds is; then done, or the failed build's error (what was built
// before it stays). `pipelines` outlives the future.
class PrepareScenePipelines {
 public:
  PrepareScenePipelines(ScenePipelines& pipelines, ScenePipelineNeed need);
  SceneEnsurePoll poll(const vesk::Waker& waker);

 private:
  ScenePipelines* pipelines_;
  ScenePipelineNeed need_;
};
PrepareScenePipelines prepare_scene_pipelines(ScenePipelines& pipelines, ScenePipelineNeed need);

}  // namespace vesk_render
