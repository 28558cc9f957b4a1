// The scene pass's construction on the Null device through a script that records what the device
// is asked for: which objects exist in each configuration, a build held pending resumes without
// making anything twice, a failed build releases everything, and the albedo arrays make group 0.
#include "framework/gpu_render/scene_pass/scene_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/frame_renderer/frame_renderer_config.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/render/material/feature_bits.h"
#include "framework/render/material/material.h"

namespace scene_pass_construct_test {

using namespace vesk_render;
namespace c = vesk_gpu::c;

// The view carries an explicit length and need not end in a null byte, so the copy goes by length;
// null data gives an empty string. A copy is kept because the caller's label has to last only for
// the duration of the call.
std::string pass_string_of(c::WGPUStringView view) {
  return view.data ? std::string(view.data, view.length) : std::string();
}

// What the device was asked for, and the API references of the buffers and textures made since
// the last `watch()`.
struct PassSeen {
  // A scope pop whose result has arrived but has not been passed on. The message is an owned
  // string because the view given to the callback cannot be relied on after the callback returns,
  // while this entry waits for `release_held`.
  struct HeldPop {
    c::WGPUPopErrorScopeCallbackInfo original;
    c::WGPUPopErrorScopeStatus status;
    c::WGPUErrorType type;
    std::string message;
  };
  // Views are keyed by binding number and stored as bare pointers, good for comparing identity;
  // the record holds no reference, so a view may already be gone when it is looked up.
  struct BindGroup {
    std::string label;
    std::map<std::uint32_t, void*> views;
  };
  // The device entries below are static functions with no argument that leads back to a test, so
  // what they record has to be static too. The functions that take this mutex lock it themselves,
  // and it is not recursive, so none of them may be called with it held.
  static inline std::mutex mutex;
  static inline std::vector<std::string> buffers;
  static inline std::vector<std::string> textures;
  static inline std::vector<std::string> pipelines;
  static inline std::vector<BindGroup> bind_groups;
  // The colour target formats of each render pipeline, in creation order.
  static inline std::vector<std::pair<std::string, std::vector<c::WGPUTextureFormat>>> targets;
  // Keyed by object address: 1 at creation, then up and down with each add-ref and release. An
  // entry stays in the map after its count reaches zero.
  static inline std::map<void*, int> references;
  // A render pipeline of this label is made with a fragment entry point its shader lacks.
  static inline std::string broken;
  // The three scope pops after a render pipeline of this label are held until `release_held`.
  static inline std::string hold_after;
  // How many of the coming scope pops are still to be held: `render_pipeline` sets it to 3 when
  // the label matches `hold_after`, and `pop` takes one off for each pop it diverts.
  static inline int hold_left = 0;
  static inline std::vector<HeldPop> held;

