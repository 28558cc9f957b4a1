#pragma once
// Where an animator's clips come from: a skeleton's clip library of baked per-joint tracks, or the
// animations of an imported model. Both kinds have a name and a duration, and a motion names a
// clip by its position or by its name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/anim/skeleton.h"
#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/math/transform.h"

namespace vesk_anim {

struct Keyframe {
  float time = 0.0f;  // seconds
  vesk_math::Transform3d transform{};
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

struct JointTrack {
  std::vector<Keyframe> keys{};  // ascending time
  std::uint16_t joint = 0;       // index into the skeleton
  friend bool operator==(const JointTrack&, const JointTrack&) = default;
};

struct AnimClip {
  std::string name{};
  std::vector<JointTrack> tracks{};
  float duration = 0.0f;  // seconds
  bool looping = false;
  friend bool operator==(const AnimClip&, const AnimClip&) = default;
};

// Borrowed for one evaluation.
struct LibrarySource {
  std::span<const SkeletonJoint> skeleton{};
  std::span<const AnimClip> clips{};
};
struct GltfSource {
  std::span<const vesk_assets::gltf::model::GltfAnimation> animations{};
};
using AnimatorSource = std::variant<LibrarySource, GltfSource>;

struct ClipIndex {
  std::uint64_t index = 0;
  friend bool operator==(const ClipIndex&, const ClipIndex&) = default;
};
struct ClipName {
  std::string name{};
  friend bool operator==(const ClipName&, const ClipName&) = default;
};
using ClipRef = std::variant<ClipIndex, ClipName>;

std::size_t clip_count(const AnimatorSource& source);
// Stops the program for an index past the clip list: callers pass resolved indices only.
float clip_duration(const AnimatorSource& source, std::uint64_t clip);

// An index resolves when it is below the clip count; a name to the first clip of that exact name
// (byte for byte). Unnamed model animations never match a name.
std::optional<std::uint64_t> resolve_clip_ref(const AnimatorSource& source, const ClipRef& ref);
std::optional<std::uint64_t> resolve_clip_name(const AnimatorSource& source, std::string_view name);

}  // namespace vesk_anim
