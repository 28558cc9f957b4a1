// A skinned mesh of the frame's upsert list into the mesh store, on lavapipe: packing stops at
// the shortest of vertices, joints and weights, and only influencing joints grow a box.
#include "framework/gpu_render/frame_renderer/frame_skinned_upload.h"

#include <gtest/gtest.h>

#include "framework/gpu_render/tests/render_gpu.h"

namespace frame_skinned_upload_test {

using namespace vesk_render;

skinned_mesh::SkinnedMeshGpuData four_vertices(std::size_t sets) {
  skinned_mesh::SkinnedMeshGpuData mesh;
  for (int i = 0; i < 4; ++i) {
    mesh::MeshVertex vertex;
    vertex.position = {float(i), 2.0f * float(i), 0.0f};
    mesh.mesh.vertices.push_back(vertex);
  }
  mesh.mesh.indices = {0, 1, 2, 0, 2, 3};
  for (std::size_t i = 0; i < sets; ++i) {
    mesh.joints.push_back({2, 5, 0, 0});
    mesh.weights.push_back({1, 0, 0, 0});
  }
  return mesh;
}

TEST(FrameSkinnedUpload, PacksTheShortestListAndGrowsOnlyInfluencingJoints) {
  EXPECT_EQ(pack_skinned_vertices(four_vertices(3)).size(), 3u) << "3 joint sets, 3 weight sets, 4 vertices";

  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  auto store = MeshStore::create(gpu.device, false);
  ASSERT_TRUE(store) << store.error();
  JointBoxMap boxes;
  // Validation refuses the short lists and leaves the store as it was.
  EXPECT_FALSE(upload_frame_skinned_mesh(*store, boxes, gpu.device, 7, four_vertices(3)));
  EXPECT_FALSE(store->skinned_meshes().contains(7));

  auto uploaded = upload_frame_skinned_mesh(*store, boxes, gpu.device, 7, four_vertices(4));
  ASSERT_TRUE(uploaded) << to_string(uploaded.error());
  ASSERT_EQ(uploaded->boxes.size(), 1u) << "weights (1, 0, 0, 0) grow only the first joint's box";
  EXPECT_EQ(uploaded->boxes[0].joint, 2u);
  EXPECT_EQ(uploaded->joint_count, 3u);
  ASSERT_TRUE(store->lookup(7, true));
  EXPECT_EQ(store->lookup(7, true)->vertex_count, 4u);
  EXPECT_EQ(boxes.at(7), uploaded->boxes);
  EXPECT_FALSE(store->has_vertex_colors(7));

  // Uploaded again under the index, the mesh replaces its old entry.
  auto coloured = four_vertices(4);
  coloured.mesh.colors = std::vector<std::uint32_t>(4, 0xffffffffu);
  ASSERT_TRUE(upload_frame_skinned_mesh(*store, boxes, gpu.device, 7, coloured));
  EXPECT_TRUE(store->has_vertex_colors(7));
}

}  // namespace frame_skinned_upload_test
