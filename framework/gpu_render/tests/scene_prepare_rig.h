#pragma once
// A scene pass built on a scripted Null device, for the tests of the draw preparation: the
// fixture sees every queue write (QueueWrites, unless a test installs its own capture), builds
// the pass with a 256-byte uniform offset alignment (so frame blocks land where a real device
// would put them) and runs one frame's preparation.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>

#include "framework/gpu_render/scene_draws/scene_draws_prepare.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/tests/queue_write_capture.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/render/mesh/mesh_data.h"

namespace vesk_render_testing {

// Shadows from one cascade and one local light, PCSS and clustered lights: every lighting step of
// the preparation has its objects.
inline vesk_render::SceneShaderConfig shadowed_clustered_config(std::uint32_t local_atlas_size) {
  return vesk_render::SceneShaderConfig{.cascades = 1,
                                        .cascade_size = 256,
                                        .local_shadows = 1,
                                        .local_atlas_size = local_atlas_size,
                                        .pcss = true,
                                        .clustered = true};
}

class ScenePrepareRig : public ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override {
    QueueWrites::clear();
    scripted.queue_write_buffer = &QueueWrites::write;
  }

  // The pass, or null (and a failed expectation) where it could not be built.
  std::unique_ptr<vesk_render::ScenePass> make_pass(const vesk_render::SceneShaderConfig& config) const {
    vesk_gpu::Limits limits = context->limits.device;
    limits.min_uniform_buffer_offset_alignment = 256;
    vesk_render::ScenePassBuild build = vesk_render::scene_pass_construct(
        vesk_render::shared_pipeline_store(*context), context->device, context->queue, limits, config);
    for (;;) {
      if (auto done = build.poll(vesk::Waker())) {
        EXPECT_TRUE(*done) << vesk_render::to_string(done->error());
        return *done ? std::move(**done) : nullptr;
      }
    }
  }

  std::expected<void, vesk_render::RenderError> prepare(vesk_render::ScenePass& pass,
                                                        const vesk_render::scene::FrameDrawList& list,
                                                        std::uint32_t width = 320, std::uint32_t height = 180,
                                                        bool capture = false) const {
    const vesk_render::SceneFrameContext frame{
        .camera = list.camera, .list = list, .width = width, .height = height, .capture = capture};
    return vesk_render::scene_draws_prepare(pass, context->device, context->queue, frame);
  }

  // Static mesh `id`, one triangle of `corners`, in the pass's store.
  static void insert_triangle(vesk_render::ScenePass& pass, const vesk_gpu::Device& device, std::uint32_t id,
                              const std::array<std::array<float, 3>, 3>& corners) {
    vesk_render::mesh::MeshGpuData mesh;
    for (const std::array<float, 3>& corner : corners) mesh.vertices.push_back({.position = corner, .tile_marker = {}});
    mesh.indices = {0, 1, 2};
    pass.meshes->store.insert_static(device, id, mesh);
  }
};

}  // namespace vesk_render_testing
