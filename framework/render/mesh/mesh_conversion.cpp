/*
 * Checks an imported triangle primitive, then fills interleaved vertices from it, in two phases
 * that do not mix. The checks return at the first failure, and the fill relies on what they
 * proved, so it indexes the full-length streams unguarded. Within the fill the order counts:
 * defaults and full-length streams first, then the indices, then generate_tangents, which reads
 * positions, normals, first UVs and indices, and after it the supplied tangents that must win over
 * the generated ones.
 */
#include "framework/render/mesh/mesh_conversion.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "framework/render/mesh/tangents.h"
#include "framework/render/mesh/vertex_colour.h"

namespace vesk_render::mesh {
namespace {

constexpr std::string_view kConvertOperation = "mesh_gpu_from_cpu_mesh";
constexpr std::string_view kPartsOperation = "mesh_gpu_from_parts";

std::unexpected<RenderError> conversion_failure(std::string_view operation, std::string message) {
  return std::unexpected(RenderError{Backend{operation, std::move(message)}});
}

}  // namespace

std::string_view to_string(Topology topology) {
  switch (topology) {
    case Topology::Points:
      return "Points";
    case Topology::Lines:
      return "Lines";
    case Topology::Triangles:
      return "Triangles";
  }
  // Reached only by a value that matches none of the cases; without it control would run off the
  // end of a function that must return a value.
  return "Triangles";
}

std::expected<MeshGpuData, RenderError> mesh_gpu_from_cpu_mesh(const CpuMesh& cpu) {
  if (cpu.topology != Topology::Triangles) {
    return conversion_failure(kConvertOperation,
                              fmt::format("{} primitives have no triangle layout", to_string(cpu.topology)));
  }
  const std::size_t n = cpu.positions.size();
  if (n == 0) return conversion_failure(kPartsOperation, "mesh has no positions");
  if (cpu.normals && cpu.normals->size() != n) {
    return conversion_failure(kPartsOperation,
                              fmt::format("normal count {} != position count {}", cpu.normals->size(), n));
  }
  if (cpu.uv0 && cpu.uv0->size() != n) {
    return conversion_failure(kPartsOperation, fmt::format("uv count {} != position count {}", cpu.uv0->size(), n));
  }
  // Building the vertices cannot fail, so the index checks run before it: a refused mesh then
  // costs no vertex list, and the first failure is still the one the order of checks names.
  if (!cpu.indices) {
    if (n % 3 != 0) {
      return conversion_failure(kPartsOperation, fmt::format("non-indexed vertex count {} not divisible by 3", n));
    }
  } else {
    const std::vector<std::uint32_t>& indices = *cpu.indices;
    if (indices.size() % 3 != 0) {
      return conversion_failure(kPartsOperation,
                                fmt::format("index count {} not divisible by 3", indices.size()));
    }
    // The first offender in list order is the one reported: {0, 1, 5, 7, 0, 1} over 3 vertices
    // names 5, not 7.
    const auto offender = std::ranges::find_if(indices, [n](std::uint32_t index) { return index >= n; });
    if (offender != indices.end()) {
      return conversion_failure(kPartsOperation,
                                fmt::format("index {} out of range for {} vertices", *offender, n));
    }
  }

  MeshGpuData gpu;
  gpu.name = cpu.name;
  gpu.vertices.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    MeshVertex& vertex = gpu.vertices[i];
    vertex.position = cpu.positions[i];
    vertex.normal = cpu.normals ? (*cpu.normals)[i] : std::array<float, 3>{0.0f, 1.0f, 0.0f};
    vertex.uv0 = cpu.uv0 ? (*cpu.uv0)[i] : std::array<float, 2>{0.0f, 0.0f};
    // A placeholder that does not reach the result: either generate_tangents rewrites it or a full
    // supplied list covers it.
    vertex.tangent = {1.0f, 0.0f, 0.0f, 1.0f};
    // Starting from the first UV set gives the vertices past the end of a short second set a
    // usable value.
    vertex.uv1 = vertex.uv0;
  }
  // Has to come before generate_tangents, which takes an empty index list to mean consecutive
  // vertex triples.
  if (cpu.indices) gpu.indices = *cpu.indices;

  // Generated first so that supplied tangents shorter than the vertex list lay over the leading
  // ones; a full supplied list leaves nothing to generate.
  if (!cpu.tangents || cpu.tangents->size() < n) generate_tangents(gpu.vertices, gpu.indices);
  if (cpu.tangents) {
    // The smaller count drops surplus entries, so a list longer than the vertices cannot write
    // past them.
    const std::size_t count = std::min(cpu.tangents->size(), n);
    for (std::size_t i = 0; i < count; ++i) gpu.vertices[i].tangent = (*cpu.tangents)[i];
  }
  if (cpu.uv1) {
    const std::size_t count = std::min(cpu.uv1->size(), n);
    for (std::size_t i = 0; i < count; ++i) gpu.vertices[i].uv1 = (*cpu.uv1)[i];
  }
  // Sized by its own list, not by n. A present but empty list gives a present, empty result,
  // distinct from no colours.
  if (cpu.colors) {
    std::vector<std::uint32_t> packed;
    packed.reserve(cpu.colors->size());
    for (const auto& colour : *cpu.colors) packed.push_back(pack_vertex_colour(colour));
    gpu.colors = std::move(packed);
  }
  return gpu;
}

}  // namespace vesk_render::mesh