  // Also clears `broken` and `hold_after`, so a test must set those after `set_up()` or after its
  // own call to reset, not before.
  static void reset() {
    std::lock_guard lock(mutex);
    buffers.clear();
    textures.clear();
    pipelines.clear();
    bind_groups.clear();
    targets.clear();
    references.clear();
    broken.clear();
    hold_after.clear();
    hold_left = 0;
    held.clear();
  }
  // Forgets the objects made so far, so that `alive()` speaks only of what the build under test
  // makes. Later releases of forgotten objects are ignored by `referenced`.
  static void watch() {
    std::lock_guard lock(mutex);
    references.clear();
  }
  // Labels must match exactly. The vector is passed by reference and read only after the lock is
  // taken, so a caller names the static member and does not lock.
  static std::size_t count(const std::vector<std::string>& labels, std::string_view label) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::count(labels.begin(), labels.end(), label));
  }
  // The watched buffers and textures still referenced.
  static int alive() {
    std::lock_guard lock(mutex);
    int n = 0;
    // Released objects are still in the map with a count of zero, so the map's size would
    // overstate the answer.
    for (const auto& [object, refs] : references) n += refs > 0 ? 1 : 0;
    return n;
  }
  // The table that the scripted entries replaced. Every recorder forwards to it, so real Null
  // objects are made and the build behaves as it would without the script.
  static const vesk_gpu::EntryTable& real() { return vesk_gpu::ScriptedTable::active().real(); }

  // A step of 0 means the object was just created; any other step changes the count of an object
  // already watched and is dropped for an unknown one, such as a buffer made before `watch()`.
  static void referenced(void* object, int by) {
    std::lock_guard lock(mutex);
    if (by == 0) {
      // Assigned rather than added: a new object may get the address of a released one, and its
      // count has to start again at 1.
      references[object] = 1;
    } else if (auto found = references.find(object); found != references.end()) {
      found->second += by;
    }
  }
  static c::WGPUBuffer buffer(c::WGPUDevice device, const c::WGPUBufferDescriptor* d) {
    c::WGPUBuffer made = real().device_create_buffer(device, d);
    {
      std::lock_guard lock(mutex);
      buffers.push_back(pass_string_of(d->label));
    }
    // Called after the block above has closed, since `referenced` locks the same mutex and would
    // otherwise deadlock.
    referenced(made, 0);
    return made;
  }
  static c::WGPUTexture texture(c::WGPUDevice device, const c::WGPUTextureDescriptor* d) {
    c::WGPUTexture made = real().device_create_texture(device, d);
    {
      std::lock_guard lock(mutex);
      textures.push_back(pass_string_of(d->label));
    }
    referenced(made, 0);
    return made;
  }
  static void buffer_add_ref(c::WGPUBuffer b) {
    referenced(b, 1);
    real().buffer_add_ref(b);
  }
  static void buffer_release(c::WGPUBuffer b) {
    // Counted down before the real release. In the other order the address could be reused by a
    // creation on another thread, and this step would then lower the new object's count.
    referenced(b, -1);
    real().buffer_release(b);
  }
  static void texture_add_ref(c::WGPUTexture t) {
    referenced(t, 1);
    real().texture_add_ref(t);
  }
  static void texture_release(c::WGPUTexture t) {
    referenced(t, -1);
    real().texture_release(t);
  }
  static c::WGPUBindGroup bind_group(c::WGPUDevice device, const c::WGPUBindGroupDescriptor* d) {
    BindGroup seen{pass_string_of(d->label), {}};
    for (std::size_t i = 0; i < d->entryCount; ++i) {
      // Buffer and sampler entries have no texture view and are skipped, so `last_view` answers
      // null for their bindings.
      if (d->entries[i].textureView) seen.views[d->entries[i].binding] = d->entries[i].textureView;
    }
    {
      std::lock_guard lock(mutex);
      bind_groups.push_back(std::move(seen));
    }
    return real().device_create_bind_group(device, d);
  }
  // Records the request before forwarding it, so a pipeline that fails to build is still counted.
  // It also arms the two faults a test can ask for: holding the scope pops that follow, and a
  // missing entry point.
  static c::WGPURenderPipeline render_pipeline(c::WGPUDevice device, const c::WGPURenderPipelineDescriptor* d) {
    const std::string label = pass_string_of(d->label);
    {
      std::lock_guard lock(mutex);
      pipelines.push_back(label);
      std::vector<c::WGPUTextureFormat> formats;
      // A pipeline without a fragment stage records an empty format list, which `colour_targets`
      // later leaves out.
      for (std::size_t i = 0; d->fragment && i < d->fragment->targetCount; ++i) {
        formats.push_back(d->fragment->targets[i].format);
      }
      targets.emplace_back(label, std::move(formats));
      if (!hold_after.empty() && label == hold_after) hold_left = 3;
    }
    if (label == broken && d->fragment) {
      // The descriptor is const and belongs to the caller, so it and its fragment state are copied
      // and the copy is altered. Both copies are locals, which is enough because the descriptor is
      // read during the call. 13 is the length of the replacement name.
      c::WGPURenderPipelineDescriptor changed = *d;
      c::WGPUFragmentState fragment = *d->fragment;
      fragment.entryPoint = {"no_such_entry", 13};
      changed.fragment = &fragment;
      return real().device_create_render_pipeline(device, &changed);
    }
    return real().device_create_render_pipeline(device, d);
  }
  // With nothing to hold, the pop goes straight through. Otherwise the real pop still takes place,
  // but with a callback that stores the result, so whoever waits for the original callback stays
  // pending until `release_held` runs it.
  static c::WGPUFuture pop(c::WGPUDevice device, c::WGPUPopErrorScopeCallbackInfo info) {
    {
      std::lock_guard lock(mutex);
      if (hold_left == 0) return real().device_pop_error_scope(device, info);
      --hold_left;
    }
    c::WGPUPopErrorScopeCallbackInfo wrapped = info;
    // The callback can run after this function has returned, so the original info, with the
    // caller's own userdata, travels in a heap copy. The wrapper's callback takes ownership of it
    // and frees it.
    wrapped.userdata1 = new c::WGPUPopErrorScopeCallbackInfo(info);
    wrapped.callback = [](c::WGPUPopErrorScopeStatus status, c::WGPUErrorType type, c::WGPUStringView message,
                          void* userdata1, void*) {
      using Info = c::WGPUPopErrorScopeCallbackInfo;
      std::unique_ptr<Info> original(static_cast<Info*>(userdata1));
      std::lock_guard lock(mutex);
      held.push_back({*original, status, type, pass_string_of(message)});
    };
    return real().device_pop_error_scope(device, wrapped);
  }
  // The target lists of the pipelines of this label that write colour.
  static std::vector<std::vector<c::WGPUTextureFormat>> colour_targets(std::string_view label) {
    std::lock_guard lock(mutex);
    std::vector<std::vector<c::WGPUTextureFormat>> found;
    for (const auto& [made, formats] : targets) {
      // A target of undefined format writes no colour. For an empty list `any_of` is false, so
      // depth-only pipelines drop out under the same test.
      const bool writes = std::any_of(formats.begin(), formats.end(),
                                      [](c::WGPUTextureFormat f) { return f != c::WGPUTextureFormat::Undefined; });
      if (made == label && writes) found.push_back(formats);
    }
    return found;
  }
  static std::size_t held_count() {
    std::lock_guard lock(mutex);
    return held.size();
  }
  // Moves the held results out under the lock and runs the callbacks without it, because a
  // callback may lead back into an entry that locks the same mutex. The messages live in `taken`,
  // which outlasts the loop.
  static void release_held() {
    std::vector<HeldPop> taken;
    {
      std::lock_guard lock(mutex);
      taken.swap(held);
    }
    for (const HeldPop& pop : taken) {
      pop.original.callback(pop.status, pop.type, {pop.message.data(), pop.message.size()}, pop.original.userdata1,
                            pop.original.userdata2);
    }
  }
  // Looks at the newest group with this label and no further back: if that group has no view at
  // the binding the answer is null, even when an older group had one. Null also means that no such
  // group was made.
  static void* last_view(std::string_view label, std::uint32_t binding) {
    std::lock_guard lock(mutex);
    for (auto it = bind_groups.rbegin(); it != bind_groups.rend(); ++it) {
      if (it->label == label) return it->views.contains(binding) ? it->views.at(binding) : nullptr;
    }
    return nullptr;
  }
};

