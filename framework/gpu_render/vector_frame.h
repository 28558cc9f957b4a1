#pragma once
// One frame of the vector layer on the CPU: the vector items turned into one shared vertex array,
// one index array, the draw records the paint pass replays and one 256-texel ramp per gradient.
// Everything that can fail happens here, before anything is uploaded, so a failed frame leaves
// the layer's GPU data as it was.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/gpu_render/vector_tessellation_cache.h"
#include "framework/render/error.h"

namespace vesk_render {

// What a vertex carries besides its positions, passed to the shader flat: the paint kind and
// its geometry, so consecutive paths need no bind group change.
struct VectorPaintData {
  float color[4] = {};  // straight RGBA, 0..1
  float grad[4] = {};
  float grad2[4] = {};  // z = ramp row
  std::uint32_t mode[2] = {};  // paint kind (0 solid, 1 linear, 2 two-point conical, 3 sweep), extend mode
};

struct VectorVertex {
  float pos[2] = {};    // device pixels
  float local[2] = {};  // gradient space
  VectorPaintData paint;
};
static_assert(sizeof(VectorVertex) == 72);

// For each point p: local = origin + p, pos = the transform's linear part times local plus its
// translation, the paint data unchanged.
void append_vector_vertices(std::vector<VectorVertex>& out, std::span<const float> points, vesk_math::Vec2 origin,
                            const vesk_math::Affine2d& transform, const VectorPaintData& paint);
void append_offset_indices(std::vector<std::uint32_t>& out, std::span<const std::uint32_t> indices,
                           std::uint32_t base);

enum class VectorRecordKind : std::uint8_t { draw = 0, push_clip = 1, pop_clip = 2 };

// draw: a = first index, b = end index, c = clip depth; push: a = depth before the push, b, c =
// the clip mesh's index range; pop: a = depth after the pop, b, c = the popped clip's range.
struct VectorDrawRecord {
  VectorRecordKind kind = VectorRecordKind::draw;
  std::uint8_t erase = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  bool operator==(const VectorDrawRecord&) const = default;
};

struct VectorPrepareStats {
  std::uint64_t bytes = 0;  // vertex bytes + 1,024 × ramp rows + index bytes
  std::uint32_t draws = 0;
  std::uint32_t clip_pushes = 0;
  std::uint32_t triangles = 0;
  std::uint32_t ramp_rows = 0;
  bool operator==(const VectorPrepareStats&) const = default;
};

struct VectorFrame {
  std::vector<VectorVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<VectorDrawRecord> records;
  std::vector<std::uint32_t> ramps;  // 256 packed RGBA8 words per row, red in the low byte
  VectorPrepareStats stats;
};

inline constexpr std::uint32_t kRampWidth = 256;
// The stencil is 8 bits: 255 nested clips fit.
inline constexpr std::uint32_t kMaxClipDepth = 255;

// The stencil reference and the path pipeline variant (0 paint, 1 erase, 2 clip push, 3 clip pop)
// a record is drawn with, and its index range.
struct VectorRecordDraw {
  std::uint32_t reference = 0;
  std::uint32_t variant = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};
VectorRecordDraw record_draw(const VectorDrawRecord& record);

// `max_ramp_rows` is the device's largest 2D texture dimension. Fails with a Backend error
// ("build" for unbalanced clips, "prepare" for too many gradients). `reuse` lends its arrays'
// capacity (its contents are dropped): a frame of icons is megabytes of vertices, and fresh
// memory every frame costs more than filling it.
std::expected<VectorFrame, RenderError> build_vector_frame(std::span<const vesk_vector::VectorItem> items,
                                                           TessellationCache& cache, std::uint32_t max_ramp_rows,
                                                           VectorFrame reuse = {});

}  // namespace vesk_render
