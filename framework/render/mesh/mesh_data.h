#pragma once
// The mesh records of the render model. The interleaved GPU-ready mesh itself is plain data kept
// in the asset library (world cells carry it too); here it goes by the render model's names, and
// the CPU side of the conversion is the glTF import's primitive record as it is.
//
// The conversion reads these fields of the imported primitive:
//
//   field        type                          rule
//   name         optional text                 copied into the result
//   positions    3 x f32 per vertex            its length is the vertex count n
//   normals      optional, 3 x f32             n entries when present
//   tangents     optional, 4 x f32 (w = ±1)    may be shorter than n
//   uv0          optional, 2 x f32             the first UV set; n entries when present
//   uv1          optional, 2 x f32             the second UV set; may be shorter than n
//   colors       optional, 4 x f32             linear red, green, blue, alpha; any length
//   indices      optional u32                  a triangle list
//   topology     Points, Lines or Triangles    only Triangles converts
//
// Its joint and weight sets, material and morph targets are read by the skinned path and the
// scene spawn instead.
#include <string_view>

#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/assets/mesh/mesh_gpu_data.h"

namespace vesk_render::mesh {

using MeshVertex = vesk_assets::mesh::MeshVertex;
using MeshGpuData = vesk_assets::mesh::MeshGpuData;
using TileMarker = vesk_assets::mesh::TileMarker;

using CpuMesh = vesk_assets::gltf::model::GltfPrimitive;
using Topology = vesk_assets::gltf::model::Topology;

// "Points", "Lines" or "Triangles", as conversion messages name the topology.
std::string_view to_string(Topology topology);

}  // namespace vesk_render::mesh
