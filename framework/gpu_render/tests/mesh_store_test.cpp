/*
 * Checks the path of a mesh from CPU data to the shared GPU arenas: packing vertices, smoothing
 * outline normals, choosing the index width, and tracking each upload by id. Inserting a mesh
 * takes ranges in the vertex, outline normal, colour and index arenas, lookup returns where they
 * lie, and remove gives them back. Placement is checked through the free ranges left behind, and
 * the rebased index values by reading the buffer back from Vulkan.
 */
#include "framework/gpu_render/mesh_store/mesh_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_render::mesh::MeshGpuData;
using vesk_render::mesh::MeshVertex;

// Two signed 16-bit values share one word. The cast back to int16 restores the sign, so 0x8001
// reads as -32767.
std::int16_t low_snorm(std::uint32_t pair) { return static_cast<std::int16_t>(pair & 0xffff); }
std::int16_t high_snorm(std::uint32_t pair) { return static_cast<std::int16_t>(pair >> 16); }

TEST(PresentVertex, PackingTable) {
  struct Case {
    const char* what;
    MeshVertex vertex;
    std::uint32_t normal;
    // Baked normal length scaled to 32767, with the tangent's handedness as its sign. A length of
    // 0.5 gives 16383.5, rounded to 16384.
    std::int16_t frame_x;
    std::array<std::uint16_t, 2> uv1;
  };
  const std::uint32_t up = oct_encode(0, 1, 0);
  // A zero or non-finite normal falls back to straight up at full length. The length 2e-6 would
  // round to 0, which has no sign to carry the handedness, so it is held at 1.
  const std::vector<Case> cases = {
      {"zero-length normal", {.normal = {0, 0, 0}, .tile_marker = {}}, up, 32767, {0, 0}},
      {"normal of length 0.5", {.normal = {0, 0.5f, 0}, .tile_marker = {}}, up, 16384, {0, 0}},
      {"non-finite normal", {.normal = {NAN, 1, 0}, .tile_marker = {}}, up, 32767, {0, 0}},
      {"long normal, baked length capped", {.normal = {0, 3, 0}, .tile_marker = {}}, up, 32767, {0, 0}},
      {"left-handed tangent", {.tangent = {1, 0, 0, -1}, .tile_marker = {}}, up, -32767, {0, 0}},
      {"tiny baked length keeps 1", {.normal = {0, 2e-6f, 0}, .tile_marker = {}}, up, 1, {0, 0}},
      {"UV1 clamped", {.uv1 = {1.2f, -0.1f}, .tile_marker = {}}, up, 32767, {65535, 0}},
  };
  for (const Case& c : cases) {
    const PackedVertex packed = pack_static_vertex(c.vertex);
    EXPECT_EQ(packed.normal, c.normal) << c.what;
    EXPECT_EQ(packed.frame[0], c.frame_x) << c.what;
    EXPECT_EQ(packed.frame[1], 0) << c.what;
    EXPECT_EQ(packed.uv1, c.uv1) << c.what;
  }
  MeshVertex tiled{.uv0 = {0.5f, 1.0f}, .tile_marker = {}};
  tiled.tile_marker = {1, 40000};
  const PackedVertex packed = pack_static_vertex(tiled);
  // 40000 does not fit in an int16; the expected value is the largest one that does.
  EXPECT_EQ(packed.frame[1], 32767);
  // Two half floats, U in the low half: 0.5 is 0x3800 and 1.0 is 0x3C00.
  EXPECT_EQ(packed.uv0, 0x3C003800u);
}

TEST(PresentVertex, OctahedralEncoding) {
  // The lower hemisphere folds outward: each axis becomes (1 - 0) times a sign, and the sign of
  // zero has to count as +1 or the result would collapse to 0.
  const std::uint32_t folded = oct_encode(0, 0, -1);
  EXPECT_EQ(low_snorm(folded), 32767);
  EXPECT_EQ(high_snorm(folded), 32767);
  EXPECT_EQ(oct_encode(0, 0, 0), oct_encode(0, 1, 0));
  EXPECT_EQ(oct_encode(0, 1, 0), 0x7fff0000u);
  // Folding y with the already folded x would give (1 - 2/3) x -1, or about -10922, instead.
  const std::uint32_t negative = oct_encode(-1, -1, -1);
  EXPECT_EQ(low_snorm(negative), -21845);  // (1 - 1/3) x -1, from the values before the fold
  EXPECT_EQ(high_snorm(negative), -21845);
  const PackedSkinnedVertex skinned = pack_skinned_vertex({.tangent = {0, 0, 1, -1}, .tile_marker = {}}, {1, 2, 3, 4}, {1, 0, 0, 0});
  EXPECT_EQ(skinned.frame[0], -32767);
  EXPECT_EQ(skinned.joints[3], 4);
}

