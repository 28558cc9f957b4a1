/*
 * Checks the render graph in two stages: the recording tests inspect the handles, versions and
 * latched errors left behind while passes are declared, and the execution tests compile and run
 * whole graphs on the Null backend. A handle pairs a resource index with a version, and a write
 * returns the handle its next user must pass on, so the tests build dependencies by chaining those
 * return values. LoggedGraph gives passes bodies that append their name to a shared log. Execution
 * takes the graph by move, so the log, the returned stats and the fixture's pool are what remain
 * to be checked afterwards.
 */
#include "framework/gpu_render/render_graph.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
namespace c = vesk_gpu::c;
using vesk_render_testing::shared_context;

constexpr c::WGPUFlags sampled_target_usage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding;

// The 8 by 4 size has room for four mip levels (8x4, 4x2, 2x1, 1x1), so the three levels one test
// asks for are valid. Two calls with the same arguments give equal descriptions, which lets two
// transients share a pool texture.
GraphTextureDesc colour_desc(c::WGPUFlags usage = sampled_target_usage, std::uint32_t mips = 1) {
  return {.width = 8, .height = 4, .mip_level_count = mips, .sample_count = 1,
          .format = {vesk_gpu::FormatKind::rgba8_unorm}, .usage = usage};
}

// A graph whose bodies only note that they ran, in the log they share.
struct LoggedGraph {
  RenderGraph graph;
  // Held by shared pointer because the bodies keep using it after the graph has been moved out of
  // this struct.
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();

  std::uint32_t pass(const std::string& name) {
    const std::uint32_t p = graph.add_pass(name);
    // The init-capture copies the pointer instead of capturing `this`, so the body doesn't depend
    // on where the LoggedGraph lives.
    graph.set_body(p, [log = log, name](PassContext&) { log->push_back(name); });
    return p;
  }
  GraphHandle transient(const std::string& name, GraphTextureDesc desc = colour_desc()) {
    return graph.add_resource(name, TransientResource{desc});
  }
  // Declares an import without a view. That is enough for ordering and culling, and the logging
  // bodies never look the resource up.
  GraphHandle imported(const std::string& name) { return graph.add_resource(name, ImportedResource{}); }
};

// Accepts a success too, so an expectation that wanted an error prints "no error" instead of
// reading an error that isn't there.
std::string error_text(const std::expected<RenderGraphStats, RenderGraphError>& result) {
  return result ? std::string("no error") : render_graph_error_text(result.error());
}

TEST(RenderGraphRecording, AStaleWriteLatchesAndReturnsItsInput) {
  // Staleness depends on the version alone: the second write fails alike whether it comes from the
  // same pass or from another one.
  for (bool same_pass : {true, false}) {
    LoggedGraph g;
    const GraphHandle target = g.imported("target");
    const std::uint32_t first = g.pass("first");
    const std::uint32_t second = same_pass ? first : g.pass("second");
    EXPECT_EQ(g.graph.write(first, target), (GraphHandle{0, 1}));
    // `target` still names version 0 while the write above made version 1 the latest. The write is
    // refused, hands back its input unchanged and stores the error in the pass that tried it.
    EXPECT_EQ(g.graph.write(second, target), target);
    const GraphPass& failed = g.graph.passes[second];
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(render_graph_error_text(*failed.error),
              fmt::format("pass `{}` writes an old version of `target`; write the handle the previous writer "
                          "returned",
                          same_pass ? "first" : "second"));
    // The initial content plus one accepted write; the refused write added no version.
    EXPECT_EQ(g.graph.resources[0].versions.size(), 2u);
  }
}

