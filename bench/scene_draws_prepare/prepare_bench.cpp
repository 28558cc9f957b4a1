/*
 * Times scene_draws_prepare on a fixed scene of 10,000 instances, beside a floor that only gathers
 * the draw entries and batches them for each view. Both benchmarks share one scene, built on first
 * use over the null GPU backend, so its construction stays outside the timed loops. When
 * construction fails, the scene keeps the reason as text and leaves its pass null, which each
 * benchmark checks before it touches anything else. The floor reads the pass's own mesh store,
 * keys and materials, so both timings work from the same data.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "framework/gpu_render/frame_renderer/frame_renderer_config.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/scene_draws/batching.h"
#include "framework/gpu_render/scene_draws/draw_entries.h"
#include "framework/gpu_render/scene_draws/scene_draws_prepare.h"
#include "framework/gpu_render/scene_pass/scene_frame_block.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"

namespace {

using namespace vesk_render;

constexpr std::uint32_t kInstances = 10'000;
constexpr std::uint32_t kMeshes = 50;

// The first step that fails ends the chain and its error comes back as text. The same options go
// to the adapter request and to the context, so both see the null backend.
std::expected<std::shared_ptr<GpuContext>, std::string> null_context() {
  auto library = vesk_gpu::Library::open(vesk_gpu::default_library_path());
  if (!library) return std::unexpected(library.error());
  auto instance = vesk_gpu::Instance::create(*library);
  if (!instance) return std::unexpected(instance.error());
  GpuOptions options;
  options.backends = {vesk_gpu::Backend::null};
  auto adapter = gpu_request_adapter(*instance, options);
  if (!adapter) return std::unexpected(to_string(adapter.error()));
  auto context = gpu_context_new(*instance, *adapter, options);
  if (!context) return std::unexpected(to_string(context.error()));
  return *context;
}

// A scene pass with 50 three-vertex meshes, and a list of 10,000 instances spread over a grid in
// front of the camera, every other one on layer bit 2; two camera layers (masks 1 and 2).
struct PrepareScene {
  std::shared_ptr<GpuContext> context;
  std::unique_ptr<ScenePass> pass;
  scene::FrameDrawList list;
  std::string failure;

  // Each early return leaves pass null and failure filled; that pair is how callers learn that the
  // scene is unusable.
  PrepareScene() {
    auto made = null_context();
    if (!made) {
      failure = made.error();
      return;
    }
    context = *made;
    ScenePassBuild build = scene_pass_construct(shared_pipeline_store(*context), context->device, context->queue,
                                                context->limits.device,
                                                SceneShaderConfig{.cascades = 1, .cascade_size = 256, .clustered = true});
    // poll gives an empty optional until the build has finished. The waker is a default one, so
    // this loop asks again at once instead of sleeping until it is woken.
    for (;;) {
      if (auto done = build.poll(vesk::Waker())) {
        if (!*done) {
          failure = to_string(done->error());
          return;
        }
        // The first star opens the optional, the second the expected inside it; the error case has
        // already returned above.
        pass = std::move(**done);
        break;
      }
    }
    mesh::MeshGpuData mesh;
    mesh.vertices = {{.position = {0, 0, 0}, .tile_marker = {}},
                     {.position = {1, 0, 0}, .tile_marker = {}},
                     {.position = {0, 1, 0}, .tile_marker = {}}};
    mesh.indices = {0, 1, 2};
    for (std::uint32_t m = 0; m < kMeshes; ++m) {
      // Store keys run from 100 to 149. Instances name a lease, not a store key, so each mesh also
      // needs its mesh_keys entry to be found.
      pass->meshes->store.insert_static(context->device, 100 + m, mesh);
      pass->mesh_keys[AssetLease{m, 1}] = 100 + m;
    }
    for (std::uint32_t i = 0; i < kInstances; ++i) {
      scene::Instance instance;
      // 7 and 50 share no factor, so the index walks through all 50 meshes before repeating: 0, 7,
      // 14, and at i = 8 it is 56 % 50 = 6. Each mesh gets 200 instances, and neighbours in the
      // list differ in mesh.
      instance.mesh = AssetLease{i * 7 % kMeshes, 1};
      // 100 columns by 100 rows: x runs from -50 to 49 and z from -1 to -100. Instance 250 lands
      // at x = 0, z = -3.
      instance.transform.translation = {static_cast<float>(i % 100) - 50.0f, 0.0f, -static_cast<float>(i / 100) - 1.0f};
      instance.pick_id = i + 1;
      // Even instances carry bit 1 alone, odd ones bits 1 and 2, so all 10,000 share a bit with
      // mask 1 and 5,000 with mask 2.
      instance.layers = i % 2 == 0 ? 1u : 3u;
      list.instances.push_back(instance);
    }
    list.camera.eye = {0, 20, 30};
    camera::CameraLayer first;
    first.camera = list.camera;
    camera::CameraLayer second;
    second.camera = list.camera;
    second.mask = 2;
    second.viewport = camera::LayerViewport{0.5f, 0.0f, 1.0f, 0.5f};
    list.camera_layers = {first, second};
  }

  SceneFrameContext frame() const {
    return {.camera = list.camera, .list = list, .width = 1280, .height = 720};
  }
};

// The static is built on the first call and lives until the program ends, so what one run leaves
// in the pass is still there for the next.
PrepareScene& prepare_scene() {
  static PrepareScene scene;
  return scene;
}

void BM_SceneDrawsPrepare(benchmark::State& state) {
  PrepareScene& scene = prepare_scene();
  if (!scene.pass) {
    state.SkipWithError(scene.failure.c_str());
    return;
  }
  for (auto _ : state) {
    auto done = scene_draws_prepare(*scene.pass, scene.context->device, scene.context->queue, scene.frame());
    if (!done) {
      state.SkipWithError(to_string(done.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(scene.pass->frame_lists.rows.instances.data());
  }
  // Read once after the loop: these are the counts as the last prepare left them, not averaged
  // over the iterations.
  state.counters["draw_entries"] = scene.pass->frame_lists.counters.draw_entries;
  state.counters["draw_calls"] = scene.pass->frame_lists.counters.draw_calls;
}
BENCHMARK(BM_SceneDrawsPrepare)->Unit(benchmark::kMicrosecond);

// The floor: the same list's draw entries and the three views' batching, nothing uploaded.
void BM_GatherAndBatchFloor(benchmark::State& state) {
  PrepareScene& scene = prepare_scene();
  if (!scene.pass) {
    state.SkipWithError(scene.failure.c_str());
    return;
  }
  ScenePass& pass = *scene.pass;
  const SceneFrameContext frame = scene.frame();
  // The camera does not move between iterations, so the view records are built once and their cost
  // is not part of the floor.
  const DrawView main = build_view_cull_record(frame.camera, std::nullopt);
  std::vector<DrawView> layers;
  for (const camera::CameraLayer& layer : scene.list.camera_layers) {
    layers.push_back(build_view_cull_record(layer_camera(layer, frame.width, frame.height), std::nullopt));
  }
  std::vector<PreparedDraw> draws;
  InstanceTable table;
  std::vector<SortPair> sort;
  DrawRowLists rows;
  // Slot 0 is the main view, slots 1 and 2 the camera layers. The size must stay one more than the
  // number of layers in the list.
  std::array<ViewDrawRanges, 3> ranges;
  for (auto _ : state) {
    // Clearing a vector keeps its capacity, so the growth of draws is paid in the first round and
    // not in each one.
    draws.clear();
    table.clear();
    rows.instances.clear();
    rows.previous_models.clear();
    rows.skinned.clear();
    for (ViewDrawRanges& r : ranges) r = {};
    GatherResources resources{pass.material_rows, *pass.materials, pass.textures, pass.morph_shapes};
    const DrawEntrySources sources{pass.mesh_keys, pass.meshes->store, pass.joint_boxes, pass.frame_keep.history, false};
    if (!build_draw_entries(draws, table, scene.list, resources, sources)) {
      state.SkipWithError("gathering failed");
      return;
    }
    // The entries are gathered once and batched three times. The views share sort and rows, while
    // each has its own slot in ranges.
    batch_view_draws(draws, main, 1, sort, rows, ranges[0], nullptr);
    for (std::size_t i = 0; i < layers.size(); ++i) {
      batch_view_draws(draws, layers[i], scene.list.camera_layers[i].mask, sort, rows, ranges[i + 1], nullptr);
    }
    benchmark::DoNotOptimize(rows.instances.data());
  }
}
BENCHMARK(BM_GatherAndBatchFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
