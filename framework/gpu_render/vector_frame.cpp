/*
 * Flattens a list of path draws and nested clips into shared vertices, indices and gradient ramps,
 * plus records that replay the items in order. The builder walks the items once: each draw or clip
 * appends its mesh and notes its index range, and the number of open clips at that moment becomes
 * the stencil level. record_draw later turns a record into its stencil reference, operation and
 * index range. An error ends the build without a frame, and the storage passed in for reuse goes
 * with it.
 */
#include "framework/gpu_render/vector_frame.h"

#include <algorithm>
#include <fmt/format.h>

#include "framework/math/affine2d.h"
#include "framework/math/colour.h"
#include "framework/vector/rasterize.h"

namespace vesk_render {

namespace {

using vesk_vector::VectorItem;

Backend failure(std::string_view operation, std::string message) { return Backend{operation, std::move(message)}; }

// True for a gradient with no stops too, so an ordinary draw with one is dropped before it is
// tessellated.
bool all_stops_transparent(const vesk_ui::Gradient& gradient) {
  return std::none_of(gradient.stops.begin(), gradient.stops.end(),
                      [](const vesk_ui::GradientStop& s) { return s.color.a > 0.0f; });
}

void bake_ramp(std::vector<std::uint32_t>& ramps, const vesk_ui::Gradient& gradient) {
  const auto stops = vesk_vector::prepare_stops(gradient.stops);
  for (std::uint32_t j = 0; j < kRampWidth; ++j) {
    // Texel 0 samples position 0 and texel 255 position 1, so both ends of the gradient are in the
    // row.
    const auto c = vesk_vector::gradient_color(stops, static_cast<float>(j) / 255.0f);
    ramps.push_back(vesk_math::pack_rgba8(c.r, c.g, c.b, c.a));
  }
}

VectorPaintData gradient_paint_data(const vesk_ui::Gradient& gradient, std::uint32_t row) {
  using Shape = vesk_ui::GradientShape;
  VectorPaintData paint;
  paint.mode[1] = static_cast<std::uint32_t>(gradient.extend);
  // The row travels with every vertex of the draw, which lets draws with different gradients share
  // one ramp table.
  paint.grad2[2] = static_cast<float>(row);
  if (const auto* lin = std::get_if<Shape::Linear>(&gradient.shape.value)) {
    paint.mode[0] = 1;
    paint.grad[0] = lin->start.x, paint.grad[1] = lin->start.y, paint.grad[2] = lin->end.x, paint.grad[3] = lin->end.y;
  } else if (const auto* rad = std::get_if<Shape::Radial>(&gradient.shape.value)) {
    paint.mode[0] = 2;
    paint.grad[0] = rad->start_center.x, paint.grad[1] = rad->start_center.y;
    paint.grad[2] = rad->end_center.x, paint.grad[3] = rad->end_center.y;
    paint.grad2[0] = rad->start_radius, paint.grad2[1] = rad->end_radius;
  } else {
    const auto& conic = std::get<Shape::Conic>(gradient.shape.value);
    paint.mode[0] = 3;
    paint.grad[0] = conic.center.x, paint.grad[1] = conic.center.y, paint.grad[2] = conic.start_angle;
  }
  return paint;
}

// The clips stack keeps the index range of each open clip so that its pop can draw the same mesh
// again. Its size is the current nesting depth.
struct Builder {
  TessellationCache& cache;
  VectorFrame frame;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> clips;

  // Appends the mesh moved by the translation; the index range it occupies.
  std::pair<std::uint32_t, std::uint32_t> append_mesh(const TessMesh& mesh, vesk_math::Vec2 translation,
                                                      const VectorPaintData& paint) {
    // Both sizes are read before anything is appended. With 12 vertices already in the frame, the
    // mesh's index 0 becomes 12.
    const auto base = static_cast<std::uint32_t>(frame.vertices.size());
    const auto first = static_cast<std::uint32_t>(frame.indices.size());
    // Only the translation is applied here; the tessellation was given the full transform and its
    // mesh already carries the rest.
    vesk_math::Affine2d move;
    move.translation = translation;
    append_vector_vertices(frame.vertices, mesh.positions, {}, move, paint);
    append_offset_indices(frame.indices, mesh.indices, base);
    return {first, static_cast<std::uint32_t>(frame.indices.size())};
  }