TEST(MeshArenaUpload, OutlineNormalsSmoothSharedPositionsUnlessTheyCancel) {
  MeshGpuData mesh;
  // Vertices 0 and 1 share a position but their normals sum to zero, so each keeps its own.
  // Vertices 2 and 3 sum to (2, 2, 0), which normalizes to (h, h, 0). The last vertex has a zero
  // normal and must stay zero, not turn into NaN.
  mesh.vertices = {{.position = {0, 0, 0}, .normal = {1, 0, 0}, .tile_marker = {}},
                   {.position = {0, 0, 0}, .normal = {-1, 0, 0}, .tile_marker = {}},
                   {.position = {1, 0, 0}, .normal = {0, 2, 0}, .tile_marker = {}},
                   {.position = {1, 0, 0}, .normal = {2, 0, 0}, .tile_marker = {}},
                   {.position = {-0.0f, 0, 0}, .normal = {0, 0, 0}, .tile_marker = {}}};
  const float h = std::sqrt(0.5f);
  // Four floats per vertex, the fourth being 0.
  const std::vector<float> want = {1, 0, 0, 0, -1, 0, 0, 0, h, h, 0, 0, h, h, 0, 0, 0, 0, 0, 0};
  const std::vector<float> got = outline_normals(mesh);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << i;
}

TEST(MeshArenaUpload, ColoursAreKeptOnlyWithOnePerVertexAndNoTiles) {
  MeshGpuData mesh;
  mesh.vertices.resize(12);
  mesh.colors = std::vector<std::uint32_t>(10, 0xffffffffu);
  EXPECT_FALSE(usable_vertex_colors(mesh));
  mesh.colors->resize(12);
  EXPECT_TRUE(usable_vertex_colors(mesh));
  // A single tiled vertex is enough to refuse the colours of the whole mesh.
  mesh.vertices[5].tile_marker = {1, 4};
  EXPECT_FALSE(usable_vertex_colors(mesh));
}

MeshGpuData mesh_of(std::size_t vertices, std::vector<std::uint32_t> indices = {}) {
  MeshGpuData mesh;
  mesh.vertices.resize(vertices);
  mesh.indices = std::move(indices);
  return mesh;
}

// keep_local leaves indices relative to their own mesh; without it they are offset by the base
// vertex when uploaded. The capacities are small, so larger test meshes also make the arenas grow.
MeshStore small_store(const vesk_gpu::Device& device, bool keep_local) {
  auto store = MeshStore::create(device, keep_local, {.static_vertices = 64, .skinned_vertices = 8,
                                                      .indices_u16 = 64, .indices_u32 = 64});
  EXPECT_TRUE(store) << store.error();
  return std::move(*store);
}

TEST(MeshArenaUpload, IndexWidthAndPadding) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  MeshStore store = small_store(gpu.device, true);
  // An empty mesh still occupies one element in each vertex arena and two u16 indices, although
  // lookup reports a default location for it.
  store.insert_static(gpu.device, 1, mesh_of(0));
  EXPECT_EQ(store.lookup(1, false), (MeshLocation{}));
  EXPECT_EQ(store.static_group().vertices.free_ranges().front().first, 1u);
  EXPECT_EQ(store.static_group().outline_normals.free_ranges().front().first, 1u);
  EXPECT_EQ(store.static_group().colors.free_ranges().front().first, 1u);
  EXPECT_EQ(store.indices_u16().free_ranges().front().first, 2u);

  store.insert_static(gpu.device, 2, mesh_of(3, {0, 1, 2}));
  const MeshLocation three = *store.lookup(2, false);
  EXPECT_EQ(three.index_count, 3u);
  EXPECT_EQ(three.first_index, 2u);
  // Padding to an even count keeps the u16 upload a multiple of 4 bytes; index_count still reports
  // 3.
  EXPECT_EQ(store.indices_u16().free_ranges().front().first, 6u);  // 4 entries, the last 0

  struct WidthCase {
    std::size_t vertices;
    bool index_u32;
  };
  // The highest index is 65534 in the first case and 65535, the largest u16 value, in the second,
  // which already moves to u32.
  for (const WidthCase& c : {WidthCase{65535, false}, WidthCase{65536, true}}) {
    store.insert_static(gpu.device, 3, mesh_of(c.vertices));
    const MeshLocation location = *store.lookup(3, false);
    EXPECT_EQ(location.index_u32, c.index_u32) << c.vertices;
    // Without indices of its own, a mesh gets one index per vertex.
    EXPECT_EQ(location.index_count, c.vertices);
    EXPECT_FALSE(location.indices_rebased);
  }
}

