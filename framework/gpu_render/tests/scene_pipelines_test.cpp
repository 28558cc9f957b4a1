/*
 * Checks which pipeline variants the scene renderer asks for, in what order, and what it keeps
 * when a build fails, without a GPU device. Two fake builders take the device's place: one answers
 * at once, the other leaves builds pending until the test completes them. Both log the
 * descriptions they receive, and the assertions compare that log with the counts and look-ups of
 * the `ScenePipelines` under test. Mesh kinds are usually added first; ensuring a material key
 * then triggers the builds. The last tests check the vertex layouts and fixed state derived from
 * single descriptions.
 */
#include "framework/gpu_render/scene_pass/scene_pipelines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/base/waker.h"

namespace {

using namespace vesk_render;

// Records every variant asked for; fails the build numbered `fail_at` (counting from 0) with
// `failure`, and every shadow build with `shadow_failure` when set.
struct ScriptedBuilds {
  std::vector<ScenePipelineDesc> asked;
  std::optional<std::size_t> fail_at;
  PipelineError failure{PipelineError::Kind::invalid, "scripted"};
  std::optional<PipelineError> shadow_failure;

  // The returned function holds `this`, so the struct must stay in place and outlive the
  // `ScenePipelines` that uses it.
  ScenePipelineBuilder builder() {
    return [this](const ScenePipelineDesc& desc) -> ScenePipelineResult {
      // Taken before the push, so the first build is number 0. The description is logged even if
      // the build then fails: after a failure at `fail_at = 5`, `asked` holds six entries.
      const std::size_t index = asked.size();
      asked.push_back(desc);
      if (fail_at && *fail_at == index) return std::unexpected(failure);
      if (shadow_failure && desc.family == SceneFamily::shadow) return std::unexpected(*shadow_failure);
      // An empty handle is enough, because these tests look at whether a variant is present and
      // never draw with it.
      return vesk_gpu::RenderPipelineHandle{};
    };
  }
  // Counts requests, failed and repeated ones included, unlike the counts of `ScenePipelines`,
  // which cover what was stored.
  std::size_t count(SceneFamily family) const {
    return static_cast<std::size_t>(
        std::count_if(asked.begin(), asked.end(), [&](const ScenePipelineDesc& d) { return d.family == family; }));
  }
};

constexpr MeshKind plain_kind{};
constexpr MeshKind coloured_kind{.vertex_colors = true};
constexpr MeshKind skinned_kind{.skinned = true};

// Adds the kinds while no key is known, so nothing is built until the test ensures a material;
// tests that number builds from 0 rely on this. The builder inside refers to `builds`, which must
// outlive the returned object.
ScenePipelines pipelines_with(ScriptedBuilds& builds, std::uint32_t samples, std::vector<MeshKind> kinds,
                              bool motion = true) {
  ScenePipelines pipelines(builds.builder(), samples, motion);
  for (const MeshKind& kind : kinds) pipelines.add_mesh_kind(kind);
  return pipelines;
}

TEST(ScenePipelines, VariantCountsFollowTheMaterialKey) {
  struct Case {
    const char* what;
    std::uint32_t bits;
    std::uint32_t samples;
    std::size_t lit;
    std::size_t prepass;
    std::size_t shadow;
  };
  // Opaque keys are drawn in the opaque and translucent passes, blended ones only in the latter,
  // transmissive ones only in their own pass; neither of those two has depth variants.
  for (const Case& c : {Case{"opaque, S = 4", 0x0, 4, 4, 1, 1}, Case{"opaque, S = 1", 0x0, 1, 2, 1, 1},
                        Case{"alpha blend", 0x4, 4, 2, 0, 0}, Case{"transmission", 0x40 | 0x4, 4, 2, 0, 0},
                        Case{"masked double-sided", 0x2 | 0x8, 1, 2, 1, 1}}) {
    // Fresh for each case, since variants left from an earlier key would add to the counts.
    ScriptedBuilds builds;
    ScenePipelines pipelines = pipelines_with(builds, c.samples, {plain_kind});
    ASSERT_TRUE(pipelines.ensure_material(c.bits)) << c.what;
    // There is one lit variant per pass and sample count, and single-sample variants are built
    // besides those at S. An opaque key at S = 4 gives 2 passes x {1, 4} = 4. At S = 1 the two
    // sample counts coincide and 2 remain. A blended key at S = 4 gives 1 x 2 = 2.
    EXPECT_EQ(builds.count(SceneFamily::lit), c.lit) << c.what;
    // Counts stored sets, not pipelines: an opaque key reads 1 here although its set takes three
    // builds.
    EXPECT_EQ(pipelines.prepass_count(), c.prepass) << c.what;
    EXPECT_EQ(pipelines.shadow_count(), c.shadow) << c.what;
  }
  ScriptedBuilds builds;
  ScenePipelines pipelines = pipelines_with(builds, 4, {plain_kind});
  ASSERT_TRUE(pipelines.ensure_material(0x4));
  for (const ScenePipelineDesc& desc : builds.asked) EXPECT_EQ(desc.lit_mode, LitMode::translucent);
  // Transmission without the blend bit: 0x40 alone is enough to move the key to the transmissive
  // pass and keep it out of the opaque one.
  ASSERT_TRUE(pipelines.ensure_material(0x40));
  EXPECT_TRUE(pipelines.lit_pipeline(0x40, plain_kind, LitMode::transmissive, 4));
  EXPECT_FALSE(pipelines.lit_pipeline(0x40, plain_kind, LitMode::opaque, 4));
}

TEST(ScenePipelines, BuildOrderIsLitThenThePrepassTripletThenShadow) {
  ScriptedBuilds builds;
  ScenePipelines pipelines = pipelines_with(builds, 4, {plain_kind});
  ASSERT_TRUE(pipelines.ensure_material(0));
  std::vector<std::pair<SceneFamily, std::uint32_t>> order;
  // Only family and sample count are compared. The two lit entries at each sample count are the
  // opaque and the translucent pass.
  for (const ScenePipelineDesc& d : builds.asked) order.emplace_back(d.family, d.sample_count);
  const std::vector<std::pair<SceneFamily, std::uint32_t>> expected = {
      {SceneFamily::lit, 1},     {SceneFamily::lit, 1},     {SceneFamily::lit, 4},    {SceneFamily::lit, 4},
      {SceneFamily::prepass, 1}, {SceneFamily::prepass, 1}, {SceneFamily::prepass, 1}, {SceneFamily::shadow, 1}};
  EXPECT_EQ(order, expected);
  // The lit builds take indices 0 to 3, so the triplet sits at 4 to 6, starting with depth alone
  // and ending with motion plus layer.
  EXPECT_EQ(builds.asked[4].prepass, PrepassOutputs::depth_only);
  EXPECT_EQ(builds.asked[6].prepass, PrepassOutputs::motion_and_layer);

  // Without motion targets only the plain prepass variant exists.
  ScriptedBuilds plain_builds;
  ScenePipelines plain = pipelines_with(plain_builds, 1, {plain_kind}, false);
  ASSERT_TRUE(plain.ensure_material(0));
  EXPECT_EQ(plain_builds.count(SceneFamily::prepass), 1u);
  ASSERT_NE(plain.prepass_variants(plain_kind, 0), nullptr);
  // The set itself is still stored and found; its motion member is what stays empty.
  EXPECT_FALSE(plain.prepass_variants(plain_kind, 0)->motion);
}

TEST(ScenePipelines, TheOutlineBitSharesVariantsAndEnablesOutlinesOnce) {
  ScriptedBuilds builds;
  ScenePipelines pipelines = pipelines_with(builds, 4, {plain_kind, skinned_kind});
  // 0x200 is the outline request and is stripped before the key is stored: 0x210 is remembered as
  // 0x10. Asking for either word afterwards therefore finds everything already built.
  ASSERT_TRUE(pipelines.ensure_material(0x200 | 0x10));
  EXPECT_TRUE(pipelines.outline_enabled());
  // Outlines are counted per mesh kind, not per material key: plain and skinned make 2.
  EXPECT_EQ(pipelines.outline_count(), 2u);
  const std::size_t after_first = builds.asked.size();
  ASSERT_TRUE(pipelines.ensure_material(0x10));
  ASSERT_TRUE(pipelines.ensure_material(0x200 | 0x10));
  EXPECT_EQ(builds.asked.size(), after_first);
  EXPECT_EQ(pipelines.known_keys(), (std::vector<std::uint32_t>{0x10}));
  // A kind that arrives later gets its outline with its variants.
  ASSERT_TRUE(pipelines.ensure_mesh_kind(MeshKind{.morphed = true}));
  EXPECT_EQ(pipelines.outline_count(), 3u);
}

TEST(ScenePipelines, OpaqueColouredKindsShareTheColourlessDepthVariants) {
  ScriptedBuilds builds;
  ScenePipelines pipelines = pipelines_with(builds, 1, {plain_kind, coloured_kind});
  ASSERT_TRUE(pipelines.ensure_material(0x8));
  ASSERT_TRUE(pipelines.ensure_material(0x2));
  // Lit variants per kind; depth variants only per depth kind.
  EXPECT_EQ(pipelines.lit_count(), 8u);
  EXPECT_EQ(pipelines.shadow_count(), 3u);  // 0x8 once; 0x2 plain and coloured
  // The look-up returns a pointer, so equality here means the same stored set, not two sets with
  // equal contents.
  EXPECT_EQ(pipelines.prepass_variants(coloured_kind, 0x8), pipelines.prepass_variants(plain_kind, 0x8));
  EXPECT_NE(pipelines.prepass_variants(coloured_kind, 0x2), pipelines.prepass_variants(plain_kind, 0x2));
  for (const ScenePipelineDesc& d : builds.asked) {
    if (d.family == SceneFamily::shadow || d.family == SceneFamily::prepass) {
      // Reads as an implication: a depth build with vertex colours must have the mask bit 0x2.
      // Without alpha testing, colour cannot change which depth is written.
      EXPECT_TRUE(!d.kind.vertex_colors || (d.bits & 0x2) != 0);
    }
  }
  // The shadow look-up of a coloured kind: the colourless pipeline without the mask, its own with.
  EXPECT_TRUE(pipelines.shadow_pipeline(coloured_kind.bits(), 0x8));
  // No key with 0x10 was ensured, yet the pipeline is found, so the shadow look-up has to
  // disregard that bit.
  EXPECT_TRUE(pipelines.shadow_pipeline(coloured_kind.bits(), 0x2 | 0x10));
  // A kind that was never added and a cache where nothing was ensured both give an empty result.
  EXPECT_FALSE(pipelines.shadow_pipeline(MeshKind{.morphed = true}.bits(), 0));
  EXPECT_FALSE(ScenePipelines(builds.builder(), 1, true).shadow_pipeline(0, 0));
}

TEST(ScenePipelines, AFailedBuildKeepsEarlierVariantsAndTheKeyStaysUnknown) {
  // Both kinds must behave alike here. `unavailable` is forgiven for shadow builds alone, so a
  // prepass build failing with it still ends the ensure and leaves shadows on.
  for (PipelineError::Kind kind : {PipelineError::Kind::invalid, PipelineError::Kind::unavailable}) {
    ScriptedBuilds builds;
    builds.fail_at = 5;  // the second prepass variant, after the four lit ones and the plain prepass
    builds.failure.kind = kind;
    ScenePipelines pipelines = pipelines_with(builds, 4, {plain_kind});
    auto result = pipelines.ensure_material(0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), builds.failure);
    EXPECT_EQ(pipelines.lit_count(), 4u);
    EXPECT_EQ(pipelines.prepass_count(), 0u);  // no triplet is stored half-built
    EXPECT_TRUE(pipelines.known_keys().empty());
    EXPECT_TRUE(pipelines.shadows_enabled());

    // The log already holds six requests, the failed one included, so the retry is measured as a
    // difference.
    const std::size_t before = builds.asked.size();
    builds.fail_at.reset();
    ASSERT_TRUE(pipelines.ensure_material(0));
    // The four lit variants are found and reused. The plain prepass succeeded at index 4 but was
    // dropped with its incomplete set, so it is built again.
    EXPECT_EQ(builds.asked.size() - before, 4u);  // the prepass triplet and the shadow
    EXPECT_EQ(pipelines.known_keys(), (std::vector<std::uint32_t>{0}));
  }
}

