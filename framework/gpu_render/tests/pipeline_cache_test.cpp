/*
 * Tests the per-device cache of shader modules and pipelines by counting the WebGPU calls that
 * reach a scripted function table in front of the real library. ScriptedContext ties together the
 * table, a context on the null backend and that context's cache, and its build overloads wait for
 * a request to finish. Some tests replace one table entry: ScriptedPops chooses error scope
 * results, and RacingCreation holds one creation back. Together they cover what requests share,
 * which failures leave something behind, how errors are ranked and what happens when two requests
 * miss at once.
 */
#include "framework/gpu_render/pipeline_cache.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
using vesk_gpu::ScriptedTable;
namespace c = vesk_gpu::c;
using vesk_render_testing::make_context;
using vesk_render_testing::real_library;
using vesk_render_testing::rgba8;
using vesk_render_testing::text;

// Defines just the fragment entry. The vertex entry vs_fullscreen that ui_request names comes in
// through the import, so the source has to be expanded before it can compile.
constexpr const char* good_wgsl = R"wgsl(#import vesk::fullscreen
@fragment
fn fs_main(in: FullscreenOut) -> @location(0) vec4<f32> {
  return vec4<f32>(in.uv, 0.0, 1.0);
}
)wgsl";

// A fragment entry that returns a scalar for a vector: the module fails validation.
constexpr const char* broken_wgsl = R"wgsl(#import vesk::fullscreen
@fragment
fn fs_main(in: FullscreenOut) -> @location(0) vec4<f32> {
  return in.uv.x;
}
)wgsl";

// The label "ui" turns up in the expected messages as "pipeline ui ..." and "shader ui: ...".
// Calls with different sources keep the same key, which lets a test change the source alone.
RenderPipelineRequest ui_request(std::string wgsl = good_wgsl) {
  RenderPipelineRequest request;
  request.key = {.color_formats = {rgba8}, .label = "ui"};
  request.wgsl = std::move(wgsl);
  request.vertex_entry = "vs_fullscreen";
  request.fragment_entry = "fs_main";
  request.targets = {vesk_gpu::ColorTargetState{.format = rgba8}};
  return request;
}

// The label "counts" appears in the expected error messages, and "main" must match the entry point
// in the source passed in.
ComputePipelineRequest compute_request(std::string wgsl) {
  return {{"counts", {}, "main"}, std::move(wgsl), {}};
}

constexpr const char* compute_wgsl = R"wgsl(@group(0) @binding(0) var<storage, read_write> out: array<u32>;
@compute @workgroup_size(1)
fn main() {
  out[0] = 1u;
}
)wgsl";

// Pops whose outcome a test chose: each queued entry replaces the result of one pop (the real
// scope is still popped, so the device's stack stays balanced); an empty queue forwards.
struct ScriptedPops {
  // The state is static because a table entry is a plain C function pointer and has no object to
  // carry it. The mutex guards the queue between the test and whichever thread pops a scope.
  static inline std::mutex mutex;
  static inline std::deque<c::WGPUErrorType> queued;
  // Carries the caller's callback and the chosen result across the asynchronous pop; one is
  // allocated for each replaced pop.
  struct Pending {
    c::WGPUPopErrorScopeCallbackInfo original;
    c::WGPUErrorType replacement;
  };
  static c::WGPUFuture pop(c::WGPUDevice device, c::WGPUPopErrorScopeCallbackInfo info) {
    std::optional<c::WGPUErrorType> replacement;
    {
      std::lock_guard lock(mutex);
      if (!queued.empty()) {
        replacement = queued.front();
        queued.pop_front();
      }
    }
    // The lock has already been released here, so the library is never called with the mutex held.
    if (!replacement) return ScriptedTable::active().real().device_pop_error_scope(device, info);
    c::WGPUPopErrorScopeCallbackInfo wrapped = info;
    // Ownership passes through userdata1 to the callback below. The caller's own userdata pointers
    // are kept in the saved original, as this one overwrites the first.
    wrapped.userdata1 = new Pending{info, *replacement};
    wrapped.callback = [](c::WGPUPopErrorScopeStatus status, c::WGPUErrorType, c::WGPUStringView, void* userdata1,
                          void*) {
      // Takes ownership back, so the record is freed once the caller's callback has returned.
      std::unique_ptr<Pending> pending(static_cast<Pending*>(userdata1));
      // Only the error type and message are replaced; the pop's status is passed on as the library
      // reported it.
      pending->original.callback(status, pending->replacement, text("scripted"), pending->original.userdata1,
                                 pending->original.userdata2);
    };
    return ScriptedTable::active().real().device_pop_error_scope(device, wrapped);
  }
};