  std::expected<void, RenderError> push(const vesk_ui::ClipPath& clip) {
    // The depth counts the clips already open, so the first clip has depth 0 and the deepest one
    // allowed has kMaxClipDepth - 1.
    const auto depth = static_cast<std::uint32_t>(clips.size());
    if (depth >= kMaxClipDepth) {
      return std::unexpected(failure(
          "build", fmt::format("vector clips nest {} deep; the stencil holds {}", depth + 1, kMaxClipDepth)));
    }
    const auto mesh = tessellate_cached(cache, clip.path, vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{clip.rule}},
                                        clip.transform);
    // A clip without a mesh keeps an empty range: its stencil level is never reached, so what is
    // drawn inside it stays hidden.
    std::pair<std::uint32_t, std::uint32_t> range{static_cast<std::uint32_t>(frame.indices.size()),
                                                  static_cast<std::uint32_t>(frame.indices.size())};
    if (mesh) range = append_mesh(*mesh, clip.transform.translation, {});
    frame.records.push_back({VectorRecordKind::push_clip, 0, depth, range.first, range.second});
    // An empty range is pushed as well, so each pop still meets its own push.
    clips.push_back(range);
    ++frame.stats.clip_pushes;
    return {};
  }

  std::expected<void, RenderError> pop() {
    if (clips.empty()) {
      return std::unexpected(failure("build", vesk_vector::message(vesk_vector::VectorError{
                                                  vesk_vector::VectorError::UnbalancedPop{}})));
    }
    const auto range = clips.back();
    clips.pop_back();
    // The size is read after the pop, which gives this record the same depth as the matching push.
    frame.records.push_back(
        {VectorRecordKind::pop_clip, 0, static_cast<std::uint32_t>(clips.size()), range.first, range.second});
    return {};
  }

  void draw(const vesk_ui::PathDraw& draw, bool erase) {
    const auto* solid = std::get_if<vesk_ui::PathPaint::Solid>(&draw.paint.value);
    const auto* gradient = std::get_if<vesk_ui::PathPaint::Gradient>(&draw.paint.value);
    // Only ordinary draws are dropped for lack of alpha; an erasing draw goes on whatever its
    // paint. The negated comparison drops a NaN alpha too.
    if (!erase) {
      if (solid && !(solid->value.a > 0.0f)) return;
      if (gradient && all_stops_transparent(gradient->value)) return;
    }
    const auto mesh = tessellate_cached(cache, draw.path, draw.style, draw.transform);
    if (!mesh) return;
    VectorPaintData paint;
    std::optional<vesk_vector::Inverse> to_gradient;
    if (gradient) {
      // The composed transform leads from gradient space to the surface, so its inverse takes a
      // vertex position back to where the gradient is defined.
      to_gradient = vesk_vector::invert(vesk_math::compose_transforms(draw.transform, gradient->value.transform));
      // A singular gradient space paints nothing.
      if (!to_gradient) return;
      // The row number is taken before the bake appends to the table: with two rows present, this
      // gradient gets row 2. The early returns all come before this point, so a draw that paints
      // nothing leaves no unused row.
      paint = gradient_paint_data(gradient->value, static_cast<std::uint32_t>(frame.ramps.size() / kRampWidth));
      bake_ramp(frame.ramps, gradient->value);
    } else {
      const auto& c = solid->value;
      paint.color[0] = std::clamp(c.r, 0.0f, 1.0f), paint.color[1] = std::clamp(c.g, 0.0f, 1.0f);
      paint.color[2] = std::clamp(c.b, 0.0f, 1.0f), paint.color[3] = std::clamp(c.a, 0.0f, 1.0f);
    }
    const auto base = frame.vertices.size();
    const auto range = append_mesh(*mesh, draw.transform.translation, paint);
    if (to_gradient) {
      // append_mesh left the untranslated mesh point in local. It is replaced by the position in
      // gradient space, and since the mapping is affine, interpolating it across a triangle stays
      // correct.
      for (auto v = frame.vertices.begin() + static_cast<std::ptrdiff_t>(base); v != frame.vertices.end(); ++v) {
        const auto q = to_gradient->apply({v->pos[0], v->pos[1]});
        v->local[0] = static_cast<float>(q.x), v->local[1] = static_cast<float>(q.y);
      }
    }
    // The last value is the number of open clips, the level a pixel has when it lies inside all of
    // them.
    frame.records.push_back({VectorRecordKind::draw, static_cast<std::uint8_t>(erase ? 1 : 0), range.first,
                             range.second, static_cast<std::uint32_t>(clips.size())});
    ++frame.stats.draws;
  }
};

}  // namespace