TEST(ScenePipelines, AnUnavailableShadowTurnsShadowsOffForGood) {
  ScriptedBuilds builds;
  builds.shadow_failure = PipelineError{PipelineError::Kind::unavailable, "no depth bias"};
  ScenePipelines pipelines = pipelines_with(builds, 1, {plain_kind});
  // The missing shadow is no error for the caller: the ensure succeeds with the lit and prepass
  // variants in place.
  ASSERT_TRUE(pipelines.ensure_material(0));
  EXPECT_FALSE(pipelines.shadows_enabled());
  ASSERT_TRUE(pipelines.ensure_material(0x2));
  ASSERT_TRUE(pipelines.ensure_mesh_kind(skinned_kind));
  // The one request is the attempt that failed. Neither the second key nor the second kind asks
  // for a shadow again.
  EXPECT_EQ(builds.count(SceneFamily::shadow), 1u);
  EXPECT_EQ(pipelines.shadow_count(), 0u);
  EXPECT_EQ(pipelines.prepass_count(), 4u);  // both keys for both kinds

  // Any other shadow failure ends the ensure like the other families.
  ScriptedBuilds invalid;
  invalid.shadow_failure = PipelineError{PipelineError::Kind::invalid, "bad"};
  ScenePipelines failing = pipelines_with(invalid, 1, {plain_kind});
  EXPECT_FALSE(failing.ensure_material(0));
  EXPECT_TRUE(failing.known_keys().empty());
}