struct ScriptedContext {
  explicit ScriptedContext(std::shared_ptr<const vesk_gpu::Library> real) : script(std::move(real)) {}
  // Declared first and so destroyed last: the cache and the context release their GPU objects
  // while the table they call through still exists.
  ScriptedTable script;
  std::shared_ptr<GpuContext> context;
  std::shared_ptr<PipelineCache> cache;

  // Kept apart from the constructor because it can fail and reports why. It must succeed before
  // build is called, since context and cache are null until then.
  std::expected<void, std::string> start() {
    auto made = make_context(script.library(), Backend::null);
    if (!made) return std::unexpected(made.error());
    context = *made;
    cache = device_pipeline_cache(*context);
    return {};
  }
  // Blocks the calling thread until the build has finished. The overload is picked by the request
  // type, so tests use render and compute requests alike.
  std::expected<vesk_gpu::RenderPipelineHandle, PipelineError> build(RenderPipelineRequest request) {
    return vesk_gpu::block_on(create_pipeline_checked(cache, context->device, request));
  }
  std::expected<vesk_gpu::ComputePipelineHandle, PipelineError> build(ComputePipelineRequest request) {
    return vesk_gpu::block_on(pipeline_build_poll(cache, context->device, request));
  }
  std::size_t count(std::string_view entry) const { return script.count(entry); }
};

