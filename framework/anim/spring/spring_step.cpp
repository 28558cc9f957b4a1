/*
 * Advances a spring solver by one fixed step, starting from the animated pose and not from the
 * last step's result. spring_bone_step copies input_locals to work_locals, and forward_kinematics
 * turns them into the world transforms that the tail set-up, the colliders and the chains all
 * read, so it has to run first. What carries motion between steps is the pair of tails in
 * chain_states. Each chain is solved root to tip and writes its rotations to work_locals;
 * order.world is not refreshed after that, so colliders stay where the animated pose puts them.
 */
#include "framework/anim/spring/spring_step.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/anim/anim_math.h"

namespace vesk_anim::spring {

namespace {

constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};

// Column-major 3 × 3.
struct Mat3 {
  std::array<Vec3, 3> columns{};
  Vec3 apply(Vec3 v) const {
    return vec_add(vec_add(vec_scale(columns[0], v.x), vec_scale(columns[1], v.y)), vec_scale(columns[2], v.z));
  }
};

// at() takes the column first, so at(1, 2) is the z of the y column. Column 3, the translation, is
// left out, which lets directions go through the result.
Mat3 linear_part(const vesk_math::Mat4& m) {
  return {{Vec3{m.at(0, 0), m.at(0, 1), m.at(0, 2)}, Vec3{m.at(1, 0), m.at(1, 1), m.at(1, 2)},
           Vec3{m.at(2, 0), m.at(2, 1), m.at(2, 2)}}};
}

Vec3 transform_point(const vesk_math::Mat4& m, Vec3 p) {
  return vec_add(linear_part(m).apply(p), Vec3{m.at(3, 0), m.at(3, 1), m.at(3, 2)});
}

// M's linear part times the joint's world rotation and scale.
Mat3 collider_frame(const Mat3& model, const WorldTransform& joint) {
  Mat3 w;
  // Scaling each turned axis before the model is applied gives model · rotation · scale, so a
  // column's length is the whole scale along that axis of the joint.
  w.columns[0] = model.apply(vec_scale(quat_rotate(joint.rotation, Vec3{1.0f, 0.0f, 0.0f}), joint.scale.x));
  w.columns[1] = model.apply(vec_scale(quat_rotate(joint.rotation, Vec3{0.0f, 1.0f, 0.0f}), joint.scale.y));
  w.columns[2] = model.apply(vec_scale(quat_rotate(joint.rotation, Vec3{0.0f, 0.0f, 1.0f}), joint.scale.z));
  return w;
}

Vec3 closest_on_segment(Vec3 p, Vec3 a, Vec3 b) {
  const Vec3 ab = vec_sub(b, a);
  const float squared = vec_dot(ab, ab);
  // A segment of zero length would divide by zero below. The negated test also sends a NaN length
  // this way.
  if (!(squared > 0.0f)) return a;
  // The clamp keeps the point between the ends: for a = (0, 0, 0), b = (0, 2, 0), p = (1, 3, 0), t
  // is 6 / 4 = 1.5, becomes 1, and the result is b.
  const float t = clamp_float(vec_dot(vec_sub(p, a), ab) / squared, 0.0f, 1.0f);
  return vec_add(a, vec_scale(ab, t));
}

// Gives the point `length` from origin in the direction of `towards`; the fallback direction
// serves when the two points coincide and there is none to normalise.
Vec3 at_length(Vec3 origin, Vec3 towards, float length, Vec3 fallback) {
  return vec_add(origin, vec_scale(vec_normalise_or(vec_sub(towards, origin), fallback), length));
}

// Puts a tail outside the joint's cone back on its rim.
Vec3 apply_cone_limit(Vec3 tail, Vec3 axis, Vec3 joint_position, float length, const ChainJoint& c) {
  if (c.limit_mode != kConeLimit) return tail;
  const Vec3 u = vec_normalise_or(axis, kUp);
  // A tail sitting on the joint has no direction; falling back to u makes the angle zero, so it is
  // left alone.
  const Vec3 v = vec_normalise_or(vec_sub(tail, joint_position), u);
  const float limit = clamp_float(c.limit_angle, 0.0f, std::numbers::pi_v<float>);
  // Rounding can put the dot product of two unit vectors just past 1, where acos would return NaN.
  const float theta = std::acos(clamp_float(vec_dot(u, v), -1.0f, 1.0f));
  if (theta <= limit) return tail;
  const Vec3 k_raw = vec_cross(u, v);
  // The cross product vanishes when the tail points straight against the axis. Any perpendicular
  // then serves, since all directions to the rim are equally near.
  const Vec3 k = vec_dot(k_raw, k_raw) > 1e-12f ? vec_normalise_or(k_raw, any_perpendicular(u)) : any_perpendicular(u);
  // Turning u about u × v moves it towards v, so the tail stays in its own plane: at 0.8 rad with
  // a limit of 0.5 it lands 0.5 rad from the axis, on the same side.
  return vec_add(joint_position, vec_scale(quat_rotate(quat_from_axis_angle(k, limit), u), length));
}

// The shortest turn taking unit vector `from` onto unit vector `to`.
Quat shortest_arc(Vec3 from, Vec3 to) {
  const float d = vec_dot(from, to);
  // For opposite vectors both the cross product and 1 + d go to zero, leaving nothing to
  // normalise. A half turn about any perpendicular (w = 0) does the job.
  if (d < -0.999999f) {
    const Vec3 axis = any_perpendicular(from);
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  const Vec3 c = vec_cross(from, to);
  // Normalising (cross, 1 + dot) yields the half-angle quaternion without trigonometry: x onto y
  // has d = 0 and c = (0, 0, 1), giving (0, 0, 0.707, 0.707), a quarter turn about z.
  return quat_normalise(Quat{c.x, c.y, c.z, 1.0f + d});
}

// Pushes the tail out of a solid collider or keeps it inside a hollow one; true when it moved.
bool collide(Vec3& tail, const WorldCollider& collider, float hit_radius, Vec3 joint_position, float length) {
  switch (collider.kind) {
    case ColliderKind::Sphere:
    case ColliderKind::Capsule: {
      const Vec3 centre = collider.kind == ColliderKind::Sphere ? collider.centre
                                                                : closest_on_segment(tail, collider.centre, collider.tail);
      const float reach = hit_radius + collider.radius;
      // Touching counts as a hit, and a NaN distance counts as a miss.
      if (!(vec_length(vec_sub(tail, centre)) <= reach)) return false;
      tail = at_length(centre, tail, reach, kUp);
      // The push to the surface changes the distance to the joint, so the bone length is restored
      // afterwards. The length wins over the exact surface distance.
      tail = at_length(joint_position, tail, length, kUp);
      return true;
    }
    case ColliderKind::Plane: {
      // Negative d is the depth past the surface: a tail 0.02 in front of the plane with a hit
      // radius of 0.05 gives -0.03, and subtracting normal · d moves it 0.03 along the normal.
      const float d = vec_dot(vec_sub(tail, collider.centre), collider.normal) - hit_radius;
      if (!(d < 0.0f)) return false;
      tail = vec_sub(tail, vec_scale(collider.normal, d));
      return true;
    }
    case ColliderKind::InsideSphere:
    case ColliderKind::InsideCapsule: {
      const Vec3 centre = collider.kind == ColliderKind::InsideSphere
                              ? collider.centre
                              : closest_on_segment(tail, collider.centre, collider.tail);
      const Vec3 offset = vec_sub(tail, centre);
      // Room left before the tail sphere touches the wall: radius 1, hit radius 0.1 and distance
      // 1.2 give -0.3, which moves the tail 0.3 inwards to distance 0.9.
      const float d = (collider.radius - hit_radius) - vec_length(offset);
      if (!(d < 0.0f)) return false;
      tail = vec_add(tail, vec_scale(vec_normalise_or(offset, kUp), d));
      return true;
    }
  }
  return false;
}

// Needs order.world filled from the current pose. Lengths are measured in world space, model scale
// included, and stay as they are while chains_initialised is true.
void initialise_chain_states(SpringSolver& solver, const vesk_math::Mat4& model, Quat model_rotation) {
  const std::vector<WorldTransform>& world = solver.order.world;
  solver.chain_states.resize(solver.chains.size());
  std::size_t longest = 0;
  for (std::size_t c = 0; c < solver.chains.size(); ++c) {
    const std::vector<ChainJoint>& joints = solver.chains[c].joints;
    longest = std::max(longest, joints.size());
    std::vector<ChainJointState>& states = solver.chain_states[c];
    states.clear();
    // Written as i + 1 < size because size - 1 would wrap round for an empty chain. The list ends
    // up one shorter than the joints.
    for (std::size_t i = 0; i + 1 < joints.size(); ++i) {
      const std::size_t a = joints[i].joint;
      const std::size_t b = joints[i + 1].joint;
      ChainJointState state;
      // A joint past the skeleton keeps a zero state; its chain is skipped by every step.
      if (a < world.size() && b < world.size()) {
        const Quat q = quat_normalise(quat_mul(model_rotation, world[a].rotation));
        const Vec3 p0 = transform_point(model, world[a].position);
        const Vec3 p1 = transform_point(model, world[b].position);
        const Vec3 bone = vec_sub(p1, p0);
        state.length = vec_length(bone);
        // Undoing the joint's world rotation stores the direction in its own space, so later steps
        // can turn it with the animated pose. Coincident joints get a zero axis, which solve_chain
        // treats as degenerate.
        state.bone_axis = vec_normalise_or(quat_rotate(quat_conjugate(q), bone), Vec3{});
        // Equal tails mean no velocity, so the first step starts from rest.
        state.prev_tail = p1;
        state.current_tail = p1;
      }
      states.push_back(state);
    }
  }
  solver.chain_entries.reserve(longest);
  solver.world_colliders.reserve(solver.colliders.size());
  solver.chains_initialised = true;
}

void build_world_colliders(SpringSolver& solver, const vesk_math::Mat4& model) {
  const std::vector<WorldTransform>& world = solver.order.world;
  const Mat3 m = linear_part(model);
  solver.world_colliders.clear();
  for (const SpringCollider& collider : solver.colliders) {
    // A collider whose joint is out of range gets a default transform and is not skipped: chains
    // name colliders by index, so the output must match solver.colliders one for one.
    const WorldTransform joint = collider.joint < world.size() ? world[collider.joint] : WorldTransform{};
    const Mat3 w = collider_frame(m, joint);
    const Vec3 position = transform_point(model, joint.position);
    WorldCollider out;
    out.kind = collider.kind;
    out.centre = vec_add(w.apply(collider.offset), position);
    // A sphere stays a sphere under uneven scale by taking the largest one: radius 0.1 under scale
    // (1, 2, 1) becomes 0.2.
    const float scale = std::max({vec_length(w.columns[0]), vec_length(w.columns[1]), vec_length(w.columns[2])});
    const auto& s = collider.shape;
    switch (collider.kind) {
      case ColliderKind::Sphere:
      case ColliderKind::InsideSphere:
        out.radius = s[0] * scale;
        break;
      case ColliderKind::Capsule:
      case ColliderKind::InsideCapsule:
        out.tail = vec_add(w.apply(Vec3{s[0], s[1], s[2]}), position);
        out.radius = s[3] * scale;
        break;
      case ColliderKind::Plane:
        out.normal = vec_normalise_or(w.apply(Vec3{s[0], s[1], s[2]}), kUp);
        break;
    }
    solver.world_colliders.push_back(out);
  }
}

void solve_chain(SpringSolver& solver, std::size_t chain_index, const vesk_math::Mat4& model, Quat model_rotation,
                 Vec3 external_force) {
  const SpringChain& chain = solver.chains[chain_index];
  std::vector<ChainJointState>& states = solver.chain_states[chain_index];
  const std::vector<WorldTransform>& world = solver.order.world;
  for (const ChainJoint& c : chain.joints) {
    // One joint out of range drops the whole chain. Past this check the joints can index world and
    // also work_locals, as forward_kinematics makes world no longer than that list.
    if (c.joint >= world.size()) return;
  }
  std::vector<ChainWorldEntry>& entries = solver.chain_entries;
  entries.clear();
  for (const ChainJoint& c : chain.joints) {
    const JointParent parent = c.joint < solver.order.parents.size() ? solver.order.parents[c.joint] : JointParent{};
    const bool parent_known = parent.has_parent && parent.parent < world.size();
    entries.push_back({
        .rotation = quat_normalise(quat_mul(model_rotation, world[c.joint].rotation)),
        .position = transform_point(model, world[c.joint].position),
        .parent_rotation =
            parent_known ? quat_normalise(quat_mul(model_rotation, world[parent.parent].rotation)) : model_rotation,
    });
  }

  // Every joint but the tip.
  const std::size_t simulated = entries.empty() ? 0 : std::min(states.size(), entries.size() - 1);
  // Root to tip matters: each pass moves the entries after it, and the next joint starts from
  // those moved values.
  for (std::size_t i = 0; i < simulated; ++i) {
    const ChainJoint& c = chain.joints[i];
    ChainJointState& s = states[i];
    ChainWorldEntry& e = entries[i];
    vesk_math::Transform3d& local = solver.work_locals[c.joint];

    // The animated local rotation under the parent's rotation as already turned in this step, so
    // the stiffness target follows the joints above.
    const Quat q = quat_normalise(quat_mul(e.parent_rotation, quat_normalise(local.rotation)));
    const Vec3 axis = quat_rotate(q, s.bone_axis);

    // The tail gap is already a displacement per step, so it is not multiplied by the step time as
    // stiffness and gravity are: stiffness 1.2 pulls 1.2 / 60 = 0.02 units a step.
    const Vec3 inertia = vec_scale(vec_sub(s.current_tail, s.prev_tail), 1.0f - c.drag);
    const Vec3 pull = vec_scale(axis, c.stiffness * kSpringStep);
    const Vec3 gravity = vec_scale(vec_add(vec_scale(c.gravity_dir, c.gravity_power), external_force), kSpringStep);
    Vec3 tail = vec_add(vec_add(vec_add(s.current_tail, inertia), pull), gravity);

    tail = at_length(e.position, tail, s.length, axis);
    tail = apply_cone_limit(tail, axis, e.position, s.length, c);

    // Colliders act one after another on the same tail, so a later one sees the earlier push. The
    // cone is applied again because a push can carry the tail outside it.
    for (const std::uint64_t index : chain.colliders) {
      if (index >= solver.world_colliders.size()) continue;
      if (collide(tail, solver.world_colliders[index], c.hit_radius, e.position, s.length)) {
        tail = apply_cone_limit(tail, axis, e.position, s.length, c);
      }
    }

    // The old tail has to be saved before it is overwritten, or the next step would find no
    // velocity.
    s.prev_tail = s.current_tail;
    s.current_tail = tail;

    const Vec3 from = vec_normalise_or(axis, Vec3{});
    const Vec3 to = vec_normalise_or(vec_sub(tail, e.position), Vec3{});
    // Without a direction on either side there is no arc to build, so the identity turn leaves the
    // joint at its animated rotation.
    const bool degenerate = from == Vec3{} || to == Vec3{};
    const Quat turn = degenerate ? Quat{} : shortest_arc(from, to);
    const Quat turned = quat_normalise(quat_mul(turn, q));
    // Taking the parent's world rotation off again gives the local value that forward_kinematics
    // would multiply back.
    local.rotation = quat_normalise(quat_mul(quat_conjugate(e.parent_rotation), turned));

    // The turn from the entry's rotation before this pass to the new one; it must be taken before
    // e.rotation is overwritten.
    const Quat delta = quat_normalise(quat_mul(turned, quat_conjugate(e.rotation)));
    e.rotation = turned;
    for (std::size_t k = i + 1; k < entries.size(); ++k) {
      ChainWorldEntry& later = entries[k];
      // Later joints swing rigidly about this one: with a quarter turn about z at (0, 1, 0), a
      // joint at (0, 2, 0) moves to (-1, 1, 0).
      later.position = vec_add(e.position, quat_rotate(delta, vec_sub(later.position, e.position)));
      later.rotation = quat_normalise(quat_mul(delta, later.rotation));
      later.parent_rotation = quat_normalise(quat_mul(delta, later.parent_rotation));
    }
  }
}

}  // namespace

// Parents must come before their children in order.entries, because a child reads its parent's
// finished world transform. Joints without an entry keep the default one.
void forward_kinematics(SpringSolver& solver) {
  std::vector<WorldTransform>& world = solver.order.world;
  const std::size_t count = std::min(solver.order.joint_count, solver.work_locals.size());
  world.assign(count, WorldTransform{});
  for (const JointOrderEntry& entry : solver.order.entries) {
    if (entry.joint >= count) continue;
    const vesk_math::Transform3d& l = solver.work_locals[entry.joint];
    const Quat rotation = quat_normalise(l.rotation);
    WorldTransform& out = world[entry.joint];
    // The entry's own parent, not the joint's: a joint that closed a parent cycle starts a tree.
    if (entry.parent && *entry.parent < count) {
      const WorldTransform& p = world[*entry.parent];
      out.rotation = quat_normalise(quat_mul(p.rotation, rotation));
      out.scale = vec_mul(p.scale, l.scale);
      // The offset is scaled and turned by the parent, not by the joint itself: under an unturned
      // parent at (1, 0, 0) with scale 2, a translation of (0, 1, 0) lands at (1, 2, 0).
      out.position = vec_add(p.position, quat_rotate(p.rotation, vec_mul(p.scale, l.translation)));
    } else {
      out = {.rotation = rotation, .position = l.translation, .scale = l.scale};
    }
  }
}

void spring_bone_step(SpringSolver& solver, const vesk_math::Mat4& model, Quat model_rotation, Vec3 external_force) {
  // Copying afresh each time keeps turns from piling up when several steps run on one input pose.
  solver.work_locals.assign(solver.input_locals.begin(), solver.input_locals.end());
  forward_kinematics(solver);
  if (!solver.chains_initialised) initialise_chain_states(solver, model, model_rotation);
  build_world_colliders(solver, model);
  const std::size_t chains = std::min(solver.chains.size(), solver.chain_states.size());
  for (std::size_t c = 0; c < chains; ++c) solve_chain(solver, c, model, model_rotation, external_force);
}

}  // namespace vesk_anim::spring
