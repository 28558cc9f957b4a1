#pragma once
// What a world-cell file holds: the cell's own render meshes, references to assets shared between
// cells, placed instances, colliders, an optional heightfield and navigation tiles. Fields are
// declared in the order the file stores them; the ones marked "carried" are kept as read and
// mean nothing to the loader.
//
// Names: the content record keeps the names the file's producers use (`seed_hash`, the
// heightfield's `columns` and `rows`); the importer's side says `CellExpectation` for what
// producers call the mounted generator, `derive_cell_seed` for their `cell_seed_hash` (the same
// value, arguments in another order), and width and height for columns and rows in its messages.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/assets/cell/cell_coord.h"
#include "framework/assets/mesh/mesh_gpu_data.h"
#include "framework/base/type_identity.h"
#include "framework/math/transform.h"

namespace vesk_assets::cell {

// The mesh an instance draws: an index into the cell's own meshes, or into its shared assets.
struct LocalMesh {
  std::uint32_t index = 0;
  bool operator==(const LocalMesh&) const = default;
};
struct SharedMesh {
  std::uint32_t index = 0;
  bool operator==(const SharedMesh&) const = default;
};
using CellMeshRef = std::variant<LocalMesh, SharedMesh>;

struct CellInstance {
  CellMeshRef mesh;
  std::optional<std::uint32_t> material;  // an index into the shared assets
  vesk_math::Transform3d transform;
  std::uint32_t mask = 0;  // carried
  bool operator==(const CellInstance&) const = default;
};

// A collider's shape. The parameters of the two simple shapes are carried; what they mean is the
// physics' business. This is the cell's own shape record, apart from the glTF model's colliders.
struct ColliderParams3 {
  std::array<float, 3> params{};
  bool operator==(const ColliderParams3&) const = default;
};
struct ColliderParams2 {
  std::array<float, 2> params{};
  bool operator==(const ColliderParams2&) const = default;
};
struct ColliderTrimesh {
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<std::uint32_t, 3>> triangles;  // vertex indices
  bool operator==(const ColliderTrimesh&) const = default;
};
using ColliderShape = std::variant<ColliderParams3, ColliderParams2, ColliderTrimesh>;

struct CellCollider {
  vesk_math::Transform3d transform;
  ColliderShape shape;
  bool operator==(const CellCollider&) const = default;
};

struct CellHeightfield {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::vector<float> heights;  // columns × rows entries
  std::array<float, 3> scale{};  // carried
  vesk_math::Transform3d transform;
  bool operator==(const CellHeightfield&) const = default;
};

struct NavPolygon {
  std::array<std::uint16_t, 6> vertices{};  // indices into the tile's vertices; the first vertex_count are used
  std::array<std::uint16_t, 6> neighbours{};  // carried
  std::uint8_t vertex_count = 0;              // at most 6
  std::uint8_t area = 0;                      // carried
  std::uint16_t flags = 0;                    // carried
  bool operator==(const NavPolygon&) const = default;
};

struct NavTile {
  std::int32_t x = 0;  // carried, with everything but vertices and polygons
  std::int32_t y = 0;
  std::array<float, 3> bounds_min{};
  std::array<float, 3> bounds_max{};
  float factor = 0.0f;
  std::vector<std::array<float, 3>> vertices;
  std::vector<NavPolygon> polygons;
  std::vector<std::array<std::uint32_t, 4>> detail_meshes;
  std::vector<std::array<float, 3>> detail_vertices;
  std::vector<std::array<std::uint8_t, 3>> detail_triangles;
  bool operator==(const NavTile&) const = default;
};

struct CellContent {
  std::uint16_t content_format = 0;  // carried
  std::string generator;
  std::uint32_t generator_version = 0;
  std::string layer;
  CellCoord coord;
  float cell_size = 0.0f;
  std::uint64_t seed_hash = 0;  // derive_cell_seed of the world seed, the layer and the coordinate
  std::vector<mesh::MeshGpuData> meshes;  // the cell's local meshes
  std::vector<std::string> shared_assets;  // asset path texts of meshes and materials
  std::vector<CellInstance> instances;
  std::vector<CellCollider> colliders;
  std::optional<CellHeightfield> heightfield;
  std::vector<NavTile> nav_tiles;
  std::optional<std::string> label;  // carried
  bool operator==(const CellContent&) const = default;
};

}  // namespace vesk_assets::cell

template <>
struct vesk::TypeName<vesk_assets::cell::CellContent> : vesk::NamedAs<"vesk_assets::cell::CellContent"> {};