TEST(MeshArenaUpload, RebasedIndicesAreOffsetByTheBaseVertex) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  MeshStore store = small_store(gpu.device, false);
  store.insert_static(gpu.device, 1, mesh_of(65000, {0, 1, 2}));
  EXPECT_FALSE(store.lookup(1, false)->index_u32);
  // Its own indices would fit in u16, but 65000 + 999 = 65999 does not, so the width has to be
  // chosen after adding the base vertex.
  store.insert_static(gpu.device, 2, mesh_of(1000, {0, 999, 5}));
  const MeshLocation location = *store.lookup(2, false);
  EXPECT_EQ(location.base_vertex, 65000u);
  EXPECT_TRUE(location.index_u32);
  EXPECT_TRUE(location.indices_rebased);
  const MeshArena& u32 = store.indices_u32();
  // The read starts at the beginning of the buffer, so it must reach past first_index; the copy
  // below skips that prefix.
  auto pending = gpu_readback_buffer(gpu, u32.buffer(), u32.capacity() * 4, (location.first_index + 3) * 4);
  ASSERT_TRUE(pending);
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  ASSERT_TRUE(bytes);
  std::array<std::uint32_t, 3> indices{};
  std::memcpy(indices.data(), bytes->data() + location.first_index * 4, 12);
  EXPECT_EQ(indices, (std::array<std::uint32_t, 3>{65000, 65999, 65005}));
}

TEST(MeshStore, ReinsertingFreesTheFirstUploadAndRemovalForgetsTheId) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  MeshStore store = small_store(gpu.device, true);
  MeshGpuData coloured = mesh_of(4, {0, 1, 2, 2, 3, 0});
  coloured.vertices[1].position = {2, -1, 3};
  coloured.vertices[2].position = {-1, 4, 0};
  coloured.colors = std::vector<std::uint32_t>(4, 0xff0000ffu);
  store.insert_static(gpu.device, 7, coloured);
  const auto vertex_ranges = store.static_group().vertices.free_ranges();
  const auto index_ranges = store.indices_u16().free_ranges();
  // The old ranges must be free before the new ones are taken. Otherwise the second upload would
  // land behind the first and leave a hole at the front.
  store.insert_static(gpu.device, 7, coloured);
  EXPECT_EQ(store.static_group().vertices.free_ranges(), vertex_ranges);
  EXPECT_EQ(store.static_group().colors.free_ranges(), vertex_ranges);
  EXPECT_EQ(store.indices_u16().free_ranges(), index_ranges);
  ASSERT_NE(store.static_entry(7), nullptr);
  // Minimum x, y, z followed by maximum x, y, z over all four vertices, two of which stay at the
  // origin.
  EXPECT_EQ(store.static_entry(7)->bounds, (std::array<float, 6>{-1, -1, 0, 2, 4, 3}));
  EXPECT_TRUE(store.has_vertex_colors(7));

  store.remove(7);
  EXPECT_EQ(store.lookup(7, false), std::nullopt);
  EXPECT_FALSE(store.has_vertex_colors(7));
  // One full range shows that the released pieces merged again.
  EXPECT_EQ(store.static_group().vertices.free_ranges(), (std::vector<FreeRange>{{0, 64}}));
  EXPECT_EQ(store.indices_u16().free_ranges(), (std::vector<FreeRange>{{0, 64}}));
  store.remove(7);  // unknown ids change nothing
  EXPECT_EQ(store.lookup(7, true), std::nullopt);
}

TEST(MeshStore, DeadKeysAreThoseWithoutOwners) {
  auto owner = std::make_shared<int>(1);
  // The third handle's shared_ptr is a temporary that dies with this statement, so its weak_ptr
  // has expired by the time the keys are collected. The first stays alive through owner.
  std::vector<std::pair<IdPair, std::weak_ptr<int>>> handles = {
      {{1, 1}, owner}, {{2, 1}, std::weak_ptr<int>()}, {{3, 2}, std::make_shared<int>(2)}};
  EXPECT_EQ(collect_dead_keys(handles), (std::vector<IdPair>{{2, 1}, {3, 2}}));
}

TEST(MeshArenaDeathTest, AZeroStrideStops) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  // A zero stride ends the process instead of returning an error, so the call runs in a death test
  // and its output must mention the stride.
  EXPECT_DEATH((void)create_mesh_arena(gpu.device, "no-stride", vesk_gpu::c::buffer_usage::Vertex, 0, 4),
               "stride");
}

}  // namespace
