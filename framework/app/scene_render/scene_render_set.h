#pragma once
// The sets the scene-render systems are grouped in, in the order a frame runs them; other systems
// order themselves against a whole step (spawning, animation, ...) by naming its set.
#include <array>
#include <cstdint>
#include <string_view>

#include "framework/base/type_identity.h"
#include "framework/ecs/schedule/label.h"

namespace vesk_app::scene_render {

enum class SceneRenderSet : std::uint8_t { Spawn = 0, Animate = 1, Propagate = 2, Pick = 3, Extract = 4 };

}  // namespace vesk_app::scene_render

template <>
struct vesk::TypeName<vesk_app::scene_render::SceneRenderSet>
    : vesk::NamedAs<"vesk_app::scene_render::SceneRenderSet"> {};

template <>
struct vesk_ecs::SetLabelNames<vesk_app::scene_render::SceneRenderSet> {
  static constexpr std::array<std::string_view, 5> names{"Spawn", "Animate", "Propagate", "Pick", "Extract"};
};
