#pragma once
// The spring-bone solver's records: the compact skeleton of the nodes springs and colliders need,
// the chains and colliders over it, and the state the fixed step keeps from step to step. Every
// list the step touches lives here and is reused, so a warmed-up step allocates nothing.
#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "framework/anim/skeleton.h"
#include "framework/math/transform.h"

namespace vesk_anim::spring {

// limit_mode values.
inline constexpr std::uint32_t kNoLimit = 0;
inline constexpr std::uint32_t kConeLimit = 1;

struct ChainJoint {
  std::uint32_t limit_mode = kNoLimit;
  float limit_angle = 0.0f;  // cone half-angle, radians
  float hit_radius = 0.0f;   // of the joint's tail sphere against colliders
  float stiffness = 0.0f;    // pull back towards the animated direction
  float gravity_power = 0.0f;
  vesk_math::Vec3 gravity_dir{0.0f, -1.0f, 0.0f};  // world space
  float drag = 0.0f;         // 0 keeps all velocity, 1 removes it
  std::uint16_t joint = 0;   // index into the solver's skeleton
  friend bool operator==(const ChainJoint&, const ChainJoint&) = default;
};

struct SpringChain {
  std::vector<ChainJoint> joints{};         // root to tip
  std::vector<std::uint64_t> colliders{};   // indices into the solver's colliders
  friend bool operator==(const SpringChain&, const SpringChain&) = default;
};

enum class ColliderKind : std::uint32_t { Sphere = 0, Capsule = 1, Plane = 2, InsideSphere = 3, InsideCapsule = 4 };

struct SpringCollider {
  ColliderKind kind = ColliderKind::Sphere;
  vesk_math::Vec3 offset{};  // centre, capsule head or a point on the plane, in the joint's space
  // Sphere: radius. Capsule: tail (three), then radius. Plane: normal (three).
  std::array<float, 4> shape{};
  std::uint16_t joint = 0;
  friend bool operator==(const SpringCollider&, const SpringCollider&) = default;
};

// One per chain joint but the tip, made on the first step.
struct ChainJointState {
  vesk_math::Vec3 prev_tail{};
  vesk_math::Vec3 current_tail{};
  vesk_math::Vec3 bone_axis{};  // unit direction to the child, in the joint's own space
  float length = 0.0f;          // distance to the child
  friend bool operator==(const ChainJointState&, const ChainJointState&) = default;
};

// A chain joint in world space, rebuilt per chain per step.
struct ChainWorldEntry {
  vesk_math::Quat rotation{};
  vesk_math::Vec3 position{};
  vesk_math::Quat parent_rotation{};
};

// A collider in world space, rebuilt every step; which fields count depends on the kind.
struct WorldCollider {
  ColliderKind kind = ColliderKind::Sphere;
  vesk_math::Vec3 centre{};
  float radius = 0.0f;
  vesk_math::Vec3 tail{};
  vesk_math::Vec3 normal{0.0f, 1.0f, 0.0f};
};

// An entity as the scene names it, kept as plain numbers so this library needs no world.
struct JointEntity {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend bool operator==(const JointEntity&, const JointEntity&) = default;
};

struct LastWritten {
  bool written = false;
  vesk_math::Quat rotation{};
  friend bool operator==(const LastWritten&, const LastWritten&) = default;
};

struct SpringSolver {
  std::vector<SkeletonJoint> joints{};
  JointOrder order{};
  std::vector<vesk_math::Transform3d> rest{};
  std::vector<JointEntity> joint_entities{};
  std::vector<SpringChain> chains{};
  std::vector<SpringCollider> colliders{};
  std::vector<std::vector<ChainJointState>> chain_states{};  // one list per chain
  std::vector<WorldCollider> world_colliders{};              // room for every collider
  std::vector<bool> simulated{};                             // per joint: a chain joint but a tip
  std::vector<LastWritten> last_written{};
  bool chains_initialised = false;
  std::vector<vesk_math::Transform3d> input_locals{};  // the animated pose, initially the rest
  std::vector<vesk_math::Transform3d> work_locals{};   // what a step turns
  std::vector<ChainWorldEntry> chain_entries{};        // scratch of the chain being solved
};

struct JointOutOfRange {
  std::uint16_t joint = 0;
  std::uint64_t joint_count = 0;
  friend bool operator==(const JointOutOfRange&, const JointOutOfRange&) = default;
};
struct NotDescendant {
  std::uint16_t earlier = 0;
  std::uint16_t later = 0;
  friend bool operator==(const NotDescendant&, const NotDescendant&) = default;
};
struct ChainTooShort {
  std::uint64_t minimum = 2;
  std::uint64_t joint_count = 0;
  friend bool operator==(const ChainTooShort&, const ChainTooShort&) = default;
};
struct MissingNodeEntity {
  std::uint64_t node = 0;
  friend bool operator==(const MissingNodeEntity&, const MissingNodeEntity&) = default;
};
struct TooManyJoints {
  std::uint64_t count = 0;
  std::uint64_t limit = 65535;
  friend bool operator==(const TooManyJoints&, const TooManyJoints&) = default;
};
// Why a solver could not be set up: data for the component that records it, with no text.
using SpringSetupError = std::variant<JointOutOfRange, NotDescendant, ChainTooShort, MissingNodeEntity, TooManyJoints>;

// The stored kind number: 0, 1, 2, 4 or 5 (3 is not used).
std::uint32_t setup_error_kind(const SpringSetupError& error);

}  // namespace vesk_anim::spring