TEST(ScenePipelines, ASecondSampleCountBuildsOnlyTheMissingLitVariants) {
  ScriptedBuilds builds;
  ScenePipelines pipelines = pipelines_with(builds, 1, {plain_kind});
  ASSERT_TRUE(pipelines.ensure_material(0));
  EXPECT_EQ(builds.count(SceneFamily::lit), 2u);
  pipelines.set_sample_count(4);
  const std::size_t before = builds.asked.size();
  // The kind is already known; ensuring it again brings the remembered key up to the new sample
  // count. The single-sample lit pair, the prepass set and the shadow do not depend on that count
  // and stay, which leaves 2 passes x 1 count = 2 builds.
  ASSERT_TRUE(pipelines.ensure_mesh_kind(plain_kind));
  ASSERT_EQ(builds.asked.size() - before, 2u);
  for (std::size_t i = before; i < builds.asked.size(); ++i) {
    EXPECT_EQ(builds.asked[i].family, SceneFamily::lit);
    EXPECT_EQ(builds.asked[i].sample_count, 4u);
  }
}

// Builds that finish only when the test lets them: each started build stays pending until
// `finish` reaches it, then wakes the waker it was last polled with. `fail_at` fails that build.
struct PendingBuilds {
  // Shared by `started`, through which the test finishes the build, and by the poll function
  // handed to the pipelines, so either may go first.
  struct Started {
    ScenePipelineDesc desc;
    bool finished = false;
    vesk::Waker waker;
  };
  std::vector<std::shared_ptr<Started>> started;
  std::optional<std::size_t> fail_at;