TEST(RenderGraphRecording, WritesCountVersionsUpFromTheInitialContent) {
  LoggedGraph g;
  const GraphHandle fresh = g.transient("colour");
  const std::uint32_t a = g.pass("a");
  const std::uint32_t b = g.pass("b");
  const GraphHandle one = g.graph.write(a, fresh);
  EXPECT_EQ(one, (GraphHandle{0, 1}));
  EXPECT_EQ(g.graph.write(b, one), (GraphHandle{0, 2}));
  EXPECT_FALSE(g.graph.passes[a].error);
  EXPECT_FALSE(g.graph.passes[b].error);
  const auto& versions = g.graph.resources[0].versions;
  ASSERT_EQ(versions.size(), 3u);
  // The flag has to be read before the pass index: version 0 has no writer, while index 0 is also
  // the valid index of pass `a`.
  EXPECT_FALSE(versions[0].written_by_pass);
  EXPECT_TRUE(versions[1].written_by_pass && versions[1].pass == a);
  EXPECT_TRUE(versions[2].written_by_pass && versions[2].pass == b);
}

TEST(RenderGraphRecording, AHandleBeyondTheGraphIsForeignInReadsAndWrites) {
  // The graph holds one resource with only version 0, so {0, 3} has a known resource but an
  // unknown version, and {7, 0} names a resource that doesn't exist.
  for (const GraphHandle foreign : {GraphHandle{0, 3}, GraphHandle{7, 0}}) {
    LoggedGraph g;
    g.transient("colour");
    const std::uint32_t reader = g.pass("reader");
    const std::uint32_t writer = g.pass("writer");
    g.graph.read(reader, foreign);
    EXPECT_EQ(g.graph.write(writer, foreign), foreign);
    for (std::uint32_t p : {reader, writer}) {
      ASSERT_TRUE(g.graph.passes[p].error);
      EXPECT_EQ(render_graph_error_text(*g.graph.passes[p].error),
                fmt::format("pass `{}` uses a handle from another graph", g.graph.passes[p].name));
    }
    // The bad access is dropped as well as reported, so no later step meets an index outside the
    // graph.
    EXPECT_TRUE(g.graph.passes[reader].reads.empty());
    EXPECT_TRUE(g.graph.passes[writer].writes.empty());
  }
}

TEST(RenderGraphRecording, WriteTargetsWritesDepthAndTheColourOfTheSet) {
  LoggedGraph g;
  const GraphHandle depth = g.transient("depth");
  const GraphHandle msaa = g.transient("msaa");
  const GraphHandle resolve = g.transient("resolve");
  const GraphHandle colour = g.transient("colour");
  const std::uint32_t p = g.pass("scene");
  const SceneTargetHandles multi =
      g.graph.write_targets(p, {depth, MultisampledColor{msaa, resolve}});
  EXPECT_EQ(multi, (SceneTargetHandles{{0, 1}, MultisampledColor{{1, 1}, {2, 1}}}));
  // Passing multi.depth on keeps the depth chain going from version 1 to 2, while `colour` is
  // resource 3 and gets its first write. With three writes from the first call and two from this
  // one, the pass holds five. Recording accepts a pass that writes depth twice; compiling would
  // report it as a cycle, and this graph is never run.
  const SceneTargetHandles single = g.graph.write_targets(p, {multi.depth, SingleSampledColor{colour}});
  EXPECT_EQ(single, (SceneTargetHandles{{0, 2}, SingleSampledColor{{3, 1}}}));
  EXPECT_EQ(g.graph.passes[p].writes.size(), 5u);
  EXPECT_FALSE(g.graph.passes[p].error);
}

class RenderGraphExecute : public ::testing::Test {
 protected:
  void SetUp() override {
    // The context is shared by the whole test executable, so the fixture keeps a plain pointer and
    // never frees it. The pool and the frame texture are made anew for each test.
    const auto& made = shared_context(Backend::null);
    VESK_END_TEST_WITHOUT(made);
    context = made->get();
    frame_texture = context->device.create_texture(
        {.label = "frame", .usage = sampled_target_usage, .width = 8, .height = 4});
    frame_view = vesk_gpu::create_view(frame_texture);
  }
  // Uses up g.graph but leaves g.log readable. The encoder is dropped without being finished or
  // submitted, so these runs show compiling, body order and pool use, not GPU work.
  std::expected<RenderGraphStats, RenderGraphError> run(LoggedGraph& g) {
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("graph-test");
    return render_graph_compile_execute(std::move(g.graph), context->device, encoder, pool);
  }

