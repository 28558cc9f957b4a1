/*
 * Builds the cell from which the placement tests start and which cell_test_writer.h can encode.
 * Its values are picked to show up encoding mistakes: both present and absent options, signed
 * extremes, and numbers that need more than one varint byte. Callers get their own copy to edit.
 */
#pragma once
// One valid cell that uses every record and variant, for tests to break one field at a time.
#include "framework/assets/cell/cell_content.h"
#include "framework/assets/cell/cell_hashes.h"

namespace vesk_assets::cell::test_writer {

inline constexpr std::uint64_t kSampleWorldSeed = 42;

inline CellContent sample_cell() {
  CellContent c;
  c.content_format = 1;
  c.generator = "voxel-terrain";
  c.generator_version = 3;
  c.layer = "terrain";
  c.coord = {3, -1, 0};
  c.cell_size = 32.0f;
  // Derived from the layer and coordinate set above. A test that changes either without this field
  // gets a cell whose seed no longer matches.
  c.seed_hash = derive_cell_seed(kSampleWorldSeed, c.layer, 3, -1, 0);

  mesh::MeshGpuData mesh;
  mesh.name = "ground";
  for (int i = 0; i < 3; ++i) {
    mesh::MeshVertex v;
    v.position = {static_cast<float>(i), 0.5f, -2.0f};
    v.uv0 = {0.25f, 0.75f};
    v.uv1 = {0.125f, 1.0f};
    v.tangent = {0.0f, 0.0f, 1.0f, -1.0f};
    // Only the middle vertex has a marker, so both wire forms occur in one mesh.
    if (i == 1) v.tile_marker = {1, 16};
    mesh.vertices.push_back(v);
  }
  mesh.indices = {0, 1, 2};
  // The second colour has four different bytes, 10 20 40 80 from the low end, so a swapped channel
  // shows.
  mesh.colors = std::vector<std::uint32_t>{0xFF0000FFu, 0x80402010u};
  c.meshes.push_back(mesh);
  c.meshes.push_back(mesh::MeshGpuData{});  // no name, no colours

  c.shared_assets = {"props/rock.mesh", "props/tree.mesh", "materials/bark.material"};

  CellInstance local;
  local.mesh = LocalMesh{1};
  local.transform.translation = {1.0f, 2.0f, 3.0f};
  local.mask = 0xFFFFFFFFu;
  CellInstance shared;
  shared.mesh = SharedMesh{2};
  shared.material = 2;
  shared.transform.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  c.instances = {local, shared};

  c.colliders.push_back({{}, ColliderParams3{{1.0f, 2.0f, 3.0f}}});
  c.colliders.push_back({{}, ColliderParams2{{0.5f, 4.0f}}});
  c.colliders.push_back({{}, ColliderTrimesh{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}, {2, 1, 0}}}});

  CellHeightfield field;
  field.columns = 2;
  field.rows = 2;
  field.heights = {0.0f, 1.0f, 2.0f, 3.0f};
  field.scale = {32.0f, 1.0f, 32.0f};
  c.heightfield = field;

  NavTile tile;
  tile.x = -7;
  // The largest 32-bit value, which zigzag turns into 0xFFFFFFFE, a five-byte varint.
  tile.y = 2147483647;
  tile.bounds_min = {0, 0, 0};
  tile.bounds_max = {32, 8, 32};
  tile.factor = 0.5f;
  tile.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  NavPolygon quad;
  // Four vertices are in use, as vertex_count says; the last two slots are filler.
  quad.vertices = {0, 1, 2, 3, 0, 0};
  quad.neighbours = {65535, 1, 2, 3, 4, 5};
  quad.vertex_count = 4;
  quad.area = 63;
  // Above 255 and so two varint bytes, unlike the single raw byte of area.
  quad.flags = 300;
  tile.polygons = {quad};
  tile.detail_meshes = {{0, 4, 0, 2}};
  tile.detail_vertices = {{0.5f, 0.0f, 0.5f}};
  tile.detail_triangles = {{0, 1, 2}, {0, 2, 3}};
  c.nav_tiles = {tile};

  c.label = "spawn area";
  return c;
}

}  // namespace vesk_assets::cell::test_writer
