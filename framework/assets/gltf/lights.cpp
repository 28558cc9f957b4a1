/*
 * Reads the root's light extension and turns each record into an imported light, with the cone
 * angles held in the spot kind. Output positions equal document positions, since one unknown type
 * fails the whole list and leaves no gap.
 */
#include "framework/assets/gltf/lights.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>

#include "framework/assets/gltf/data_extensions.h"
#include "framework/text/quoted_text.h"

namespace vesk_assets::gltf {

namespace lights_detail {

constexpr std::string_view kLightsExtension = "KHR_lights_punctual";

// Types compare exactly: "Spot" is no spot light. A spot record on another type is dropped.
std::optional<model::LightKind> kind_of(const Light& light) {
  if (light.type == "directional") return model::DirectionalLight{};
  if (light.type == "point") return model::PointLight{};
  if (light.type == "spot") {
    // A spot light without a spot record takes the angles of a default-built Spot.
    const Spot cone = light.spot.value_or(Spot{});
    return model::SpotLight{.inner_cone_angle = cone.inner_cone_angle, .outer_cone_angle = cone.outer_cone_angle};
  }
  return std::nullopt;
}

}  // namespace lights_detail

std::expected<std::vector<model::GltfLight>, GltfError> read_punctual_lights(const ExtensionMap& root_extensions) {
  using namespace lights_detail;
  auto read = find_extension<LightsPunctual>(root_extensions, kLightsExtension);
  if (!read) {
    return std::unexpected(
        GltfError{errors::Extension{std::string(kLightsExtension), "document", vesk_json::to_string(read.error())}});
  }
  std::vector<model::GltfLight> lights;
  // The read has two layers: an error, handled above, and an empty optional when the extension is
  // absent, which is a success with no lights.
  if (!*read) return lights;
  lights.reserve((*read)->lights.size());
  for (std::size_t i = 0; i < (*read)->lights.size(); ++i) {
    Light& light = (*read)->lights[i];
    auto kind = kind_of(light);
    if (!kind) {
      return std::unexpected(
          GltfError{errors::Extension{std::string(kLightsExtension), fmt::format("light {}", i),
                                      fmt::format("unknown light type {}", vesk_text::quoted_text(light.type))}});
    }
    // The name is moved out of the local record, which is not used again. Colour gains a fourth
    // channel: {1, 0.5, 0} becomes {1, 0.5, 0, 1}.
    lights.push_back(model::GltfLight{
        .name = std::move(light.name),
        .kind = *kind,
        .color = {light.color[0], light.color[1], light.color[2], 1.0f},
        .intensity = light.intensity,
        .range = light.range,
    });
  }
  return lights;
}

}  // namespace vesk_assets::gltf