  const GpuContext* context = nullptr;
  vesk_gpu::TextureHandle frame_texture;
  vesk_gpu::TextureViewHandle frame_view;
  // Lives across several runs within one test, which is what lets a test watch textures being
  // reused and aged out.
  TransientPool pool;
};

TEST_F(RenderGraphExecute, TheFirstLatchedErrorInPassOrderIsTheResult) {
  LoggedGraph g;
  const GraphHandle target = g.graph.import_frame_target(frame_view);
  const std::uint32_t a = g.pass("a");
  const std::uint32_t b = g.pass("b");
  g.graph.write(a, target);
  g.graph.read(b, GraphHandle{9, 0});  // foreign: the first error of b
  g.graph.write(b, target);            // stale: dropped
  g.graph.write(a, target);            // stale: the first error of a
  // The foreign handle came first in `b`, so the stale write after it didn't replace the error.
  ASSERT_TRUE(g.graph.passes[b].error);
  EXPECT_EQ(render_graph_error_text(*g.graph.passes[b].error), "pass `b` uses a handle from another graph");
  // The error of `a` was latched last in time, but `a` was added before `b`, and the result
  // follows pass order.
  EXPECT_EQ(error_text(run(g)),
            "pass `a` writes an old version of `frame-target`; write the handle the previous writer returned");
  EXPECT_TRUE(g.log->empty());
}

TEST_F(RenderGraphExecute, ReadingTheInitialContentIsValidOnlyForImportedResources) {
  {
    LoggedGraph g;
    const GraphHandle target = g.graph.import_frame_target(frame_view);
    const GraphHandle history = g.imported("history");
    const std::uint32_t p = g.pass("compose");
    // Version 0 of an import counts as content made elsewhere, so reading it needs no writer in
    // the graph.
    g.graph.read(p, history);
    g.graph.write(p, target);
    const auto result = run(g);
    ASSERT_TRUE(result) << error_text(result);
    EXPECT_EQ(*g.log, std::vector<std::string>{"compose"});
  }
  {
    // The reading pass writes nothing imported, so it would be culled: the read still fails.
    LoggedGraph g;
    const GraphHandle target = g.graph.import_frame_target(frame_view);
    const GraphHandle scratch = g.transient("scratch");
    const GraphHandle other = g.transient("other");
    const std::uint32_t keep = g.pass("keep");
    g.graph.write(keep, target);
    const std::uint32_t early = g.pass("early");
    g.graph.read(early, scratch);
    g.graph.write(early, other);
    // A graph that fails to compile must not count as an execution, since pool textures age by
    // executions.
    const std::uint64_t frame_before = pool.frame;
    EXPECT_EQ(error_text(run(g)),
              "pass `early` reads `scratch` before any pass writes it; write it in an earlier pass or import it");
    EXPECT_TRUE(g.log->empty());
    EXPECT_EQ(pool.frame, frame_before);
  }
}

// p0 fills x for p1, p2 fills y for p3; p1 and then p3 write the frame target. In order, x lives
// at positions [0, 1] and y at [2, 3].
void two_chains(LoggedGraph& g, const vesk_gpu::TextureViewHandle& view, const GraphTextureDesc& y_desc) {
  const GraphHandle target = g.graph.import_frame_target(view);
  const GraphHandle x = g.transient("x");
  const GraphHandle y = g.transient("y", y_desc);
  const std::uint32_t p0 = g.pass("p0");
  const std::uint32_t p1 = g.pass("p1");
  const std::uint32_t p2 = g.pass("p2");
  const std::uint32_t p3 = g.pass("p3");
  // The read takes the handle returned by the inner write, which places p0 before p1. Reading `x`
  // itself would ask for version 0, which a transient doesn't have.
  g.graph.read(p1, g.graph.write(p0, x));
  // p3 must write on top of target1; `target` would be stale by then. This also places p1 before
  // p3. Nothing ties p2 to p0 or p1, so it runs after them only because it was added later, and
  // that keeps the two lifetimes apart.
  const GraphHandle target1 = g.graph.write(p1, target);
  g.graph.read(p3, g.graph.write(p2, y));
  g.graph.write(p3, target1);
}