// Has to be a macro so that its checks can end the test when the library or a context is not
// available. It also declares name_real and name_started in the test's scope.
#define SCRIPTED_CONTEXT_OR_END(name)                      \
  auto name##_real = real_library();                       \
  VESK_END_TEST_WITHOUT(name##_real);                      \
  ScriptedContext name(*name##_real);                      \
  const auto name##_started = name.start();                \
  VESK_END_TEST_WITHOUT(name##_started)

constexpr std::string_view create_module = "wgpuDeviceCreateShaderModule";
constexpr std::string_view create_render = "wgpuDeviceCreateRenderPipeline";

TEST(PipelineCache, KeyFieldsDecideWhatIsShared) {
  SCRIPTED_CONTEXT_OR_END(gpu);
  // Asking again for the same context must return the same cache object; otherwise nothing would
  // be shared between callers.
  EXPECT_EQ(device_pipeline_cache(*gpu.context), gpu.cache);

  auto first = gpu.build(ui_request());
  ASSERT_TRUE(first) << first.error().message;
  // Another layout and vertex buffers, not part of the key: the same pipeline, nothing built.
  RenderPipelineRequest other_layout = ui_request();
  other_layout.layout = gpu.context->device.create_pipeline_layout({"empty", {}});
  // One Float32x2 attribute fills the stride of 8 bytes. The buffers are not used on this hit, but
  // they are when the variant below is built from the same request.
  other_layout.vertex_buffers = {{8, c::WGPUVertexStepMode::Vertex, {{c::WGPUVertexFormat::Float32x2, 0, 0}}}};
  auto same = gpu.build(other_layout);
  ASSERT_TRUE(same) << same.error().message;
  EXPECT_EQ(same->get(), first->get());
  EXPECT_EQ(gpu.count(create_render), 1u);

  // Another variant number: a second pipeline on the one module (here also built with vertex
  // buffers and blending, which must pass validation).
  other_layout.key.variant = 1;
  other_layout.targets[0]->blend = vesk_gpu::BlendState{
      {c::WGPUBlendFactor::One, c::WGPUBlendFactor::OneMinusSrcAlpha, c::WGPUBlendOperation::Add},
      {c::WGPUBlendFactor::One, c::WGPUBlendFactor::OneMinusSrcAlpha, c::WGPUBlendOperation::Add}};
  auto variant = gpu.build(other_layout);
  ASSERT_TRUE(variant) << variant.error().message;
  EXPECT_NE(variant->get(), first->get());
  EXPECT_EQ(gpu.count(create_render), 2u);
  EXPECT_EQ(gpu.count(create_module), 1u);
  EXPECT_EQ(gpu.cache->shader_module_count(), 1u);

  // Defines added in two orders: one module, one pipeline.
  RenderPipelineRequest ab = ui_request();
  // Defines must compare equal however they were added. The pair adds one module and one pipeline
  // to the earlier totals, giving 2 and 3.
  ab.key.defines = ShaderDefs().with("A").with_value("B", 2);
  RenderPipelineRequest ba = ui_request();
  ba.key.defines = ShaderDefs().with_value("B", 2).with("A");
  auto built_ab = gpu.build(ab);
  auto built_ba = gpu.build(ba);
  ASSERT_TRUE(built_ab && built_ba);
  EXPECT_EQ(built_ab->get(), built_ba->get());
  EXPECT_EQ(gpu.count(create_module), 2u);
  EXPECT_EQ(gpu.count(create_render), 3u);
  EXPECT_EQ(gpu.cache->render_pipeline_count(), 3u);
}

TEST(PipelineCache, AHitPushesNoScopeAndMakesNoGpuCall) {
  SCRIPTED_CONTEXT_OR_END(gpu);
  ASSERT_TRUE(gpu.build(ui_request()));
  ASSERT_TRUE(gpu.build(compute_request(compute_wgsl)));
  // Taken after both first builds, so that everything recorded from this index on belongs to the
  // two cache hits.
  const std::size_t calls = gpu.script.calls().size();
  EXPECT_EQ(gpu.count("wgpuDevicePushErrorScope"), 12u);  // two stages of three, twice
  ASSERT_TRUE(gpu.build(ui_request()));
  ASSERT_TRUE(gpu.build(compute_request(compute_wgsl)));
  // Only the reference count of the handed-out pipelines moves.
  const std::vector<vesk_gpu::RecordedCall> after = gpu.script.calls();
  ASSERT_GE(after.size(), calls);
  for (std::size_t i = calls; i < after.size(); ++i) {
    const std::string& entry = after[i].entry;
    // The suffixes match the render and the compute entry points alike. Handing out a handle takes
    // a reference and dropping it releases one, so these calls are expected even on a hit.
    EXPECT_TRUE(entry.ends_with("PipelineAddRef") || entry.ends_with("PipelineRelease")) << entry;
  }
  EXPECT_EQ(gpu.count("wgpuDevicePushErrorScope"), 12u);
}

void expect_invalid_ui(const std::expected<vesk_gpu::RenderPipelineHandle, PipelineError>& built) {
  // Just the start of the message is compared, because the rest is the library's own validation
  // text. A failed ASSERT here leaves this helper, not the calling test.
  const std::string prefix = "pipeline ui invalid: GPUValidationError: ";
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().kind, PipelineError::Kind::invalid);
  EXPECT_EQ(built.error().message.substr(0, prefix.size()), prefix) << built.error().message;
}

TEST(PipelineCache, ABrokenModuleStaysCachedAndACorrectedSourceBuilds) {
  SCRIPTED_CONTEXT_OR_END(gpu);
  expect_invalid_ui(gpu.build(ui_request(broken_wgsl)));
  EXPECT_EQ(gpu.count(create_module), 1u);
  // The first request stops at the module stage, so pipeline creation is not reached.
  EXPECT_EQ(gpu.count(create_render), 0u);

  // The broken module is reused: the request fails at pipeline creation instead.
  expect_invalid_ui(gpu.build(ui_request(broken_wgsl)));
  EXPECT_EQ(gpu.count(create_module), 1u);
  EXPECT_EQ(gpu.count(create_render), 1u);
  EXPECT_EQ(gpu.cache->render_pipeline_count(), 0u);

  // The key is the same as before and only the source differs, yet a second module is created. The
  // source must therefore take part in the module lookup, or the broken module would be found
  // again.
  auto corrected = gpu.build(ui_request());
  ASSERT_TRUE(corrected) << corrected.error().message;
  EXPECT_EQ(gpu.count(create_module), 2u);
  EXPECT_EQ(gpu.cache->render_pipeline_count(), 1u);
}

TEST(PipelineCache, AnExpansionErrorCreatesNothing) {
  SCRIPTED_CONTEXT_OR_END(gpu);
  auto misspelt = gpu.build(ui_request("#import vesk::colr\n"));
  ASSERT_FALSE(misspelt);
  EXPECT_EQ(misspelt.error(), (PipelineError{PipelineError::Kind::invalid,
                                             "shader ui: #import vesk::colr: no shader library module has that name"}));
  auto compute = gpu.build(compute_request("#ifdef A\n"));
  ASSERT_FALSE(compute);
  EXPECT_EQ(compute.error().message,
            "shader counts: line 2: #else/#endif without an open #ifdef, or an #ifdef left open");
  // Expansion comes before any device call, so a bad source reaches neither the library nor the
  // cache.
  EXPECT_EQ(gpu.count(create_module), 0u);
  EXPECT_EQ(gpu.cache->shader_module_count(), 0u);
}

// Scope results as the three pops of the module stage report them: validation, internal,
// out-of-memory.
TEST(PipelineCache, ScopeErrorsAreClassifiedByPriority) {
  using T = c::WGPUErrorType;
  using Kind = PipelineError::Kind;
  struct Case {
    // The fields stand in the order in which the scopes are popped, which is also the order they
    // are queued in.
    T validation, internal, out_of_memory;
    PipelineError expected;
  };
  // Out-of-memory outranks validation, and validation outranks an internal error. The first two
  // rows differ in the last scope alone, and that changes the result from invalid to
  // out_of_memory.
  const Case cases[] = {
      {T::Validation, T::Internal, T::NoError, {Kind::invalid, "pipeline {} invalid: GPUValidationError: scripted"}},
      {T::Validation, T::Internal, T::OutOfMemory, {Kind::out_of_memory, ""}},
      {T::NoError, T::NoError, T::OutOfMemory, {Kind::out_of_memory, ""}},
      {T::NoError, T::Internal, T::NoError, {Kind::unavailable, "pipeline {} unavailable: GPUInternalError: scripted"}},
  };
  SCRIPTED_CONTEXT_OR_END(gpu);
  // Installed after the context has started, so the pops made during setup go to the library
  // unchanged.
  gpu.script.scripted.device_pop_error_scope = &ScriptedPops::pop;
  for (const Case& c : cases) {
    for (const bool compute : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.expected.message << (compute ? " (compute)" : " (render)"));
      {
        std::lock_guard lock(ScriptedPops::mutex);
        // Three entries serve one stage. Each row holds at least one error, so the build stops at
        // the stage that consumed them and none is left over for a later build.
        ScriptedPops::queued = {c.validation, c.internal, c.out_of_memory};
      }
      PipelineError expected = c.expected;
      const std::string label = compute ? "counts" : "ui";
      // Puts the label into the "{}" of the expected text, so one row serves both kinds of
      // pipeline. The out-of-memory rows have an empty message and are left alone.
      if (const auto at = expected.message.find("{}"); at != std::string::npos) expected.message.replace(at, 2, label);
      if (compute) {
        auto built = gpu.build(compute_request(compute_wgsl));
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error(), expected);
      } else {
        auto built = gpu.build(ui_request());
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error(), expected);
      }
    }
  }
  // Failures were not stored: the same requests now build.
  EXPECT_TRUE(gpu.build(ui_request()));
  EXPECT_TRUE(gpu.build(compute_request(compute_wgsl)));
}