  // The starter holds `this` and needs the struct to stay in place. The poll functions it returns
  // own their `Started` and do not touch the struct.
  ScenePipelineStarter starter() {
    return [this](const ScenePipelineDesc& desc) -> ScenePipelinePoll {
      const std::size_t index = started.size();
      auto build = std::make_shared<Started>(Started{desc, false, {}});
      started.push_back(build);
      // Decided when the build starts, so resetting `fail_at` later does not change the outcome of
      // a build already running.
      const bool fails = fail_at && *fail_at == index;
      return [build, fails](const vesk::Waker& waker) -> std::optional<ScenePipelineResult> {
        if (!build->finished) {
          // Replaced at each pending poll, so the most recent waiter is the one woken.
          build->waker = waker;
          return std::nullopt;
        }
        if (fails) return std::unexpected(PipelineError{PipelineError::Kind::invalid, "scripted"});
        return vesk_gpu::RenderPipelineHandle{};
      };
    };
  }
  // Finishes the latest started build and wakes whoever waits for it.
  void finish_latest() {
    // Set before waking, because a waker may poll straight away and must then see the build as
    // finished. At least one build must have been started.
    started.back()->finished = true;
    started.back()->waker.wake();
  }
};

// Polls `prepare` until it is done, finishing one build between polls; each build is started once
// and the prepare wakes for each.
template <class Prepare>
std::expected<void, PipelineError> drive(Prepare& prepare, PendingBuilds& builds, std::size_t& wakes) {
  // Only counts; the loop below does the polling itself. Builds keep copies of this waker, so
  // `wakes` must outlive any that can still be finished.
  const vesk::Waker waker([&wakes] { ++wakes; });
  for (;;) {
    const std::size_t before = builds.started.size();
    // Tells done from pending, not success from failure: `*done` may hold an error, which goes to
    // the caller.
    if (SceneEnsurePoll done = prepare.poll(waker)) return *done;
    // This needs no build to be pending on entry. The first poll then starts one, and each later
    // poll collects the finished build before starting the next or ending.
    EXPECT_EQ(builds.started.size(), before + 1) << "a pending poll starts exactly one build";
    builds.finish_latest();
  }
}