void append_vector_vertices(std::vector<VectorVertex>& out, std::span<const float> points, vesk_math::Vec2 origin,
                            const vesk_math::Affine2d& transform, const VectorPaintData& paint) {
  // Points come as x, y pairs; an odd value at the end is ignored.
  for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
    const vesk_math::Vec2 local{origin.x + points[i], origin.y + points[i + 1]};
    const auto pos = transform.apply(local);
    out.push_back(VectorVertex{{pos.x, pos.y}, {local.x, local.y}, paint});
  }
}

void append_offset_indices(std::vector<std::uint32_t>& out, std::span<const std::uint32_t> indices,
                           std::uint32_t base) {
  for (std::uint32_t i : indices) out.push_back(i + base);
}

// The three numbers of a record change meaning with its kind: a draw stores its range first and
// the depth last, a clip stores the depth first. The second result is 0 for a draw, 1 for an
// erase, 2 for a push and 3 for a pop. A clip at depth 1 is pushed with reference 1 and popped
// with 2, the level of its inside.
VectorRecordDraw record_draw(const VectorDrawRecord& record) {
  switch (record.kind) {
    case VectorRecordKind::draw:
      return {record.c, record.erase ? 1u : 0u, record.a, record.b};
    case VectorRecordKind::push_clip:
      return {record.a, 2, record.b, record.c};
    case VectorRecordKind::pop_clip:
      break;
  }
  return {record.a + 1, 3, record.b, record.c};
}

std::expected<VectorFrame, RenderError> build_vector_frame(std::span<const VectorItem> items,
                                                           TessellationCache& cache, std::uint32_t max_ramp_rows,
                                                           VectorFrame reuse) {
  // Clearing keeps the vectors' capacity, so a caller that hands back an earlier frame saves the
  // allocations.
  reuse.vertices.clear();
  reuse.indices.clear();
  reuse.records.clear();
  reuse.ramps.clear();
  reuse.stats = {};
  Builder builder{cache, std::move(reuse), {}};
  for (const VectorItem& item : items) {
    if (const auto* draw = std::get_if<VectorItem::Draw>(&item.value)) {
      // DestinationOut is the one blend that erases; any other is recorded as an ordinary draw.
      builder.draw(draw->draw, draw->blend == vesk_ui::SceneBlend::DestinationOut);
    } else if (const auto* clip = std::get_if<VectorItem::PushClip>(&item.value)) {
      if (auto pushed = builder.push(clip->value); !pushed) return std::unexpected(pushed.error());
    } else {
      if (auto popped = builder.pop(); !popped) return std::unexpected(popped.error());
    }
  }
  VectorFrame& frame = builder.frame;
  // Counted after the walk, because gradients that were skipped as transparent or singular take no
  // row.
  const auto rows = static_cast<std::uint32_t>(frame.ramps.size() / kRampWidth);
  if (rows > max_ramp_rows) {
    return std::unexpected(failure(
        "prepare", fmt::format("vector scene has {} gradients and the device holds {} ramps; split the scene or "
                               "reuse gradients",
                               rows, max_ramp_rows)));
  }
  frame.stats.ramp_rows = rows;
  frame.stats.triangles = static_cast<std::uint32_t>(frame.indices.size() / 3);
  frame.stats.bytes = frame.vertices.size() * sizeof(VectorVertex) + std::uint64_t{1024} * rows +
                      frame.indices.size() * sizeof(std::uint32_t);
  // The name is a reference into the builder, so without the move the whole frame would be copied.
  return std::move(frame);
}

}  // namespace vesk_render
