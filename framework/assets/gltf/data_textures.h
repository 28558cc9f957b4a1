#pragma once
// Document records of textures and skins. The JSON texture record is not the texture asset.
//
// A skin's `joints` is required: without it a skin fails with "missing field `joints`". (The
// summary of the root record gives it a default; the skin's own table, which this follows,
// does not.)
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/data_rules.h"
#include "framework/json/json.h"

namespace vesk_assets::gltf {

struct Texture {
  std::optional<Index> sampler;
  std::optional<Index> source;
  ExtensionMap extensions;  // an image chosen by KHR_texture_basisu stays here, unread
  bool operator==(const Texture&) const = default;
};

struct Skin {
  std::optional<std::string> name;
  std::optional<Index> inverse_bind_matrices;
  std::optional<Index> skeleton;
  std::vector<Index> joints;  // a joint's position is the joint number vertices use
  bool operator==(const Skin&) const = default;
};

}  // namespace vesk_assets::gltf

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Texture> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Texture;
  static constexpr std::string_view name = "Texture";
  static constexpr auto fields = std::tuple{
      optional("sampler", &R::sampler).as_usize(),
      optional("source", &R::source).as_usize(),
      defaulted("extensions", &R::extensions),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Skin> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Skin;
  static constexpr std::string_view name = "Skin";
  static constexpr auto fields = std::tuple{
      optional("name", &R::name),
      optional("inverseBindMatrices", &R::inverse_bind_matrices).as_usize(),
      optional("skeleton", &R::skeleton).as_usize(),
      required("joints", &R::joints).as_usize(),
  };
};