TEST(PrepareScenePipelines, StaysPendingWhileABuildIsAndBuildsWhatTheWaitingEnsureBuilds) {
  // The same key and kinds through the waiting ensure, for the order to compare with.
  ScriptedBuilds reference;
  ASSERT_TRUE(pipelines_with(reference, 4, {plain_kind, skinned_kind}).ensure_material(0x200 | 0x2));

  PendingBuilds builds;
  ScenePipelines pipelines(builds.starter(), 4, true);
  pipelines.add_mesh_kind(plain_kind);
  pipelines.add_mesh_kind(skinned_kind);
  // Creating the prepare starts no build; the first poll does, which is what the count in `drive`
  // depends on.
  auto prepare = prepare_scene_pipelines(pipelines, SceneMaterialWord{0x200 | 0x2});
  std::size_t wakes = 0;
  ASSERT_TRUE(drive(prepare, builds, wakes));
  ASSERT_EQ(builds.started.size(), reference.asked.size());
  // Whole descriptions are compared by position, so the polled path must match the waiting one in
  // order as well as in content.
  for (std::size_t i = 0; i < reference.asked.size(); ++i) EXPECT_EQ(builds.started[i]->desc, reference.asked[i]) << i;
  EXPECT_EQ(wakes, reference.asked.size());
  EXPECT_EQ(pipelines.known_keys(), (std::vector<std::uint32_t>{0x2}));
  EXPECT_EQ(pipelines.outline_count(), 2u);
  // Done once: polling again builds nothing.
  EXPECT_TRUE(prepare.poll(vesk::Waker()).value());
  EXPECT_EQ(builds.started.size(), reference.asked.size());

  // A new kind builds every remembered word's variants and its outline, and is remembered once done.
  auto morphed = prepare_scene_pipelines(pipelines, MeshKind{.morphed = true});
  const std::size_t before = builds.started.size();
  // Polled once by hand to look at the state in between: with a build pending, the new kind is not
  // listed yet.
  ASSERT_FALSE(morphed.poll(vesk::Waker([&wakes] { ++wakes; })));
  EXPECT_EQ(pipelines.known_kinds().size(), 2u);
  // Must be finished before `drive` takes over, or its first poll would find this build still
  // pending and start none.
  builds.finish_latest();
  ASSERT_TRUE(drive(morphed, builds, wakes));
  EXPECT_EQ(pipelines.known_kinds().size(), 3u);
  EXPECT_EQ(pipelines.outline_count(), 3u);
  // The reference built one key for two kinds, so a single new kind takes half as many builds.
  EXPECT_EQ(builds.started.size() - before, reference.asked.size() / 2);
}

TEST(PrepareScenePipelines, AFailedBuildEndsThePrepareAndTheNextBuildsOnlyWhatIsMissing) {
  PendingBuilds builds;
  builds.fail_at = 5;  // the second prepass variant
  ScenePipelines pipelines(builds.starter(), 4, true);
  pipelines.add_mesh_kind(plain_kind);
  auto prepare = prepare_scene_pipelines(pipelines, SceneMaterialWord{0});
  std::size_t wakes = 0;
  auto failed = drive(prepare, builds, wakes);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "scripted");
  EXPECT_EQ(pipelines.lit_count(), 4u);
  EXPECT_EQ(pipelines.prepass_count(), 0u);
  EXPECT_TRUE(pipelines.known_keys().empty());

  builds.fail_at.reset();
  const std::size_t before = builds.started.size();
  // The second prepare works on the same cache, so it finds the four lit variants and begins with
  // the prepass set.
  auto again = prepare_scene_pipelines(pipelines, SceneMaterialWord{0});
  ASSERT_TRUE(drive(again, builds, wakes));
  EXPECT_EQ(builds.started.size() - before, 4u);  // the prepass triplet and the shadow
  EXPECT_EQ(pipelines.known_keys(), (std::vector<std::uint32_t>{0}));
}