// A non-empty error selects the failure check, and order and stats are then ignored. The stats
// read as passes run, passes culled, transients used and textures behind them: {4, 0, 2, 1} means
// four passes, none culled, and two transients in one texture.
struct GraphCase {
  const char* name;
  std::function<void(LoggedGraph&, const vesk_gpu::TextureViewHandle&)> build;
  std::vector<std::string> order;  // when the graph compiles
  std::string error;               // else its text
  RenderGraphStats stats;
};

TEST_F(RenderGraphExecute, CompiledGraphsRunTheirKeptPassesInDependencyOrder) {
  const GraphCase cases[] = {
      {"no pass writes an imported resource",
       [](LoggedGraph& g, const auto&) {
         // Being read doesn't save `a`, because its reader `b` only leads to another transient.
         // Both passes are culled, and their transients aren't counted.
         const GraphHandle t = g.transient("t");
         const std::uint32_t a = g.pass("a");
         const GraphHandle t1 = g.graph.write(a, t);
         const std::uint32_t b = g.pass("b");
         g.graph.read(b, t1);
         g.graph.write(b, g.transient("u"));
       },
       {}, "", {0, 2, 0, 0}},
      {"the second writer of the frame target follows the first, though added first",
       [](LoggedGraph& g, const auto& view) {
         const GraphHandle target = g.graph.import_frame_target(view);
         const std::uint32_t second = g.pass("second");
         const std::uint32_t first = g.pass("first");
         // The inner write runs first and yields version 1, which `second` then overwrites. That
         // dependency outranks the order of adding.
         g.graph.write(second, g.graph.write(first, target));
       },
       {"first", "second"}, "", {2, 0, 0, 0}},
      {"passes with no relation run in the order they were added",
       [](LoggedGraph& g, const auto& view) {
         const GraphHandle target = g.graph.import_frame_target(view);
         const GraphHandle history = g.imported("history");
         const GraphHandle exposure = g.imported("exposure");
         // Three separate imports leave no edges between the passes. The names are out of
         // alphabetical order, so sorting by name would fail the case.
         g.graph.write(g.pass("c"), exposure);
         g.graph.write(g.pass("a"), target);
         g.graph.write(g.pass("b"), history);
       },
       {"c", "a", "b"}, "", {3, 0, 0, 0}},
      {"a pass that reads an import and writes a transient nobody reads is culled",
       [](LoggedGraph& g, const auto& view) {
         const GraphHandle target = g.graph.import_frame_target(view);
         const GraphHandle history = g.imported("history");
         const std::uint32_t unused = g.pass("unused");
         g.graph.read(unused, history);
         g.graph.write(unused, g.transient("scratch"));
         g.graph.write(g.pass("present"), target);
       },
       {"present"}, "", {1, 1, 0, 0}},
      {"a later reader of the initial content runs before the earlier overwriter",
       [](LoggedGraph& g, const auto& view) {
         const GraphHandle target = g.graph.import_frame_target(view);
         const GraphHandle t = g.imported("t");
         const std::uint32_t a = g.pass("a");
         // Makes version 1 of `t`, while `c` below reads version 0. An overwriter has to wait for
         // the readers of the version it replaces, which puts `c` before `a`.
         g.graph.write(a, t);
         const std::uint32_t c = g.pass("c");
         g.graph.read(c, t);
         g.graph.write(c, target);
       },
       {"c", "a"}, "", {2, 0, 0, 0}},
      {"two kept passes in a cycle",
       [](LoggedGraph& g, const auto& view) {
         const GraphHandle target = g.graph.import_frame_target(view);
         const GraphHandle t = g.transient("t");
         const std::uint32_t a = g.pass("a");
         const std::uint32_t b = g.pass("b");
         const GraphHandle t1 = g.graph.write(a, t);
         g.graph.read(b, t1);
         const GraphHandle target1 = g.graph.write(b, target);
         // Closes the loop: `b` needs t1 from `a`, and `a` needs target1 from `b`.
         g.graph.read(a, target1);
       },
       {}, "render graph passes form a cycle: a -> b", {}},
      {"a pass that overwrites its own output",
       [](LoggedGraph& g, const auto& view) {
         const GraphHandle target = g.graph.import_frame_target(view);
         const std::uint32_t a = g.pass("a");
         // Version 2 must come after version 1, but both belong to `a`, so the pass would have to
         // follow itself. The unrelated pass below stays out of the message.
         g.graph.write(a, g.graph.write(a, target));
         g.graph.write(g.pass("after"), g.imported("other"));
       },
       {}, "render graph passes form a cycle: a", {}},
      {"lifetimes [0, 1] and [2, 3] share a texture",
       [](LoggedGraph& g, const auto& view) { two_chains(g, view, colour_desc()); },
       {"p0", "p1", "p2", "p3"}, "", {4, 0, 2, 1}},
      {"lifetimes [0, 1] and [1, 2] need two",
       [](LoggedGraph& g, const auto& view) {
         const GraphHandle target = g.graph.import_frame_target(view);
         const std::uint32_t p0 = g.pass("p0");
         const std::uint32_t p1 = g.pass("p1");
         const std::uint32_t p2 = g.pass("p2");
         g.graph.read(p1, g.graph.write(p0, g.transient("x")));
         // p1 reads x while it writes y, so both textures are in use at position 1. Lifetimes
         // include both ends, and sharing one position is enough to forbid sharing a texture.
         g.graph.read(p2, g.graph.write(p1, g.transient("y")));
         g.graph.write(p2, g.graph.write(p1, target));
       },
       {"p0", "p1", "p2"}, "", {3, 0, 2, 2}},
      {"different usage flags never share",
       [](LoggedGraph& g, const auto& view) {
         // Size, format and lifetimes match the sharing case above; the extra CopySrc flag alone
         // forces a second texture.
         two_chains(g, view, colour_desc(sampled_target_usage | c::texture_usage::CopySrc));
       },
       {"p0", "p1", "p2", "p3"}, "", {4, 0, 2, 2}},
  };
  for (const GraphCase& graph_case : cases) {
    SCOPED_TRACE(graph_case.name);
    LoggedGraph g;
    graph_case.build(g, frame_view);
    const auto result = run(g);
    if (!graph_case.error.empty()) {
      EXPECT_EQ(error_text(result), graph_case.error);
      // An empty log shows that the whole graph is checked before the first body runs.
      EXPECT_TRUE(g.log->empty());
      continue;
    }
    ASSERT_TRUE(result) << error_text(result);
    EXPECT_EQ(*g.log, graph_case.order);
    EXPECT_EQ(*result, graph_case.stats);
  }
}