TEST(PipelineCache, AValidationErrorInAComputeBuild) {
  SCRIPTED_CONTEXT_OR_END(gpu);
  // The source has no directives and expands without error; the mistake is a fractional value for
  // a u32, which the library's own validation must find.
  auto built = gpu.build(compute_request("@compute @workgroup_size(1)\nfn main() { let x: u32 = 1.5; }\n"));
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().kind, PipelineError::Kind::invalid);
  // rfind with position 0 tests for a prefix, as it can match at the start only.
  EXPECT_EQ(built.error().message.rfind("pipeline counts invalid: GPUValidationError: ", 0), 0u)
      << built.error().message;
}

// The first request's creation waits until a second request for the same key has built and
// inserted its pipeline; both then hold the second one, the first insert.
struct RacingCreation {
  // Guards calls and second_done; both changes are announced through the one condition variable.
  static inline std::mutex mutex;
  static inline std::condition_variable changed;
  static inline int calls = 0;
  static inline bool second_done = false;
  static c::WGPURenderPipeline create(c::WGPUDevice device, const c::WGPURenderPipelineDescriptor* descriptor) {
    // The library call is made before the lock is taken, so one thread's creation does not hold up
    // the other's.
    c::WGPURenderPipeline made = ScriptedTable::active().real().device_create_render_pipeline(device, descriptor);
    std::unique_lock lock(mutex);
    // Only the first creation waits. The wait gives up the mutex, which lets the second creation
    // count itself as call 2 and return at once. The limit of 60 seconds turns a missed signal
    // into a failure instead of a hang.
    if (++calls == 1) {
      changed.notify_all();
      changed.wait_for(lock, std::chrono::seconds(60), [] { return second_done; });
    }
    return made;
  }
};