// The defaults describe a plain opaque, single-sample, depth-only variant, so a test spells out
// only what it varies.
ScenePipelineDesc variant(SceneFamily family, MeshKind kind, std::uint32_t bits = 0,
                          LitMode mode = LitMode::opaque, std::uint32_t samples = 1,
                          PrepassOutputs prepass = PrepassOutputs::depth_only) {
  return {family, kind, bits, mode, samples, prepass};
}

TEST(ScenePipelines, KindsBeyondTheDeviceTextureSlotsAreUnavailable) {
  const SceneShaderConfig screen_space{.screen_space = true};
  // With the screen-space entries and a limit of 16, two of the four flags turn false. Further
  // down, the skinned kind is still accepted and the morphed one refused.
  const auto fits = mesh_kinds_within_device(screen_space, scene_layout_entries(screen_space), 16);
  EXPECT_EQ(fits, (std::array<bool, 4>{true, true, false, false}));
  EXPECT_EQ(mesh_kinds_within_device({}, scene_layout_entries({}), 16), (std::array<bool, 4>{true, true, true, true}));

  ScriptedBuilds builds;
  ScenePipelines pipelines(builds.builder(), 1, true, fits);
  pipelines.add_mesh_kind(plain_kind);
  ASSERT_TRUE(pipelines.ensure_material(0));
  const std::size_t before = builds.asked.size();
  auto morphed = pipelines.ensure_mesh_kind(MeshKind{.morphed = true});
  ASSERT_FALSE(morphed);
  // The refusal comes before any build: the error is `unavailable` and the request log does not
  // grow.
  EXPECT_EQ(morphed.error().kind, PipelineError::Kind::unavailable);
  EXPECT_EQ(builds.asked.size(), before);
  EXPECT_TRUE(pipelines.ensure_mesh_kind(skinned_kind));
}

// Stride and shader locations of one vertex buffer. Locations compare in order; attribute offsets
// and formats take no part.
struct Slot {
  std::uint64_t stride;
  std::vector<std::uint32_t> locations;
  bool operator==(const Slot&) const = default;
};
std::vector<Slot> slots_of(const ScenePipelineDesc& desc) {
  std::vector<Slot> slots;
  for (const vesk_gpu::VertexBufferLayout& layout : scene_vertex_buffers(desc)) {
    Slot slot{layout.array_stride, {}};
    for (const auto& a : layout.attributes) slot.locations.push_back(a.shader_location);
    slots.push_back(slot);
  }
  return slots;
}

