#pragma once
// The imported primitive as one interleaved, validated GPU mesh: counts checked, tangents
// generated, then supplied tangents and the second UV set laid over the leading vertices, and the
// colours packed as sRGB RGBA8.
#include <expected>

#include "framework/render/error.h"
#include "framework/render/mesh/mesh_data.h"

namespace vesk_render::mesh {

// The first failed check is a Backend error: operation "mesh_gpu_from_cpu_mesh" for a topology
// other than triangles, "mesh_gpu_from_parts" for the counts and indices after it. Nothing is
// returned in part.
std::expected<MeshGpuData, RenderError> mesh_gpu_from_cpu_mesh(const CpuMesh& mesh);

}  // namespace vesk_render::mesh