TEST(PipelineCache, TwoRequestsMissingOnOneKeyBothGetTheFirstInsert) {
  SCRIPTED_CONTEXT_OR_END(gpu);
  // The counters are static and would otherwise keep their values when the test is repeated in one
  // process.
  RacingCreation::calls = 0;
  RacingCreation::second_done = false;
  gpu.script.scripted.device_create_render_pipeline = &RacingCreation::create;
  // The other thread writes first; the test reads it after the join, which orders the two accesses
  // without a lock.
  std::optional<std::expected<vesk_gpu::RenderPipelineHandle, PipelineError>> first, second;
  std::thread first_thread([&] { first = gpu.build(ui_request()); });
  {
    std::unique_lock lock(RacingCreation::mutex);
    // Ensures that the thread has missed in the cache and is inside creation. Started earlier, the
    // request below could itself become call 1 and wait. The predicate also covers a signal sent
    // before this wait began.
    ASSERT_TRUE(RacingCreation::changed.wait_for(lock, std::chrono::seconds(60),
                                                 [] { return RacingCreation::calls == 1; }));
  }
  // The key is not in the cache yet, so this request creates a pipeline of its own and inserts it
  // while the first is held back.
  second = gpu.build(ui_request());
  {
    std::lock_guard lock(RacingCreation::mutex);
    RacingCreation::second_done = true;
  }
  RacingCreation::changed.notify_all();
  first_thread.join();
  ASSERT_TRUE(*first && *second);
  // Two pipelines were created but one is cached. The late request drops the one it made and
  // returns the stored one, so both callers hold the same object.
  EXPECT_EQ(gpu.count(create_render), 2u);
  EXPECT_EQ((*first)->get(), (*second)->get());
  EXPECT_EQ(gpu.cache->render_pipeline_count(), 1u);
}

TEST(PipelineCache, FailuresBecomeRenderErrors) {
  using Kind = PipelineError::Kind;
  // The out-of-memory error carries no message, so the kind alone decides the result; the other
  // two kinds pass their message on into the displayed text.
  EXPECT_EQ(to_render_error({Kind::out_of_memory, ""}), RenderError(GpuFault(OutOfMemory{})));
  EXPECT_EQ(to_string(to_render_error({Kind::invalid, "pipeline ui invalid: x"})),
            "GPU validation failed: pipeline ui invalid: x; correct the render pipeline or resource bindings");
  EXPECT_EQ(to_string(to_render_error({Kind::unavailable, "pipeline ui unavailable: y"})),
            "render unavailable: pipeline ui unavailable: y");
  EXPECT_EQ(label_message_display({"GPUInternalError", "lost"}), "GPUInternalError: lost");
}

}  // namespace
