#pragma once
// The root record of a glTF document and its reader.
//
// One reader: the document text goes through the JSON module's positioned tree of the text and
// from there into the records, the one JSON module the framework has, rather than a second
// tokenizer reading straight into records. The tree is built in full before any record is read,
// so of two faults a syntax error is reported ahead of an earlier typed error (a wrong value in
// the first node and a missing bracket at the end give the bracket's error).
//
// Depth: nesting stops at the JSON module's limit, 127 levels; the 128th fails with "recursion
// limit exceeded". (A literal reading of a limit "of 128 levels" would accept one more.)
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/gltf/data_animations.h"
#include "framework/assets/gltf/data_buffers.h"
#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/data_materials.h"
#include "framework/assets/gltf/data_meshes.h"
#include "framework/assets/gltf/data_nodes.h"
#include "framework/assets/gltf/data_rules.h"
#include "framework/assets/gltf/data_textures.h"
#include "framework/json/json.h"

namespace vesk_assets::gltf {

// The whole document as typed records; every list keeps document order, a position in a list
// being the index other records refer to it by.
struct Root {
  AssetInfo asset;
  std::vector<std::string> extensions_used;
  std::vector<std::string> extensions_required;
  std::vector<Accessor> accessors;
  std::vector<Animation> animations;
  std::vector<Buffer> buffers;
  std::vector<BufferView> buffer_views;
  std::vector<Camera> cameras;
  std::vector<Image> images;
  std::vector<Material> materials;
  std::vector<Mesh> meshes;
  std::vector<Node> nodes;
  std::vector<Sampler> samplers;
  std::optional<Index> scene;  // the default scene
  std::vector<Scene> scenes;
  std::vector<Skin> skins;
  std::vector<Texture> textures;
  ExtensionMap extensions;  // holds KHR_lights_punctual
  bool operator==(const Root&) const = default;
};

// Reads one JSON document (its first byte on; a byte-order mark is the caller's to drop) into the
// root record, or gives the JSON reader's first error with its line and column. White space
// around the document is accepted, anything else after it is "trailing characters".
std::expected<Root, vesk_json::JsonError> read_gltf_root(std::string_view text);

}  // namespace vesk_assets::gltf

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Root> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Root;
  static constexpr std::string_view name = "Root";
  static constexpr auto fields = std::tuple{
      required("asset", &R::asset),
      defaulted("extensionsUsed", &R::extensions_used),
      defaulted("extensionsRequired", &R::extensions_required),
      defaulted("accessors", &R::accessors),
      defaulted("animations", &R::animations),
      defaulted("buffers", &R::buffers),
      defaulted("bufferViews", &R::buffer_views),
      defaulted("cameras", &R::cameras),
      defaulted("images", &R::images),
      defaulted("materials", &R::materials),
      defaulted("meshes", &R::meshes),
      defaulted("nodes", &R::nodes),
      defaulted("samplers", &R::samplers),
      optional("scene", &R::scene).as_usize(),
      defaulted("scenes", &R::scenes),
      defaulted("skins", &R::skins),
      defaulted("textures", &R::textures),
      defaulted("extensions", &R::extensions),
  };
};
