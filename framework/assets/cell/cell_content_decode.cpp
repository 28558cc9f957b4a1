/*
 * Turns the stored bytes of a cell into a CellContent, reading field after field in file order
 * through one CellReader whose position carries from helper to helper. decode_cell_content drives
 * the top-level sequence and passes the helpers for list elements to vector_of, so nested records
 * are consumed where they lie. The helpers do not check for failure; the reader is asked for an
 * error once, after the last field. Whether indices and sizes make sense is not judged here.
 */
#include "framework/assets/cell/cell_content_decode.h"

#include <array>

namespace vesk_assets::cell {
namespace {

using mesh::MeshGpuData;
using mesh::MeshVertex;

// Ten floats: translation, four rotation components, scale. The reads sit in braced lists because
// those are evaluated left to right; as arguments of an ordinary function call their order would
// be unspecified and components could swap.
vesk_math::Transform3d read_cell_transform(CellReader& r) {
  vesk_math::Transform3d t;
  t.translation = {r.f32(), r.f32(), r.f32()};
  t.rotation = {r.f32(), r.f32(), r.f32(), r.f32()};
  t.scale = {r.f32(), r.f32(), r.f32()};
  return t;
}

MeshVertex read_cell_mesh_vertex(CellReader& r) {
  // Position, normal, uv0, tangent and uv1 lie back to back: one read for the 14 floats.
  std::array<float, 14> f;
  r.f32_run(f);
  MeshVertex v;
  v.position = {f[0], f[1], f[2]};
  v.normal = {f[3], f[4], f[5]};
  v.uv0 = {f[6], f[7]};
  v.tangent = {f[8], f[9], f[10], f[11]};
  v.uv1 = {f[12], f[13]};
  v.tile_marker = {};
  // A two-way tag follows the floats. Only tag 1 has a u16 after it, which is stored beside a 1;
  // otherwise the marker stays empty and no further value is read.
  if (r.variant_index(2) == 1) v.tile_marker = {1, r.u16()};
  return v;
}

MeshGpuData read_cell_mesh(CellReader& r) {
  MeshGpuData mesh;
  if (r.option_present()) mesh.name = r.text();
  mesh.vertices = r.vector_of<MeshVertex>(read_cell_mesh_vertex);
  mesh.indices = r.vector_of<std::uint32_t>([](CellReader& rr) { return rr.u32(); });
  if (r.option_present()) mesh.colors = r.vector_of<std::uint32_t>([](CellReader& rr) { return rr.rgba8(); });
  return mesh;
}

CellInstance read_cell_instance(CellReader& r) {
  CellInstance instance;
  // Tag 0 is one of the cell's own meshes, the other a shared asset. Both carry a single u32,
  // which validate_cell_content later checks against the matching list.
  if (r.variant_index(2) == 0) {
    instance.mesh = LocalMesh{r.u32()};
  } else {
    instance.mesh = SharedMesh{r.u32()};
  }
  if (r.option_present()) instance.material = r.u32();
  instance.transform = read_cell_transform(r);
  instance.mask = r.u32();
  return instance;
}

CellCollider read_cell_collider(CellReader& r) {
  CellCollider collider;
  collider.transform = read_cell_transform(r);
  switch (r.variant_index(3)) {
    case 0: collider.shape = ColliderParams3{r.f32_array<3>()}; break;
    case 1: collider.shape = ColliderParams2{r.f32_array<2>()}; break;
    // Takes tag 2, the triangle mesh. Its indices are stored unchecked here, so they may still
    // point past the vertices.
    default: {
      ColliderTrimesh trimesh;
      trimesh.vertices = r.f32_array_vector<3>();
      trimesh.triangles = r.vector_of<std::array<std::uint32_t, 3>>(
          [](CellReader& rr) { return std::array<std::uint32_t, 3>{rr.u32(), rr.u32(), rr.u32()}; });
      collider.shape = std::move(trimesh);
      break;
    }
  }
  return collider;
}

CellHeightfield read_cell_heightfield(CellReader& r) {
  CellHeightfield field;
  field.columns = r.u32();
  field.rows = r.u32();
  // The list is read independently of columns and rows; validate_cell_content compares its length
  // with their product.
  field.heights = r.f32_vector();
  field.scale = r.f32_array<3>();
  field.transform = read_cell_transform(r);
  return field;
}

NavPolygon read_nav_polygon(CellReader& r) {
  NavPolygon polygon;
  // All six slots of both arrays are stored whatever the polygon's size, and the count comes after
  // them: a triangle still has six vertex entries to read.
  for (auto& index : polygon.vertices) index = r.u16();
  for (auto& neighbour : polygon.neighbours) neighbour = r.u16();
  polygon.vertex_count = r.u8();
  polygon.area = r.u8();
  polygon.flags = r.u16();
  return polygon;
}

NavTile read_nav_tile(CellReader& r) {
  NavTile tile;
  tile.x = r.i32();
  tile.y = r.i32();
  tile.bounds_min = r.f32_array<3>();
  tile.bounds_max = r.f32_array<3>();
  tile.factor = r.f32();
  tile.vertices = r.f32_array_vector<3>();
  tile.polygons = r.vector_of<NavPolygon>(read_nav_polygon);
  tile.detail_meshes = r.vector_of<std::array<std::uint32_t, 4>>(
      [](CellReader& rr) { return std::array<std::uint32_t, 4>{rr.u32(), rr.u32(), rr.u32(), rr.u32()}; });
  tile.detail_vertices = r.f32_array_vector<3>();
  tile.detail_triangles = r.vector_of<std::array<std::uint8_t, 3>>(
      [](CellReader& rr) { return std::array<std::uint8_t, 3>{rr.u8(), rr.u8(), rr.u8()}; });
  return tile;
}

}  // namespace

std::expected<CellContent, CellDecodeError> decode_cell_content(std::span<const std::uint8_t> bytes) {
  CellReader r(bytes);
  CellContent content;
  content.content_format = r.u16();
  content.generator = r.text();
  content.generator_version = r.u32();
  content.layer = r.text();
  content.coord.x = r.i32();
  content.coord.y = r.i32();
  content.coord.z = r.i32();
  content.cell_size = r.f32();
  content.seed_hash = r.u64();
  content.meshes = r.vector_of<MeshGpuData>(read_cell_mesh);
  content.shared_assets = r.vector_of<std::string>([](CellReader& rr) { return rr.text(); });
  content.instances = r.vector_of<CellInstance>(read_cell_instance);
  content.colliders = r.vector_of<CellCollider>(read_cell_collider);
  if (r.option_present()) content.heightfield = read_cell_heightfield(r);
  content.nav_tiles = r.vector_of<NavTile>(read_nav_tile);
  if (r.option_present()) content.label = r.text();
  // This one check covers all the reads above, so until it has passed the fields may hold
  // meaningless values and must not be acted on.
  if (const auto error = r.error()) return std::unexpected(*error);
  return content;
}

}  // namespace vesk_assets::cell
