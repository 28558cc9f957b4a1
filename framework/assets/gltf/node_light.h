#pragma once
// A node's link to one of the document's punctual lights: the value of its
// "KHR_lights_punctual" extension, read by the extension record rules.
//
// Object form: `light` gives the index, other keys are ignored, a missing `light` fails with
// "missing field `light`". A second `light` key cannot be reported as a duplicate: the node's
// extension map holds the value as parsed, and the parsed object already kept the later of two
// equal keys, so the later index is the one used. Array form: exactly one element; an empty
// array fails with "invalid length 0, expected struct NodeLight with 1 element", a longer one
// with "invalid length <n>, expected fewer elements in array". Anything else fails with
// "invalid type: ..., expected struct NodeLight".
#include <expected>
#include <optional>
#include <string_view>

#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/data_rules.h"
#include "framework/json/json.h"

namespace vesk_assets::gltf {

inline constexpr std::string_view kNodeLightExtension = "KHR_lights_punctual";

struct NodeLight {
  Index light = 0;  // into the document's punctual lights
  bool operator==(const NodeLight&) const = default;
};

// The node's light link, none when its extensions do not name one; the failure is the reader's
// message without a position.
std::expected<std::optional<NodeLight>, vesk_json::JsonError> read_node_light(const ExtensionMap& extensions);

}  // namespace vesk_assets::gltf

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::NodeLight> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::NodeLight;
  static constexpr std::string_view name = "NodeLight";
  static constexpr auto fields = std::tuple{
      required("light", &R::light).as_usize(),
  };
};