// One cascade and one local shadow, so that both shadow maps exist, and clustered lights. The
// other tests' configurations start from this one and change single fields.
SceneShaderConfig native_config() {
  return SceneShaderConfig{.cascades = 1,
                           .cascade_size = 256,
                           .local_shadows = 1,
                           .local_atlas_size = 256,
                           .pcss = true,
                           .clustered = true};
}

// GL: the sampled textures checked against 16; screen-space effects and palette textures on.
SceneShaderConfig gl_like_config() {
  // Keeps the shadow maps of the native configuration, since they count towards the 16 textures,
  // and turns clustering off, which puts the lights in the uniform buffer and leaves out culling.
  SceneShaderConfig config = native_config();
  config.check_texture_limit = true;
  config.max_sampled_textures = 16;
  config.screen_space = true;
  config.skin_palette_texture = true;
  config.block_textures = false;
  config.pcss = false;
  config.not_gl = false;
  config.clustered = false;
  return config;
}

// Runs a build against a device whose creation and reference-counting entries go through PassSeen.
// A test calls `set_up()` first and returns if it is false, then gets a build from `start` and
// either drives it with `finish` or polls it step by step.
class ScenePassConstruct : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override {
    // Clears what an earlier test left in the static records before this test's device can add to
    // them.
    PassSeen::reset();
    scripted.device_create_buffer = &PassSeen::buffer;
    scripted.device_create_texture = &PassSeen::texture;
    scripted.buffer_add_ref = &PassSeen::buffer_add_ref;
    scripted.buffer_release = &PassSeen::buffer_release;
    scripted.texture_add_ref = &PassSeen::texture_add_ref;
    scripted.texture_release = &PassSeen::texture_release;
    scripted.device_create_bind_group = &PassSeen::bind_group;
    scripted.device_create_render_pipeline = &PassSeen::render_pipeline;
    scripted.device_pop_error_scope = &PassSeen::pop;
  }

  // Takes the device's limits and pins two of them: the alignment, so that the expected slot sizes
  // do not depend on the backend, and the storage buffers per stage, which a test lowers to 4 to
  // lose the culling objects.
  vesk_gpu::Limits limits(std::uint32_t storage_buffers = 8) const {
    vesk_gpu::Limits made = context->limits.device;
    made.min_uniform_buffer_offset_alignment = 256;
    made.max_storage_buffers_per_shader_stage = storage_buffers;
    return made;
  }
  ScenePassBuild start(const SceneShaderConfig& config, std::uint32_t storage_buffers = 8) const {
    // Must come before the construction, so that objects the context already owns are not counted
    // by `alive()`.
    PassSeen::watch();
    return scene_pass_construct(shared_pipeline_store(*context), context->device, context->queue,
                                limits(storage_buffers), config);
  }
  // Polls in a loop without waiting for the waker. While scope pops are held the build stays
  // pending and this would spin forever, so a test that sets `hold_after` calls `release_held`
  // before it.
  static std::expected<std::unique_ptr<ScenePass>, RenderError> finish(ScenePassBuild& build) {
    for (;;) {
      if (auto done = build.poll(vesk::Waker())) return std::move(*done);
    }
  }
};