TEST_F(RenderGraphExecute, BodiesResolveTheirResourcesAndTimestampsFollowEachBody) {
  LoggedGraph g;
  const GraphHandle target = g.graph.import_frame_target(frame_view);
  const GraphHandle mips = g.transient("mips", colour_desc(sampled_target_usage, 3));
  const std::uint32_t fill = g.graph.add_pass("fill");
  const GraphHandle filled = g.graph.write(fill, mips);
  const std::uint32_t compose = g.graph.add_pass("compose");
  g.graph.read(compose, filled);
  g.graph.write(compose, target);
  // Shared with the bodies, which are moved away with the graph. The order of its entries also
  // shows that `fill` ran before `compose`.
  auto seen = std::make_shared<std::vector<std::size_t>>();
  g.graph.set_body(fill, [seen, mips](PassContext& pass) {
    const ResourceView& view = graph_bound_resource(pass.resources, mips.resource);
    seen->push_back(view.mip_views.size());
    EXPECT_TRUE(view.view);
    // A level alone is a valid attachment: the device reports no fault for the views.
    if (view.mip_views.size() == 3) pass.encoder.begin_render_pass("fill-level-1", view.mip_views[1], {});
  });
  g.graph.set_body(compose, [seen, this](PassContext& pass) {
    // Index 0 is the frame target, the first resource added. It is bound to the very view that was
    // imported and has no per-level views, hence the 0 expected in `seen`.
    const ResourceView& view = graph_bound_resource(pass.resources, 0);
    seen->push_back(view.mip_views.size());
    EXPECT_EQ(view.view.get(), frame_view.get());
  });
  std::optional<GpuPassTimer> timer = GpuPassTimer::create(context->device);
  ASSERT_TRUE(timer);
  vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("graph-test");
  const std::optional<std::uint32_t> slot = timer->begin(encoder);
  ASSERT_TRUE(slot);
  const auto result = render_graph_compile_execute(std::move(g.graph), context->device, encoder, pool,
                                                   PassTimingContext{&*timer, "ui/", slot});
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_EQ(*seen, (std::vector<std::size_t>{3, 0}));
  // Only the transient lives in the pool; the frame target stays with the fixture.
  ASSERT_EQ(pool.texture_count(), 1u);
  EXPECT_EQ(pool.textures.begin()->second.front().mip_views.size(), 3u);
  EXPECT_EQ(timer->slot_labels(*slot), (std::vector<std::string>{"ui/fill", "ui/compose"}));
  // The resolve is recorded into the same encoder, so it has to come before finish. Faults are
  // read after the submit, so that those raised by recording, finishing and submitting are all
  // included.
  timer->resolve(encoder, *slot);
  context->device.submit_one(encoder.finish("graph-test"));
  const auto faults = take_gpu_faults(*context, true);
  EXPECT_TRUE(faults) << to_string(faults.error());
}

