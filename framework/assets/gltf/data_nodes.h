#pragma once
// Document records of the node hierarchy, the scenes and the texture samplers. Nothing is
// resolved here: index ranges, cycles, the choice between a matrix and translation, rotation
// and scale, and the meaning of sampler codes are the import's.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/data_rules.h"
#include "framework/json/json.h"

namespace vesk_assets::gltf {

// A node keeps every transform component it was given, a matrix beside translation, rotation
// and scale included, and supplies no identity for the missing ones.
struct Node {
  std::optional<std::string> name;
  std::optional<Index> camera;
  std::vector<Index> children;
  std::optional<Index> skin;
  std::optional<std::array<float, 16>> matrix;  // in the order written
  std::optional<Index> mesh;
  std::optional<std::array<float, 4>> rotation;  // x, y, z, w as written
  std::optional<std::array<float, 3>> scale;
  std::optional<std::array<float, 3>> translation;
  std::optional<std::vector<float>> weights;  // unlike a mesh's: null and absent are both none
  ExtensionMap extensions;                    // a node's punctual light stands here
  bool operator==(const Node&) const = default;
};

struct Scene {
  std::optional<std::string> name;
  std::vector<Index> nodes;
  bool operator==(const Scene&) const = default;
};

// The standard's code for repeating, the wrap of a sampler that names none.
inline constexpr std::uint32_t kRepeatWrap = 10497;

struct Sampler {
  std::optional<std::uint32_t> mag_filter;
  std::optional<std::uint32_t> min_filter;
  std::uint32_t wrap_s = kRepeatWrap;
  std::uint32_t wrap_t = kRepeatWrap;
  bool operator==(const Sampler&) const = default;
};

}  // namespace vesk_assets::gltf

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Node> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Node;
  static constexpr std::string_view name = "Node";
  static constexpr auto fields = std::tuple{
      optional("name", &R::name),
      optional("camera", &R::camera).as_usize(),
      defaulted("children", &R::children).as_usize(),
      optional("skin", &R::skin).as_usize(),
      optional("matrix", &R::matrix),
      optional("mesh", &R::mesh).as_usize(),
      optional("rotation", &R::rotation),
      optional("scale", &R::scale),
      optional("translation", &R::translation),
      optional("weights", &R::weights),
      defaulted("extensions", &R::extensions),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Scene> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Scene;
  static constexpr std::string_view name = "Scene";
  static constexpr auto fields = std::tuple{
      optional("name", &R::name),
      defaulted("nodes", &R::nodes).as_usize(),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Sampler> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Sampler;
  static constexpr std::string_view name = "Sampler";
  static constexpr auto fields = std::tuple{
      optional("magFilter", &R::mag_filter),
      optional("minFilter", &R::min_filter),
      defaulted("wrapS", &R::wrap_s),
      defaulted("wrapT", &R::wrap_t),
  };
};