TEST_F(ScenePassConstruct, EachConfigurationMakesItsObjects) {
  if (!set_up()) return;
  // The configuration and storage buffer limit are the input; the five flags say which parts the
  // finished pass should have.
  struct Case {
    const char* name;
    SceneShaderConfig config;
    std::uint32_t storage_buffers;
    bool clusters, culling, skinned, cascades, atlas;
  };
  SceneShaderConfig no_shadows = native_config();
  no_shadows.cascades = 0;
  no_shadows.local_shadows = 0;
  SceneShaderConfig unclustered = native_config();
  unclustered.clustered = false;
  SceneShaderConfig local_indices = native_config();
  local_indices.keep_local_indices = true;
  // Four storage buffers per stage are enough for the clusters but not for culling, which the
  // second row separates. The GL-like row expects no skinned pipelines because that kind would
  // pass the 16-texture limit.
  const Case cases[] = {
      {"native", native_config(), 8, true, true, true, true, true},
      {"clusters with four storage buffers", native_config(), 4, true, false, true, true, true},
      {"no clusters", unclustered, 8, false, false, true, true, true},
      {"no shadow maps", no_shadows, 8, true, true, true, false, false},
      {"GL-like", gl_like_config(), 8, false, false, false, true, true},
      {"indices kept local", local_indices, 8, true, true, true, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The records are static and gather across cases; without this the counts of 1 below would
    // hold for the first case only.
    PassSeen::reset();
    ScenePassBuild build = start(k.config, k.storage_buffers);
    auto made = finish(build);
    ASSERT_TRUE(made) << to_string(made.error());
    const ScenePass& pass = **made;
    EXPECT_EQ(build.step(), ScenePassStep::finished);
    EXPECT_EQ(pass.frame->uniform_slot, 1792u);  // 1680 at an alignment of 256
    EXPECT_EQ(pass.lights->clustered(), k.clusters);
    EXPECT_EQ(PassSeen::count(PassSeen::buffers, "cluster-records"), k.clusters ? 1u : 0u);
    // The opposite of the check above it: the lights live either in the cluster records or in the
    // uniform buffer, and having both would be an error.
    EXPECT_EQ(PassSeen::count(PassSeen::buffers, "scene-uniform-lights"), k.clusters ? 0u : 1u);
    EXPECT_EQ(pass.culling.has_value(), k.culling);
    EXPECT_EQ(pass.skinned_pipelines(), k.skinned);
    EXPECT_EQ(pass.pipelines->known_kinds().size(), k.skinned ? 2u : 1u);
    EXPECT_GT(pass.pipelines->lit_count(), 0u);
    EXPECT_EQ(pass.shadows.cascades.has_value(), k.cascades);
    EXPECT_EQ(PassSeen::count(PassSeen::textures, "shadow-cascades"), k.cascades ? 1u : 0u);
    EXPECT_EQ(pass.shadows.local_atlas.has_value(), k.atlas);
    // The lights group binds the atlas at 6, or without one the 2D fallback.
    EXPECT_EQ(PassSeen::last_view("scene-lights", 6),
              static_cast<void*>(k.atlas ? pass.shadows.local_atlas->view.get() : pass.shadows.fallback_2d.get()));
    EXPECT_EQ(pass.screen_space->pyramid.has_value(), k.config.screen_space);
    EXPECT_EQ(pass.meshes->primitives.size(), 8u);
    EXPECT_EQ(pass.meshes->store.keep_local_indices(), k.config.keep_local_indices);
    EXPECT_EQ(pass.materials->rows.size(), 1u);
    EXPECT_EQ(pass.materials->soft_capacity, scene_material_capacity);
    EXPECT_EQ(pass.max_specular_level, 6.0f);
    EXPECT_FALSE(pass.block.has_value());
  }
}

TEST_F(ScenePassConstruct, OnAGlDeviceOnlyThePlainKindFitsSixteenTextures) {
  if (!set_up()) return;
  ScenePassBuild build = start(gl_like_config());
  auto made = finish(build);
  ASSERT_TRUE(made) << to_string(made.error());
  const ScenePass& pass = **made;
  // The plain kind's four groups use all 16 slots. The palette texture of layout 1 would be a
  // seventeenth, which is why `fits[1]` is false and no skinned pipelines exist.
  EXPECT_EQ(sampled_texture_count(pass.layouts.entries.group0) +
                sampled_texture_count(pass.layouts.entries.lit_group1[0]) +
                sampled_texture_count(pass.layouts.entries.lights) +
                sampled_texture_count(pass.layouts.entries.instance_ibl),
            16u);
  EXPECT_EQ(sampled_texture_count(pass.layouts.entries.lit_group1[1]), 1u);  // the palette texture
  EXPECT_TRUE(pass.layouts.fits[0]);
  EXPECT_FALSE(pass.layouts.fits[1]);
  EXPECT_FALSE(pass.skinned_pipelines());
}

// With float targets the default material's prepass has its motion variants: one writing Rg16Float
// motion, one adding the R8Uint camera layer. Without float targets only the depth variant exists.
TEST_F(ScenePassConstruct, ThePrepassHasMotionVariantsOnlyWithFloatTargets) {
  if (!set_up()) return;
  const std::uint32_t bits = material::material_feature_bits(material::Material{});
  using F = c::WGPUTextureFormat;
  for (const bool float_targets : {true, false}) {
    SCOPED_TRACE(float_targets ? "float targets" : "no float targets");
    // Needed between the two passes: the colour targets recorded with float targets would
    // otherwise still be there when the second pass expects none.
    PassSeen::reset();
    SceneShaderConfig config = native_config();
    config.float_targets = float_targets;
    ScenePassBuild build = start(config);
    auto made = finish(build);
    ASSERT_TRUE(made) << to_string(made.error());
    const PrepassVariants* variants = (*made)->pipelines->prepass_variants(MeshKind{}, bits);
    ASSERT_NE(variants, nullptr);
    EXPECT_EQ(variants->motion.has_value(), float_targets);
    EXPECT_EQ(variants->motion_and_layer.has_value(), float_targets);
    // Depth-only pipelines are filtered out by `colour_targets`, so an empty list means that no
    // prepass pipeline writing colour was made, while the depth variant may well have been.
    const auto motion_targets = PassSeen::colour_targets("scene-prepass");
    if (float_targets) {
      // Whole lists are compared, so a pipeline with motion and layer does not pass for the
      // motion-only one, and the order of the targets counts.
      EXPECT_NE(std::find(motion_targets.begin(), motion_targets.end(), std::vector<F>{F::RG16Float}),
                motion_targets.end());
      EXPECT_NE(std::find(motion_targets.begin(), motion_targets.end(), std::vector<F>{F::RG16Float, F::R8Uint}),
                motion_targets.end());
    } else {
      EXPECT_TRUE(motion_targets.empty());
    }
  }
}

TEST_F(ScenePassConstruct, APendingBuildAnswersNotReadyAndResumesWithoutRemaking) {
  if (!set_up()) return;
  PassSeen::hold_after = "probe-prefilter";
  ScenePassBuild build = start(native_config());
  // The limit on polls turns a build that never reaches the held pipeline into a failed check
  // rather than a hang. Each poll on the way must answer not ready.
  for (int polls = 0; polls < 10000 && PassSeen::held_count() < 3; ++polls) {
    ASSERT_FALSE(build.poll(vesk::Waker()));
  }
  ASSERT_EQ(PassSeen::held_count(), 3u);
  EXPECT_EQ(build.step(), ScenePassStep::reflection_probes);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(build.poll(vesk::Waker()));  // still not ready
  // While the build is pending, `partial()` shows what the earlier steps have stored. The step
  // being waited on has not stored its result, so `probes` is still empty.
  ASSERT_NE(build.partial(), nullptr);
  EXPECT_TRUE(build.partial()->screen_space.has_value());
  EXPECT_FALSE(build.partial()->probes.has_value());
  PassSeen::release_held();
  auto made = finish(build);
  ASSERT_TRUE(made) << to_string(made.error());
  // The counts cover the whole build, before and after the hold. A 2 would mean that resuming had
  // run a step again from its start.
  EXPECT_EQ(PassSeen::count(PassSeen::buffers, "scene-uniforms"), 1u);
  EXPECT_EQ(PassSeen::count(PassSeen::textures, "instance-ibl-cube"), 1u);
  EXPECT_EQ(PassSeen::count(PassSeen::textures, "reflection-probes"), 1u);
  EXPECT_EQ(PassSeen::count(PassSeen::pipelines, "probe-prefilter"), 1u);
}

TEST_F(ScenePassConstruct, DroppingASuspendedBuildReleasesWhatItMade) {
  if (!set_up()) return;
  PassSeen::hold_after = "sky";
  {
    // The inner scope ends the build's life while its sky pipeline is still pending; closing the
    // brace is the action under test.
    ScenePassBuild build = start(native_config());
    for (int polls = 0; polls < 10000 && PassSeen::held_count() < 3; ++polls) {
      ASSERT_FALSE(build.poll(vesk::Waker()));
    }
    ASSERT_EQ(build.step(), ScenePassStep::sky);
    // Shows that there was something to release, without which the zero after the scope would
    // prove nothing.
    EXPECT_GT(PassSeen::alive(), 0);
  }
  EXPECT_EQ(PassSeen::alive(), 0);
  // Comes after the check, so the release did not depend on the callbacks having run. They now run
  // with the build already destroyed, and so must not need it.
  PassSeen::release_held();
}

TEST_F(ScenePassConstruct, AFailedSkyBuildReleasesEverythingAndReturnsItsError) {
  if (!set_up()) return;
  // The sky pipeline is requested with an entry point its shader lacks, so the error comes from
  // the device's own validation and travels the same path as a real failure.
  PassSeen::broken = "sky";
  ScenePassBuild build = start(native_config());
  auto made = finish(build);
  ASSERT_FALSE(made);
  EXPECT_NE(to_string(made.error()).find("sky"), std::string::npos) << to_string(made.error());
  EXPECT_EQ(build.partial(), nullptr);
  EXPECT_EQ(build.step(), ScenePassStep::poisoned);
  // Step 9 ran, step 11 did not; nothing made on the way is still referenced.
  EXPECT_EQ(PassSeen::count(PassSeen::textures, "froxel-volume"), 1u);
  EXPECT_EQ(PassSeen::last_view("scene-lights", 6), nullptr);
  // Objects were made before the failure, so the zero below means that they were released, not
  // that nothing was created.
  EXPECT_GT(PassSeen::count(PassSeen::buffers, "scene-uniforms"), 0u);
  EXPECT_EQ(PassSeen::alive(), 0);
}

TEST_F(ScenePassConstruct, TheAlbedoArraysMakeGroupZeroAndATableRecreationRebuildsIt) {
  if (!set_up()) return;
  ScenePassBuild build = start(native_config());
  auto made = finish(build);
  ASSERT_TRUE(made) << to_string(made.error());
  ScenePass& pass = **made;
  EXPECT_FALSE(pass.group0.shadowed.has_value());
  // Two layers, so that the view below can be a 2D array. The same view and sampler fill both
  // pairs passed to `bind_albedo`.
  const TextureWithView array = texture_with_view(
      context->device, {.label = "albedo-test", .usage = c::texture_usage::TextureBinding, .depth_or_array_layers = 2});
  const vesk_gpu::SamplerHandle sampler = context->device.create_sampler({.label = "albedo-test"});
  const vesk_gpu::TextureViewHandle array_view =
      vesk_gpu::create_view(array.texture, {.dimension = vesk_gpu::ViewDimension::d2_array});
  pass.bind_albedo(context->device, {array_view, sampler, array_view, sampler});
  ASSERT_TRUE(pass.group0.shadowed && pass.group0.unshadowed);
  EXPECT_EQ(PassSeen::last_view("scene-group0", 1), static_cast<void*>(array_view.get()));
  // `last_view` reads the newest group only, so this relies on the group with the fallback shadow
  // array being made last; with a cascade configured, the other one has a real shadow map to bind.
  EXPECT_EQ(PassSeen::last_view("scene-group0", 3), static_cast<void*>(pass.shadows.fallback_array.get()));
  const auto before = pass.scene_group0_bind_group(true).get();
  // The hook is run by hand, so no table has to be recreated for real. A different handle
  // afterwards shows that group 0 was made again.
  pass.materials->hooks.rebuild_table_bind_groups();
  EXPECT_NE(pass.scene_group0_bind_group(true).get(), before);
}

TEST(ScenePassConstructDeathTest, APollAfterTheEndStops) {
  // In this style the child process starts the test program afresh and runs this test up to the
  // death statement, instead of only forking a process that may have other threads. The child
  // therefore constructs its own pass.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  ScenePassBuild build = scene_pass_construct(shared_pipeline_store(gpu), gpu.device, gpu.queue, gpu.limits.device,
                                              native_config());
  std::optional<std::expected<std::unique_ptr<ScenePass>, RenderError>> done;
  while (!done) done = build.poll(vesk::Waker());
  ASSERT_TRUE(*done) << to_string(done->error());
  // The loop above stopped at the first poll that gave a result, so this is the first poll past
  // the end. The text must appear in what the dying process writes to stderr.
  EXPECT_DEATH(build.poll(vesk::Waker()), "scene pass construction polled after it finished");
}

}  // namespace scene_pass_construct_test
