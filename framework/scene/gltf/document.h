#pragma once
// One scene of an imported glTF model as a scene document: one node of the document per glTF node
// reached from the scene, with the node index as its id, and its transform, mesh, morph weights and
// target names, skin, camera and light as component JSON values. The glTF spawn plans and spawns
// the document like any other; this is the one place that writes documents from a model.
#include <cstdint>
#include <expected>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/scene/document.h"

namespace vesk_scene::gltf {

// The scene asked for (or the model's default scene) is not below the model's scene count.
struct SceneOutOfRange {
  std::string source;
  std::uint64_t index = 0;
  friend bool operator==(const SceneOutOfRange&, const SceneOutOfRange&) = default;
};

// A converted node's skin names a joint node the conversion did not reach: the skin's index and
// the first such joint.
struct JointOutsideScene {
  std::string source;
  std::uint64_t skin = 0;
  std::uint64_t joint = 0;
  friend bool operator==(const JointOutsideScene&, const JointOutsideScene&) = default;
};

// An index the model holds lies past the end of the list it points into: `list` is "nodes",
// "meshes", "skins", "cameras" or "lights". The glTF import checks every index against its list,
// so only a model built by hand can give this.
struct IndexOutOfRange {
  std::string source;
  std::string list;
  std::uint64_t index = 0;
  friend bool operator==(const IndexOutOfRange&, const IndexOutOfRange&) = default;
};

// The children links lead the walk to more nodes than a forest can give (the node count times the
// number of start nodes): the hierarchy has a cycle, or nodes listed as children of several nodes.
// `node` is the node whose children went past that bound. The glTF import gives every node one
// parent at most and refuses cycles, so only a model built by hand can give this.
struct HierarchyNotATree {
  std::string source;
  std::uint64_t node = 0;
  friend bool operator==(const HierarchyNotATree&, const HierarchyNotATree&) = default;
};

// Why a model's scene gave no document, as data: the glTF spawn keeps the value itself.
using DocumentError = std::variant<SceneOutOfRange, JointOutsideScene, IndexOutOfRange, HierarchyNotATree>;

// A debugging form of the error, for test failures and logs only.
std::string diagnostic_text(const DocumentError& error);
std::ostream& operator<<(std::ostream& out, const DocumentError& error);

// The document of `scene`, else of the model's default scene, else of every parentless node in
// ascending index. Nodes come depth first, parents before children and siblings in their listed
// order, so a scene that names a node and one of its ancestors holds that node twice (planning
// refuses the document then). A node's parent is kept only when the parent is converted too, so a
// scene that names a child node makes it a root. Every index is checked against its list before it
// is followed: nothing past the model's lists is read. The document owns a copy of `source`, which
// the "mesh" and "skin" values and every error carry as well.
std::expected<document::SceneDocument, DocumentError> gltf_to_scene_document(
    const vesk_assets::gltf::model::GltfAsset& asset, std::string_view source, std::optional<std::uint64_t> scene);

}  // namespace vesk_scene::gltf
