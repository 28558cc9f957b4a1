#pragma once
// An entity that plays animations: layers of cross-fading states over a skinned scene's clip
// library or the animations of the glTF scene spawned under it, with the events the playback
// raised since they were last taken.
//
// For a glTF scene the binding to the spawned node entities is made once, on the animator's first
// evaluated frame after a spawn, and cached here; a respawn clears it so that the next frame binds
// to the new entities.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "framework/anim/animator_layer.h"
#include "framework/anim/blend_space.h"
#include "framework/anim/clip_source.h"
#include "framework/anim/pose.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/entity.h"

namespace vesk_scene::animator {

// The curve a cross-fade follows; stored in a layer's fade_easing as its value.
enum class Easing : std::uint8_t { Linear = 0, Smoothstep = 1, EaseIn = 2, EaseOut = 3 };

// A named moment of a clip, in the clip's own seconds.
struct AnimationMarker {
  vesk_anim::ClipRef clip{};
  std::string name{};
  float time = 0.0f;
  float value = 0.0f;
  friend bool operator==(const AnimationMarker&, const AnimationMarker&) = default;
};

namespace animator_event {
// A non-looping state of the layer reached its end.
struct Finished {
  std::uint64_t layer = 0;
  friend bool operator==(const Finished&, const Finished&) = default;
};
struct Marker {
  std::string name{};
  float time = 0.0f;
  float value = 0.0f;
  std::uint64_t layer = 0;
  std::uint64_t clip = 0;  // the resolved clip index
  friend bool operator==(const Marker&, const Marker&) = default;
};
}  // namespace animator_event

using AnimatorEvent = std::variant<animator_event::Finished, animator_event::Marker>;

// The entity spawned for one glTF node; `found` is false for a node the instance has no entity for.
struct NodeEntity {
  bool found = false;
  vesk_ecs::EntityId entity{};
  friend bool operator==(const NodeEntity&, const NodeEntity&) = default;
};

struct Animator {
  std::vector<vesk_anim::AnimatorLayer> layers{};  // evaluated and blended in order
  std::vector<AnimationMarker> markers{};
  std::vector<AnimatorEvent> events{};  // only grows while evaluating; take_events empties it
  std::optional<vesk_anim::PoseRemap> remap{};
  // Pose indices marked written on the next frame only, so that a joint set by hand is written
  // once even though no clip drives it.
  std::set<std::uint64_t> pending_writes{};
  float speed = 1.0f;  // multiplies every layer's rate; cross-fades run on real time regardless

  // By glTF node index; absent until bound, and binding happens only while it is absent.
  std::optional<std::vector<NodeEntity>> node_entities{};
  // The rest pose by node index, taken when bound.
  std::vector<std::optional<vesk_anim::JointSample>> rest{};
  // The glTF node names the binding was made for.
  std::optional<std::vector<std::optional<std::string>>> bound_names{};

  void clear_binding() {
    node_entities.reset();
    rest.clear();
    bound_names.reset();
  }

  // Makes `motion` the layer's only state, from time 0 at full weight, ending any cross-fade.
  // Layers up to `layer` are added as needed, at weight and speed 1.
  void play(std::size_t layer, vesk_anim::AnimMotion motion, bool looping);

  // Starts fading from what the layer plays now into `motion` over `duration` seconds of real
  // time. Every present state remembers its weight as the fade's starting point, and the outgoing
  // current state keeps the layer's looping flag as its own; the new state plays with that same
  // flag until the caller sets the layer's. A duration that is not a positive number completes the
  // fade on the next frame. Layers up to `layer` are added as needed.
  void cross_fade(std::size_t layer, vesk_anim::AnimMotion motion, float duration, Easing easing);

  // The blend-space parameters of the layer; layers up to `layer` are added as needed.
  void set_params(std::size_t layer, vesk_anim::BlendParams params);

  // The queued events, oldest first; the queue is left empty.
  std::vector<AnimatorEvent> take_events();

 private:
  vesk_anim::AnimatorLayer& layer_at(std::size_t layer);
};

}  // namespace vesk_scene::animator

template <>
struct vesk::TypeName<vesk_scene::animator::Animator> : vesk::NamedAs<"vesk_scene::animator::Animator"> {};
