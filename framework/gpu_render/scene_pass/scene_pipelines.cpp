/*
 * Turns a pipeline description into a full render pipeline request and keeps the built pipelines
 * in maps, keyed by material bits, mesh kind and sample count. Ensures are polled: each poll walks
 * the wanted variants from the start, skips those already in the maps and advances the one build
 * in flight. Known material keys and known mesh kinds are recorded separately, and a new entry on
 * one side is built against all known entries on the other. The lookups at the end only read the
 * maps, and must reduce their keys exactly as the builds did. Blocking variants wrap the same
 * polls.
 */
#include "framework/gpu_render/scene_pass/scene_pipelines.h"

#include <algorithm>
#include <utility>

#include "framework/gpu/request.h"

namespace vesk_render {

namespace scene_pipelines_detail {

namespace c = vesk_gpu::c;
using Format = c::WGPUVertexFormat;
namespace feature = material_feature;

// The arguments start with the location, while the struct starts with the format, so the order is
// swapped here.
vesk_gpu::VertexAttribute attribute(std::uint32_t location, Format format, std::uint64_t offset) {
  return {format, offset, location};
}

bool depth_family(SceneFamily family) { return family == SceneFamily::prepass || family == SceneFamily::shadow; }

std::string_view family_label(SceneFamily family) {
  switch (family) {
    case SceneFamily::lit: return "scene-lit";
    case SceneFamily::prepass: return "scene-prepass";
    case SceneFamily::shadow: return "scene-shadow";
    case SceneFamily::outline: return "scene-outline";
  }
  // Reached only by a value that matches none of the enumerators.
  return "scene-lit";
}

// Expects a source colour that is not yet multiplied by its alpha. With a source alpha of 0.25 the
// colour becomes 0.25 * source + 0.75 * target, and the alpha 0.25 + 0.75 * target alpha, so an
// opaque target keeps an alpha of 1.
vesk_gpu::BlendState alpha_blending() {
  return {{c::WGPUBlendFactor::SrcAlpha, c::WGPUBlendFactor::OneMinusSrcAlpha, c::WGPUBlendOperation::Add},
          {c::WGPUBlendFactor::One, c::WGPUBlendFactor::OneMinusSrcAlpha, c::WGPUBlendOperation::Add}};
}

std::optional<c::WGPUCullMode> cull_of(std::uint32_t bits) {
  if ((bits & feature::double_sided) != 0) return c::WGPUCullMode::None;
  return c::WGPUCullMode::Back;
}

// A builder that answers at once, as a starter whose builds are done at their first poll.
ScenePipelineStarter starter_of(ScenePipelineBuilder builder) {
  return [builder = std::move(builder)](const ScenePipelineDesc& desc) -> ScenePipelinePoll {
    // The whole build runs inside the start call. Copies of the poll share this one result and
    // return a copy of it, so polling again gives the same answer and the waker is not needed.
    auto result = std::make_shared<ScenePipelineResult>(builder(desc));
    return [result](const vesk::Waker&) -> std::optional<ScenePipelineResult> { return *result; };
  };
}

// Whether an ensure step stops the ensure: still pending, or failed.
bool stops(const SceneEnsurePoll& step) { return !step || !*step; }

// A poll as a future that `vesk_gpu::block_on` waits for.
template <class Poll>
struct PollFuture {
  Poll step;
  auto poll(const vesk::Waker& waker) { return step(waker); }
};
template <class Poll>
auto wait_for(Poll step) {
  // Blocks the calling thread until the poll answers, so a poll that captures the caller's locals
  // by reference stays valid throughout.
  return vesk_gpu::block_on(PollFuture<Poll>{std::move(step)});
}

}  // namespace scene_pipelines_detail

using namespace scene_pipelines_detail;

// Transmission wins when both bits are set. A material with neither bit gets two modes, so it can
// be drawn opaque or blended without another ensure.
std::vector<LitMode> lit_modes_of(std::uint32_t bits) {
  if ((bits & feature::transmission) != 0) return {LitMode::transmissive};
  if ((bits & feature::alpha_blend) != 0) return {LitMode::translucent};
  return {LitMode::opaque, LitMode::translucent};
}

// Vertex colours count in the depth passes only for masked materials. Dropping the flag otherwise
// lets coloured and uncoloured meshes share one depth key and its pipelines.
MeshKind depth_kind_of(MeshKind kind, std::uint32_t bits) {
  kind.vertex_colors = kind.vertex_colors && (bits & feature::alpha_mask) != 0;
  return kind;
}

// The stride and offsets stay the same whichever attributes are left out; an omitted one is just a
// gap in the vertex. Location 3 fills bytes 16 to 19, location 12 bytes 20 to 23, and location 2
// the last eight of the 32.
vesk_gpu::VertexBufferLayout static_vertex_layout(bool with_tangent, bool with_frame_word) {
  vesk_gpu::VertexBufferLayout layout{32, c::WGPUVertexStepMode::Vertex, {}};
  layout.attributes.push_back(attribute(0, Format::Float32x3, 0));
  layout.attributes.push_back(attribute(1, Format::Snorm16x2, 12));
  if (with_tangent) layout.attributes.push_back(attribute(3, Format::Snorm16x2, 16));
  if (with_frame_word) layout.attributes.push_back(attribute(12, Format::Snorm16x2, 20));
  layout.attributes.push_back(attribute(2, Format::Uint16x4, 24));
  return layout;
}

// Here location 3 is eight bytes wide and takes up bytes 16 to 23, so there is no frame word. That
// leaves location 12 free for the extra attribute of the skinned instance layout. The last
// attribute starts at 40 and ends at the stride, 56.
vesk_gpu::VertexBufferLayout skinned_vertex_layout(bool with_tangent) {
  vesk_gpu::VertexBufferLayout layout{56, c::WGPUVertexStepMode::Vertex, {}};
  layout.attributes.push_back(attribute(0, Format::Float32x3, 0));
  layout.attributes.push_back(attribute(1, Format::Snorm16x2, 12));
  if (with_tangent) layout.attributes.push_back(attribute(3, Format::Snorm16x4, 16));
  layout.attributes.push_back(attribute(2, Format::Uint16x4, 24));
  layout.attributes.push_back(attribute(13, Format::Uint16x4, 32));
  layout.attributes.push_back(attribute(14, Format::Float32x4, 40));
  return layout;
}

// The common part is three 16-byte rows, then 8 + 4 + 4 bytes, 64 in all. Skinned instances add 16
// bytes at location 12, which the static vertex layout may use for its frame word, so the two
// layouts must be chosen for the same kind.
vesk_gpu::VertexBufferLayout instance_layout(bool skinned) {
  vesk_gpu::VertexBufferLayout layout{skinned ? 80u : 64u, c::WGPUVertexStepMode::Instance, {}};
  layout.attributes = {attribute(4, Format::Float32x4, 0),  attribute(5, Format::Float32x4, 16),
                       attribute(6, Format::Float32x4, 32), attribute(9, Format::Float16x4, 48),
                       attribute(8, Format::Unorm8x4, 56),  attribute(11, Format::Uint32, 60)};
  if (skinned) layout.attributes.push_back(attribute(12, Format::Uint32x4, 64));
  return layout;
}

// Reuses locations 3, 13 and 14, which the tangent and the skinned attributes take elsewhere. It
// therefore fits only beside a static vertex layout built without its tangent.
vesk_gpu::VertexBufferLayout previous_model_layout() {
  return {64,
          c::WGPUVertexStepMode::Instance,
          {attribute(3, Format::Float32x4, 0), attribute(13, Format::Float32x4, 16),
           attribute(14, Format::Float32x4, 32), attribute(15, Format::Float32x4, 48)}};
}

// Location 3 is free because the outline family asks for vertex layouts without the tangent.
vesk_gpu::VertexBufferLayout outline_normal_layout() {
  return {16, c::WGPUVertexStepMode::Vertex, {attribute(3, Format::Float32x4, 0)}};
}

vesk_gpu::VertexBufferLayout vertex_colour_layout(std::uint32_t location) {
  return {4, c::WGPUVertexStepMode::Vertex, {attribute(location, Format::Unorm8x4, 0)}};
}

// The position in the list is the slot number: 0 is the vertex data, 1 the instances, 2 the
// previous model or the outline normals, and 3 the vertex colours. Draw code has to bind its
// buffers in that same order.
std::vector<vesk_gpu::VertexBufferLayout> scene_vertex_buffers(const ScenePipelineDesc& desc) {
  const bool skinned = desc.kind.skinned;
  const bool colours = desc.kind.vertex_colors;
  std::vector<vesk_gpu::VertexBufferLayout> slots;
  switch (desc.family) {
    case SceneFamily::lit:
    case SceneFamily::shadow:
      slots.push_back(skinned ? skinned_vertex_layout(true) : static_vertex_layout(true));
      break;
    case SceneFamily::prepass:
      // The static prepass reads the colour at location 12, in place of the frame word.
      slots.push_back(skinned ? skinned_vertex_layout(true) : static_vertex_layout(false, !colours));
      break;
    case SceneFamily::outline:
      slots.push_back(skinned ? skinned_vertex_layout(false) : static_vertex_layout(false));
      break;
  }
  slots.push_back(instance_layout(skinned));
  // Skinned meshes get no previous model slot, since their own vertex layout already takes
  // locations 13 and 14.
  const bool previous_model = desc.family == SceneFamily::prepass && !skinned &&
                              desc.prepass != PrepassOutputs::depth_only;
  if (previous_model) slots.push_back(previous_model_layout());
  if (desc.family == SceneFamily::outline) slots.push_back(outline_normal_layout());
  if (colours) {
    // An empty layout leaves a slot unused.
    while (slots.size() < 3) slots.push_back({0, c::WGPUVertexStepMode::Vertex, {}});
    // Location 15 belongs to the previous model in a static motion prepass, so the colour moves to
    // 12 there. A skinned mesh has its instance attribute at 12 and keeps the colour at 15.
    const bool static_prepass = desc.family == SceneFamily::prepass && !skinned;
    slots.push_back(vertex_colour_layout(static_prepass ? 12 : 15));
  }
  return slots;
}

// Fills in the settings shared by the families first, then lets each case override what differs.
// The cull mode and depth state set before the switch are therefore defaults, and a change to them
// reaches each case that does not set its own.
RenderPipelineRequest scene_pipeline_request(const ScenePipelineDesc& desc, const SceneShaderConfig& config,
                                             const SceneTargetFormats& formats,
                                             const ScenePipelineLayouts& layouts,
                                             const SceneProgramSources& sources) {
  RenderPipelineRequest request;
  const std::uint32_t layout_index = desc.kind.layout_index();
  const bool skinned = desc.kind.skinned;
  request.key.label = std::string(family_label(desc.family));
  request.key.sample_count = desc.sample_count;
  request.key.depth_format = formats.depth;
  request.vertex_buffers = scene_vertex_buffers(desc);
  request.primitive.front_face = c::WGPUFrontFace::CCW;
  request.primitive.cull_mode = cull_of(desc.bits);
  vesk_gpu::DepthStencilState depth;
  depth.format = formats.depth;
  depth.depth_write_enabled = true;
  depth.depth_compare = c::WGPUCompareFunction::Less;
  switch (desc.family) {
    case SceneFamily::lit: {
      request.key.defines = lit_family_defines(config, desc.kind, desc.bits);
      // The defines are computed without the lit mode, so the opaque and translucent pipelines of
      // one material would have the same defines. The variant number keeps their keys apart.
      request.key.variant = static_cast<std::uint32_t>(desc.lit_mode);
      request.wgsl = sources.lit;
      request.layout = layouts.lit[layout_index];
      request.vertex_entry = skinned ? "vs_skinned" : "vs_main";
      vesk_gpu::ColorTargetState target{.format = formats.color};
      switch (desc.lit_mode) {
        case LitMode::opaque:
          target.blend = alpha_blending();
          // A surface drawn after its prepass meets its own depth again, and Less would reject it.
          depth.depth_compare = c::WGPUCompareFunction::LessEqual;
          // Opaque draws after a prepass test against its depth; multisampled targets have no
          // prepass of their own sample count, so they write depth here.
          depth.depth_write_enabled = desc.sample_count >= 2;
          break;
        // Keeps the defaults: no blending, a Less test and depth writes.
        case LitMode::transmissive: break;
        case LitMode::translucent:
          target.blend = alpha_blending();
          // Still tested against the depth, but not written, so that one blended surface does not
          // hide another drawn after it.
          depth.depth_write_enabled = false;
          break;
      }
      request.targets = {target};
      break;
    }
    case SceneFamily::outline:
      request.key.defines = outline_family_defines(config, desc.kind);
      request.wgsl = sources.lit;
      request.layout = layouts.lit[layout_index];
      request.vertex_entry = skinned ? "vs_outline_skinned" : "vs_outline";
      request.fragment_entry = "fs_outline";
      request.targets = {vesk_gpu::ColorTargetState{.format = formats.color}};
      // Replaces the cull mode set above, which would be Back for the zero bits that outlines are
      // built with.
      request.primitive.cull_mode = std::nullopt;
      depth.depth_compare = c::WGPUCompareFunction::LessEqual;
      break;
    case SceneFamily::shadow:
      request.key.defines = shadow_family_defines(config, desc.kind, desc.bits);
      request.wgsl = sources.shadow;
      request.layout = layouts.shadow[layout_index];
      request.vertex_entry = skinned ? "vs_skinned" : "vs_main";
      // Opaque casters need no fragment stage at all.
      if ((desc.bits & feature::alpha_mask) == 0) request.fragment_entry = std::nullopt;
      depth.depth_compare = c::WGPUCompareFunction::LessEqual;
      // Pushes the stored depth away from the light so that a surface does not shadow itself. The
      // slope part grows with the tilt: a depth slope of 0.001 adds 2.0 * 0.001 = 0.002 to the
      // constant part. A clamp of 0 means no upper bound.
      depth.depth_bias = 2;
      depth.depth_bias_slope_scale = 2.0F;
      depth.depth_bias_clamp = 0.0F;
      break;
    case SceneFamily::prepass: {
      const bool motion = desc.prepass != PrepassOutputs::depth_only;
      const bool layer = desc.prepass == PrepassOutputs::motion_and_layer;
      request.key.defines = prepass_family_defines(config, desc.kind, desc.bits, motion, layer);
      request.key.variant = static_cast<std::uint32_t>(desc.prepass);
      request.wgsl = sources.prepass;
      request.layout = layouts.prepass[layout_index];
      request.vertex_entry = skinned ? "vs_skinned" : "vs_main";
      // The order of these two pushes sets the target indices: with both formats present, motion
      // is 0 and the layer id is 1.
      if (motion && formats.motion) request.targets.push_back(vesk_gpu::ColorTargetState{.format = *formats.motion});
      if (layer && formats.layer_id) request.targets.push_back(vesk_gpu::ColorTargetState{.format = *formats.layer_id});
      break;
    }
  }
  // Runs after the switch so that the key lists the formats of the final targets, in target order.
  for (const auto& target : request.targets) {
    if (target) request.key.color_formats.push_back(target->format);
  }
  // An empty list would mean one default target to the device: depth-only families get an
  // unused slot instead.
  if (request.targets.empty()) request.targets.push_back(std::nullopt);
  request.depth_stencil = depth;
  return request;
}

// Blocks until the build ends, so the caller's request outlives every read of it.
ScenePipelineResult build_scene_pipeline(const std::shared_ptr<PipelineCache>& cache, const vesk_gpu::Device& device,
                                         const RenderPipelineRequest& request) {
  return vesk_gpu::block_on(create_pipeline_checked(cache, device, request));
}

ScenePipelineStarter scene_pipeline_starter(std::shared_ptr<PipelineCache> cache, vesk_gpu::Device device,
                                            SceneShaderConfig config, SceneTargetFormats formats,
                                            ScenePipelineLayouts layouts, SceneProgramSources sources) {
  // The inputs are moved in once and shared by copies of the starter and by the polls it hands
  // out, so a build can go on after the starter itself is gone.
  struct Held {
    std::shared_ptr<PipelineCache> cache;
    vesk_gpu::Device device;
    SceneShaderConfig config;
    SceneTargetFormats formats;
    ScenePipelineLayouts layouts;
    SceneProgramSources sources;
  };
  auto held = std::make_shared<Held>(Held{std::move(cache), std::move(device), config, std::move(formats),
                                          std::move(layouts), std::move(sources)});
  return [held](const ScenePipelineDesc& desc) -> ScenePipelinePoll {
    // The build reads its request on later polls, so the request lives beside it on the heap.
    auto request = std::make_shared<const RenderPipelineRequest>(
        scene_pipeline_request(desc, held->config, held->formats, held->layouts, held->sources));
    // Shared so that copies of the returned poll all advance the same build.
    auto build = std::make_shared<RenderPipelineBuild>(create_pipeline_checked(held->cache, held->device, *request));
    // `held` stays for the device's sake.
    return [held, request, build](const vesk::Waker& waker) { return build->poll(waker); };
  };
}

// Runs the same path as the starter, but waits for each build before it returns.
ScenePipelineBuilder scene_pipeline_builder(std::shared_ptr<PipelineCache> cache, vesk_gpu::Device device,
                                            SceneShaderConfig config, SceneTargetFormats formats,
                                            ScenePipelineLayouts layouts, SceneProgramSources sources) {
  ScenePipelineStarter start = scene_pipeline_starter(std::move(cache), std::move(device), config, std::move(formats),
                                                      std::move(layouts), std::move(sources));
  return [start = std::move(start)](const ScenePipelineDesc& desc) -> ScenePipelineResult {
    return wait_for(start(desc));
  };
}

std::array<bool, mesh_kind_count> mesh_kinds_within_device(const SceneShaderConfig& config,
                                                           const SceneLayoutEntries& entries,
                                                           std::uint32_t device_limit) {
  SceneShaderConfig checked = config;
  // With a configured maximum of 16 and a device limit of 32 the result is 16 while the check is
  // on, and 32 while it is off. The check is then switched on in the copy, so the device limit
  // applies in either case.
  checked.max_sampled_textures =
      config.check_texture_limit ? std::min(config.max_sampled_textures, device_limit) : device_limit;
  checked.check_texture_limit = true;
  return mesh_kind_fits(checked, entries);
}

ScenePipelines::ScenePipelines(ScenePipelineBuilder builder, std::uint32_t sample_count, bool motion_targets,
                               std::array<bool, mesh_kind_count> kinds_fit)
    : ScenePipelines(starter_of(std::move(builder)), sample_count, motion_targets, kinds_fit) {}

ScenePipelines::ScenePipelines(ScenePipelineStarter starter, std::uint32_t sample_count, bool motion_targets,
                               std::array<bool, mesh_kind_count> kinds_fit)
    : starter_(std::move(starter)),
      kinds_fit_(kinds_fit),
      sample_count_(sample_count),
      motion_targets_(motion_targets) {}

std::expected<void, PipelineError> ScenePipelines::ensure_material(std::uint32_t bits) {
  return wait_for([&](const vesk::Waker& waker) { return poll_material(bits, waker); });
}

// Builds the variants but does not record the kind. Until add_mesh_kind is called, materials
// ensured later are not built for it.
std::expected<void, PipelineError> ScenePipelines::ensure_mesh_kind(MeshKind kind) {
  return wait_for([&](const vesk::Waker& waker) { return poll_mesh_kind(kind, waker); });
}

// Holds one build at a time, identified by its description. Polling with the same description
// continues it, and another description starts afresh, so one ensure should be finished before the
// next is polled. Empty means pending; a finished build, good or failed, clears the slot.
std::optional<ScenePipelineResult> ScenePipelines::build_step(const ScenePipelineDesc& desc,
                                                              const vesk::Waker& waker) {
  // Another variant's build in flight is dropped: its ensure was given up for this one.
  if (!building_ || building_desc_ != desc) {
    building_ = starter_(desc);
    building_desc_ = desc;
  }
  std::optional<ScenePipelineResult> done = building_(waker);
  if (done) {
    building_ = nullptr;
    building_desc_.reset();
  }
  return done;
}

// Ends an ensure on a pending or failed build; a successful one is stored by `store`.
template <class Store>
SceneEnsurePoll ScenePipelines::build_into(const ScenePipelineDesc& desc, const vesk::Waker& waker, Store&& store) {
  std::optional<ScenePipelineResult> built = build_step(desc, waker);
  if (!built) return std::nullopt;
  if (!*built) return std::unexpected(std::move(built->error()));
  store(std::move(**built));
  return std::expected<void, PipelineError>();
}

SceneEnsurePoll ScenePipelines::poll_material(std::uint32_t bits, const vesk::Waker& waker) {
  // The outlines are enabled by the first key asking for them; a later poll or ensure finishes
  // the kinds whose outline is still missing.
  if ((bits & feature::outline) != 0) {
    // Set before the first build, so it stays on when an outline is pending or fails, and kinds
    // ensured later get their outline as well.
    outline_enabled_ = true;
    for (const MeshKind& kind : known_kinds_) {
      if (auto built = poll_outline(kind, waker); stops(built)) return built;
    }
  }
  // Outlines have their own pipelines, so a material with the bit and one without it share the
  // same lit and depth variants.
  const std::uint32_t key = bits & ~feature::outline;
  for (std::uint32_t known : known_keys_) {
    if (known == key) return std::expected<void, PipelineError>();
  }
  for (const MeshKind& kind : known_kinds_) {
    if (auto built = poll_variants(key, kind, waker); stops(built)) return built;
  }
  // Recorded only once every known kind is done. A pending or failed poll returns earlier, and the
  // next one goes through the kinds again, skipping what is built. With no known kinds the key is
  // recorded at once, and its pipelines are built when a kind is ensured.
  known_keys_.push_back(key);
  return std::expected<void, PipelineError>();
}

SceneEnsurePoll ScenePipelines::poll_mesh_kind(MeshKind kind, const vesk::Waker& waker) {
  // Refused before any build is started, so an unsupported kind leaves the maps as they were.
  if (!kinds_fit_[kind.layout_index()]) {
    return std::unexpected(PipelineError{PipelineError::Kind::unavailable,
                                         "mesh kind needs more sampled textures than the device has"});
  }
  for (std::uint32_t key : known_keys_) {
    if (auto built = poll_variants(key, kind, waker); stops(built)) return built;
  }
  if (outline_enabled_) return poll_outline(kind, waker);
  return std::expected<void, PipelineError>();
}

void ScenePipelines::add_mesh_kind(MeshKind kind) {
  for (const MeshKind& known : known_kinds_) {
    if (known == kind) return;
  }
  known_kinds_.push_back(kind);
}

// Builds the lit variants first, then the prepass set, then the shadow pipeline, and returns at
// the first pending or failed step. For an opaque material with a sample count of 4, motion
// targets and shadows on, that is 2 * 2 lit, three prepass and one shadow pipeline, eight in all.
SceneEnsurePoll ScenePipelines::poll_variants(std::uint32_t bits, MeshKind kind, const vesk::Waker& waker) {
  // With a sample count of 1 the second round finds its keys already present and builds nothing.
  for (std::uint32_t samples : {1u, sample_count_}) {
    for (LitMode mode : lit_modes_of(bits)) {
      const LitKey key{bits, kind.bits(), static_cast<std::uint8_t>(mode), samples};
      if (lit_.contains(key)) continue;
      const ScenePipelineDesc desc{SceneFamily::lit, kind, bits, mode, samples, PrepassOutputs::depth_only};
      auto built = build_into(desc, waker, [&](vesk_gpu::RenderPipelineHandle made) { lit_.emplace(key, made); });
      if (stops(built)) return built;
    }
  }
  // Blended and transmissive materials have no prepass and cast no shadow.
  if ((bits & (feature::alpha_blend | feature::transmission)) != 0) return std::expected<void, PipelineError>();

  // Materials that differ only in bits outside the mask share their depth pipelines.
  const std::uint32_t depth_bits = bits & feature::depth_only_mask;
  const MeshKind depth_kind = depth_kind_of(kind, bits);
  const DepthKey depth_key{depth_kind.bits(), depth_bits};
  if (!prepass_.contains(depth_key)) {
    // Keeps a partly built set between polls, outside the map, so a lookup never sees an
    // incomplete one. A set begun for another key is discarded.
    if (!prepass_building_ || prepass_building_->key != depth_key) prepass_building_.emplace(PrepassBuilding{depth_key, {}, 0});
    PrepassBuilding& building = prepass_building_.value();
    // The variants in order, the plain one first; the motion ones only with float targets.
    const std::size_t count = motion_targets_ ? 3 : 1;
    // The counter moves on only after a variant has been stored, so a poll after a pending return
    // takes up the same variant.
    for (; building.done < count; ++building.done) {
      const PrepassOutputs output = building.done == 0   ? PrepassOutputs::depth_only
                                    : building.done == 1 ? PrepassOutputs::motion
                                                         : PrepassOutputs::motion_and_layer;
      const ScenePipelineDesc desc{SceneFamily::prepass, depth_kind, depth_bits, LitMode::opaque, 1, output};
      auto built = build_into(desc, waker, [&](vesk_gpu::RenderPipelineHandle made) {
        if (output == PrepassOutputs::depth_only) {
          building.variants.plain = std::move(made);
        } else if (output == PrepassOutputs::motion) {
          building.variants.motion = std::move(made);
        } else {
          building.variants.motion_and_layer = std::move(made);
        }
      });
      // A pending build leaves the set in place for the next poll.
      if (!built) return built;
      if (!*built) {
        // A failed triplet keeps none of its variants.
        prepass_building_.reset();
        return built;
      }
    }
    // Moved out before the reset, which destroys the object that the reference points to.
    PrepassVariants variants = std::move(building.variants);
    prepass_.emplace(depth_key, std::move(variants));
    prepass_building_.reset();
  }

  if (shadows_enabled_ && !shadow_.contains(depth_key)) {
    const ScenePipelineDesc desc{SceneFamily::shadow, depth_kind, depth_bits, LitMode::opaque, 1,
                                 PrepassOutputs::depth_only};
    // Calls build_step directly because the kind of error matters here: an unavailable pipeline
    // turns shadows off and the ensure still succeeds, while other errors fail it. Shadow
    // pipelines stored before that stay in the map and can still be looked up.
    std::optional<ScenePipelineResult> built = build_step(desc, waker);
    if (!built) return std::nullopt;
    if (*built) {
      shadow_.emplace(depth_key, std::move(**built));
    } else if (built->error().kind == PipelineError::Kind::unavailable) {
      // The scene keeps rendering, without shadows from here on.
      shadows_enabled_ = false;
    } else {
      return std::unexpected(std::move(built->error()));
    }
  }
  return std::expected<void, PipelineError>();
}

// One outline per mesh kind serves all materials, as its description carries no material bits. It
// is built for the configured sample count only, where the lit variants also get a single-sampled
// version.
SceneEnsurePoll ScenePipelines::poll_outline(MeshKind kind, const vesk::Waker& waker) {
  const OutlineKey key{kind.bits(), sample_count_};
  if (outline_.contains(key)) return std::expected<void, PipelineError>();
  const ScenePipelineDesc desc{SceneFamily::outline, kind, 0, LitMode::opaque, sample_count_,
                               PrepassOutputs::depth_only};
  return build_into(desc, waker, [&](vesk_gpu::RenderPipelineHandle made) { outline_[key] = std::move(made); });
}

// Applies the same kind and bit reductions as poll_variants; if the two drifted apart, built
// pipelines would no longer be found. Empty when nothing was built for the key, as for blended
// materials or with shadows off.
std::optional<vesk_gpu::RenderPipelineHandle> ScenePipelines::shadow_pipeline(std::uint32_t kind_bits,
                                                                              std::uint32_t bits) const {
  MeshKind kind = MeshKind::from_bits(kind_bits);
  kind = depth_kind_of(kind, bits);
  auto found = shadow_.find(DepthKey{kind.bits(), bits & feature::depth_only_mask});
  if (found == shadow_.end()) return std::nullopt;
  return found->second;
}

std::optional<vesk_gpu::RenderPipelineHandle> ScenePipelines::lit_pipeline(std::uint32_t bits, MeshKind kind,
                                                                           LitMode mode,
                                                                           std::uint32_t sample_count) const {
  // Clears the outline bit as poll_material does, so callers can pass the full material bits. Only
  // a sample count of 1 or the configured one can match.
  auto found = lit_.find(LitKey{bits & ~feature::outline, kind.bits(), static_cast<std::uint8_t>(mode), sample_count});
  if (found == lit_.end()) return std::nullopt;
  return found->second;
}

// Null until the whole set is built. The pointer refers to the entry inside prepass_, so it must
// not outlive this object.
const PrepassVariants* ScenePipelines::prepass_variants(MeshKind kind, std::uint32_t bits) const {
  auto found = prepass_.find(DepthKey{depth_kind_of(kind, bits).bits(), bits & feature::depth_only_mask});
  return found == prepass_.end() ? nullptr : &found->second;
}

std::optional<vesk_gpu::RenderPipelineHandle> ScenePipelines::outline_pipeline(MeshKind kind) const {
  auto found = outline_.find(OutlineKey{kind.bits(), sample_count_});
  if (found == outline_.end()) return std::nullopt;
  return found->second;
}

// Keeps a plain pointer, so the pipelines must outlive this object and stay at the same address
// while it is polled.
PrepareScenePipelines::PrepareScenePipelines(ScenePipelines& pipelines, ScenePipelineNeed need)
    : pipelines_(&pipelines), need_(need) {}

SceneEnsurePoll PrepareScenePipelines::poll(const vesk::Waker& waker) {
  if (const auto* word = std::get_if<SceneMaterialWord>(&need_)) return pipelines_->poll_material(word->bits, waker);
  const MeshKind kind = std::get<MeshKind>(need_);
  SceneEnsurePoll done = pipelines_->poll_mesh_kind(kind, waker);
  // The kind is recorded only after its variants are built for all known materials, so a failed or
  // pending kind does not hold up later material ensures.
  if (done && *done) pipelines_->add_mesh_kind(kind);
  return done;
}

PrepareScenePipelines prepare_scene_pipelines(ScenePipelines& pipelines, ScenePipelineNeed need) {
  return PrepareScenePipelines(pipelines, need);
}

}  // namespace vesk_render