TEST_F(RenderGraphExecute, APoolTextureSurvivesOneUnusedExecutionAndGoesAfterTheSecond) {
  const auto execute = [this](bool with_transient) {
    LoggedGraph g;
    const GraphHandle target = g.graph.import_frame_target(frame_view);
    const std::uint32_t p = g.pass("p");
    // `fill` is added after `p`, yet runs before it because `p` reads its output.
    if (with_transient) g.graph.read(p, g.graph.write(g.pass("fill"), g.transient("x")));
    g.graph.write(p, target);
    const auto result = run(g);
    EXPECT_TRUE(result) << error_text(result);
    return result.value_or(RenderGraphStats{});
  };
  EXPECT_EQ(execute(true).transient_textures, 1u);
  ASSERT_EQ(pool.texture_count(), 1u);
  // Kept only to compare identity: the next run must find this same texture in the pool instead of
  // making a new one.
  const c::WGPUTexture first = pool.textures.begin()->second.front().texture.get();
  execute(true);
  ASSERT_EQ(pool.texture_count(), 1u);
  EXPECT_EQ(pool.textures.begin()->second.front().texture.get(), first);
  // Executions 1 and 2 used the texture. It is kept through execution 3, the first without it, and
  // removed in execution 4.
  execute(false);
  EXPECT_EQ(pool.texture_count(), 1u);
  execute(false);
  EXPECT_EQ(pool.texture_count(), 0u);
  // The emptied list must go along with its key, or the map would grow with every description ever
  // used.
  EXPECT_TRUE(pool.textures.empty());
  EXPECT_EQ(pool.frame, 4u);
}

TEST(RenderGraphDeathTest, AnUnboundResourceOrAPassBeyondTheListStops) {
  // This style runs the test again in a fresh process instead of only forking, which matters when
  // other threads may already exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        const GraphResources none;
        graph_bound_resource(none, 0);
      },
      "render graph: this resource is ordered by the graph but bound by its owner");
  // With one pass, index 1 is the first one out of range. The default handle would be foreign to
  // this empty graph as well, so the message also shows that the pass index is checked first.
  EXPECT_DEATH(
      {
        RenderGraph graph;
        graph.add_pass("only");
        graph.read(1, GraphHandle{});
      },
      "render graph: pass index 1 is out of range for 1 passes");
}

}  // namespace