TEST(ScenePipelines, VertexBufferSlotsPerFamilyAndKind) {
  // A skinned instance is 16 bytes longer than this one and adds location 12.
  const Slot instance{64, {4, 5, 6, 9, 8, 11}};
  const Slot skinned_instance{80, {4, 5, 6, 9, 8, 11, 12}};
  // A gap that keeps later buffers at their index: vertex colours sit in slot 3 even when slot 2
  // has nothing to carry.
  const Slot empty{0, {}};
  struct Case {
    const char* what;
    ScenePipelineDesc desc;
    std::vector<Slot> slots;
  };
  // Within a row no location repeats across slots, since a vertex stage can use each only once.
  // That explains the differences in slot 0: the plain prepass leaves out 3, which motion needs
  // for its extra buffer; the coloured prepass gives up 12 to the colours; the skinned outline
  // gives up 3 to its 16-byte buffer.
  const std::vector<Case> cases = {
      {"lit static", variant(SceneFamily::lit, plain_kind), {{32, {0, 1, 3, 12, 2}}, instance}},
      {"lit coloured", variant(SceneFamily::lit, coloured_kind), {{32, {0, 1, 3, 12, 2}}, instance, empty, {4, {15}}}},
      {"shadow skinned", variant(SceneFamily::shadow, skinned_kind), {{56, {0, 1, 3, 2, 13, 14}}, skinned_instance}},
      {"prepass plain", variant(SceneFamily::prepass, plain_kind), {{32, {0, 1, 12, 2}}, instance}},
      {"prepass motion",
       variant(SceneFamily::prepass, plain_kind, 0, LitMode::opaque, 1, PrepassOutputs::motion),
       {{32, {0, 1, 12, 2}}, instance, {64, {3, 13, 14, 15}}}},
      // Skinned motion comes from last frame's palette: no previous-model buffer.
      {"prepass skinned motion",
       variant(SceneFamily::prepass, skinned_kind, 0, LitMode::opaque, 1, PrepassOutputs::motion_and_layer),
       {{56, {0, 1, 3, 2, 13, 14}}, skinned_instance}},
      {"prepass coloured (masked)",
       variant(SceneFamily::prepass, coloured_kind, 0x2),
       {{32, {0, 1, 2}}, instance, empty, {4, {12}}}},
      {"outline skinned", variant(SceneFamily::outline, skinned_kind),
       {{56, {0, 1, 2, 13, 14}}, skinned_instance, {16, {3}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(slots_of(c.desc), c.slots) << c.what;
}

TEST(ScenePipelines, RequestsCarryTheFixedStateOfTheirFamily) {
  namespace c = vesk_gpu::c;
  const SceneShaderConfig config{};
  const SceneTargetFormats formats{.motion = vesk_gpu::TextureFormat{vesk_gpu::FormatKind::r32_float},
                                   .layer_id = vesk_gpu::TextureFormat{vesk_gpu::FormatKind::r32_uint}};
  const auto request = [&](ScenePipelineDesc desc) {
    // The three strings are tags in place of shader source, so `wgsl` shows which one was picked
    // for a family.
    return scene_pipeline_request(desc, config, formats, {}, {"lit", "prepass", "shadow"});
  };
  const RenderPipelineRequest opaque_shadow = request(variant(SceneFamily::shadow, plain_kind, 0));
  // An opaque shadow writes nothing but depth and needs no fragment stage. With the mask bit 0x2
  // one is required, to discard the cut-out parts.
  EXPECT_FALSE(opaque_shadow.fragment_entry);
  EXPECT_TRUE(opaque_shadow.key.color_formats.empty());
  EXPECT_EQ(opaque_shadow.targets, (std::vector<std::optional<vesk_gpu::ColorTargetState>>{std::nullopt}));
  EXPECT_EQ(opaque_shadow.depth_stencil->depth_bias, 2);
  EXPECT_EQ(opaque_shadow.wgsl, "shadow");
  EXPECT_EQ(request(variant(SceneFamily::shadow, plain_kind, 0x2)).fragment_entry, "fs_main");

  const RenderPipelineRequest lit1 = request(variant(SceneFamily::lit, skinned_kind, 0x8, LitMode::opaque, 1));
  EXPECT_EQ(lit1.vertex_entry, "vs_skinned");
  EXPECT_EQ(lit1.primitive.cull_mode, c::WGPUCullMode::None);
  // A single-sample lit pass tests against depth that is already there, and `LessEqual` lets the
  // same surface pass. Prepass variants are single-sampled even at S = 4, so a 4-sample pass
  // cannot attach their depth and has to write its own.
  EXPECT_EQ(lit1.depth_stencil->depth_write_enabled, false);
  EXPECT_EQ(lit1.depth_stencil->depth_compare, c::WGPUCompareFunction::LessEqual);
  EXPECT_EQ(request(variant(SceneFamily::lit, plain_kind, 0, LitMode::opaque, 4)).depth_stencil->depth_write_enabled, true);
  const RenderPipelineRequest transmissive = request(variant(SceneFamily::lit, plain_kind, 0x40, LitMode::transmissive));
  EXPECT_FALSE(transmissive.targets[0]->blend);
  EXPECT_EQ(transmissive.primitive.cull_mode, c::WGPUCullMode::Back);

  const RenderPipelineRequest outline = request(variant(SceneFamily::outline, plain_kind, 0, LitMode::opaque, 4));
  EXPECT_EQ(outline.fragment_entry, "fs_outline");
  EXPECT_TRUE(outline.key.defines.contains("OUTLINE"));
  // Left unset, unlike `lit1`, where the double-sided bit 0x8 names `None` explicitly.
  EXPECT_FALSE(outline.primitive.cull_mode);

  const RenderPipelineRequest layered =
      request(variant(SceneFamily::prepass, plain_kind, 0, LitMode::opaque, 1, PrepassOutputs::motion_and_layer));
  // One target for motion and one for the layer id; the depth-only variant checked last has no
  // colour formats.
  EXPECT_EQ(layered.targets.size(), 2u);
  EXPECT_TRUE(layered.key.defines.contains("LAYER_ID"));
  EXPECT_TRUE(request(variant(SceneFamily::prepass, plain_kind)).key.color_formats.empty());
}

}  // namespace
