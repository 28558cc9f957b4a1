/*
 * Builds the flat list of prepared draws that batching consumes, from the frame's draw list, the
 * mesh store and last frame's history. Both loops of `build_draw_entries` resolve the mesh, obtain
 * object-space bounds and call `entry_of`, which gathers the row and fills the shared fields; the
 * skinned loop first computes a pose, since its bounds come from it. The history must still be
 * last frame's while this runs, so `record_frame_history` may replace it only afterwards.
 */
#include "framework/gpu_render/scene_draws/draw_entries.h"

#include <cmath>
#include <optional>
#include <span>

#include "framework/math/transform.h"

namespace vesk_render {

namespace draw_entries_detail {

// A draw without an id, or one the history does not hold, gets its current matrix back and so
// shows no object motion.
vesk_math::Mat4 previous_model_of(const FrameHistory& history, std::uint32_t id, const vesk_math::Mat4& current) {
  if (id == 0) return current;
  const auto found = history.instances.find(id);
  return found != history.instances.end() ? found->second : current;
}

// What an instance and a skinned draw share: gathering, the sphere, the class and the history.
std::expected<PreparedDraw, RenderError> entry_of(InstanceTable& table, const scene::FrameDrawList& list,
                                                  const scene::Instance& instance, std::uint32_t mesh_id,
                                                  const std::array<float, 6>& bounds, GatherResources& resources,
                                                  const DrawEntrySources& sources) {
  auto gathered = gather_instance(table, list.morph_weights, instance, mesh_id, resources, sources.history.morph_weights);
  if (!gathered) return std::unexpected(gathered.error());
  PreparedDraw draw;
  const vesk_math::Mat4 model = vesk_math::transform3d_to_mat4(instance.transform);
  const DrawSphere sphere = bounds_sphere(bounds, model);
  draw.row.instance = gathered->row;
  draw.mesh = mesh_id;
  // Word 0 is the material row that `gather_instance` stored in the entry; it is read back through
  // the row's table index to serve the opaque sort key.
  draw.material_row = table.entries[gathered->row.table_row].words[0];
  draw.features = gathered->features;
  draw.centre = sphere.centre;
  draw.radius = sphere.radius;
  draw.layers = instance.layers;
  draw.kind = render_class(gathered->features, instance.tint.a);
  draw.variant = sources.meshes.has_vertex_colors(mesh_id) ? 1 : 0;
  draw.previous_model = previous_model_of(sources.history, instance.pick_id, model);
  return draw;
}

}  // namespace draw_entries_detail

// For bounds from -1 to 1 on each axis the half diagonal is about 1.732; columns of lengths 1, 3
// and 2 give scale 3 and a radius of about 5.196.
DrawSphere bounds_sphere(const std::array<float, 6>& bounds, const vesk_math::Mat4& model) {
  const vesk_math::Vec3 lo{bounds[0], bounds[1], bounds[2]};
  const vesk_math::Vec3 hi{bounds[3], bounds[4], bounds[5]};
  const vesk_math::Vec3 c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
  const vesk_math::Vec3 d = hi - lo;
  float scale = 0.0f;
  for (std::size_t column = 0; column < 3; ++column) {
    const float length = std::sqrt(model.at(column, 0) * model.at(column, 0) + model.at(column, 1) * model.at(column, 1) +
                                   model.at(column, 2) * model.at(column, 2));
    // If all three lengths are NaN the scale stays 0, and finite bounds then give a radius of 0.
    if (!std::isnan(length)) scale = std::fmax(scale, length);
  }
  DrawSphere sphere;
  sphere.radius = 0.5f * std::sqrt(vesk_math::dot(d, d)) * scale;
  // `at` takes the column first, so column 3 is the translation added to the transformed centre.
  sphere.centre = {model.at(0, 0) * c.x + model.at(1, 0) * c.y + model.at(2, 0) * c.z + model.at(3, 0),
                   model.at(0, 1) * c.x + model.at(1, 1) * c.y + model.at(2, 1) * c.z + model.at(3, 1),
                   model.at(0, 2) * c.x + model.at(1, 2) * c.y + model.at(2, 2) * c.z + model.at(3, 2)};
  return sphere;
}

std::expected<void, RenderError> build_draw_entries(std::vector<PreparedDraw>& out, InstanceTable& table,
                                                    const scene::FrameDrawList& list, GatherResources& resources,
                                                    const DrawEntrySources& sources) {
  for (const scene::Instance& instance : list.instances) {
    const auto key = sources.mesh_keys.find(instance.mesh);
    if (key == sources.mesh_keys.end()) return std::unexpected(MeshNotUploaded{instance.mesh});
    const StaticMeshEntry* mesh = sources.meshes.static_entry(key->second);
    // A lease may map to an id for which the store has no static entry; that is reported like an
    // unknown lease.
    if (mesh == nullptr) return std::unexpected(MeshNotUploaded{instance.mesh});
    auto draw = draw_entries_detail::entry_of(table, list, instance, key->second, mesh->bounds, resources, sources);
    if (!draw) return std::unexpected(draw.error());
    // `batch_draws` reads this flag to send the draw to the GPU table or to the CPU ranges.
    if (sources.gpu_culling) draw->gpu_culled = sources.meshes.lookup(key->second, false) ? 1 : 0;
    // The identity is the entry's own index in `out`, so it has to be taken before the push.
    draw->identity = out.size();
    out.push_back(*draw);
  }
  for (const scene::SkinnedDraw& skinned : list.skinned) {
    const scene::Instance& instance = skinned.instance;
    const auto key = sources.mesh_keys.find(instance.mesh);
    if (key == sources.mesh_keys.end() || !sources.meshes.skinned_meshes().contains(key->second)) {
      return std::unexpected(MeshNotUploaded{instance.mesh});
    }
    // The joint boxes carried by the draw's matrices (its palette range or its baked frames) give
    // the bind-space bounds; the model matrix then places them like a static mesh's.
    const auto boxes = sources.joint_boxes.find(key->second);
    // A mesh without registered boxes is not an error here; the pose step simply receives an empty
    // span.
    const std::span<const JointBox> joint_boxes =
        boxes != sources.joint_boxes.end() ? std::span<const JointBox>(boxes->second) : std::span<const JointBox>();
    // Stays empty for a draw without an id. A draw with an id but no history carries its current
    // matrix instead, so the pose step can tell the two apart.
    std::optional<vesk_math::Mat4> previous_model;
    if (instance.pick_id != 0) {
      previous_model = draw_entries_detail::previous_model_of(sources.history, instance.pick_id,
                                                              vesk_math::transform3d_to_mat4(instance.transform));
    }
    // The pose step writes through a reference, so it needs a target even when the caller wants no
    // skin data; this one lasts for a single draw.
    SkinDrawFrame unkept;
    auto pose = skinned_entry_pose(skinned, key->second, joint_boxes, list.palette, sources.baked, previous_model,
                                   sources.skin != nullptr ? *sources.skin : unkept);
    if (!pose) return std::unexpected(pose.error());
    // Skipping happens before `entry_of`, so nothing was gathered for this draw. Entries can
    // therefore be fewer than the list's draws, and an entry's index does not give its place in
    // `list.skinned`.
    if (!*pose) continue;  // its baked set or clip is missing: not drawn
    const vesk_math::Aabb box = (*pose)->bounds;
    const std::array<float, 6> bounds{box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    auto draw = draw_entries_detail::entry_of(table, list, instance, key->second, bounds, resources, sources);
    if (!draw) return std::unexpected(draw.error());
    // `entry_of` leaves the skinned flag and the pose to this loop. The flag makes batching append
    // the whole row, pose included, to the skinned rows, where a static draw contributes only
    // `row.instance`.
    draw->skinned = 1;
    const PoseVector vector = (*pose)->pose;
    draw->row.pose = {vector.x, vector.y, vector.z, vector.w};
    if (sources.gpu_culling) draw->gpu_culled = sources.meshes.lookup(key->second, true) ? 1 : 0;
    draw->identity = out.size();
    out.push_back(*draw);
  }
  return {};
}

}  // namespace vesk_render
