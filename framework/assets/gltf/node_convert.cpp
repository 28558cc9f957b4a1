/*
 * Turns one document node into the asset's node, stopping at the first reference that is out of
 * range. The mesh, skin and camera are checked against the root's lists; the light is first read
 * from the node's extension and then checked against the caller's count. Only after that are the
 * fields filled in, so a failure never yields a partly converted node.
 */
#include "framework/assets/gltf/node_convert.h"

#include <string>

#include <fmt/format.h>

#include "framework/assets/gltf/node_light.h"
#include "framework/assets/gltf/node_transform.h"
#include "framework/base/fatal.h"

namespace vesk_assets::gltf {

namespace node_convert_detail {

// An absent reference passes. With `len` 2 the indices 0 and 1 are accepted and 2 is an error;
// with `len` 0 any index is.
std::expected<void, GltfError> check_reference(const std::optional<Index>& index, const char* kind, std::size_t len) {
  if (index && *index >= len) return std::unexpected(GltfError{errors::Index{kind, *index, len}});
  return {};
}

}  // namespace node_convert_detail

std::expected<model::GltfNode, GltfError> convert_node(const Node& node, Index position, const Root& root,
                                                       std::size_t light_count,
                                                       std::span<const std::optional<Index>> parents) {
  using node_convert_detail::check_reference;
  // The table comes from the same node list; a shorter one is a caller's fault, not the file's.
  if (position >= parents.size()) vesk::fatal("gltf: node position past the parent table");
  if (auto ok = check_reference(node.mesh, "mesh", root.meshes.size()); !ok) return std::unexpected(ok.error());
  if (auto ok = check_reference(node.skin, "skin", root.skins.size()); !ok) return std::unexpected(ok.error());
  if (auto ok = check_reference(node.camera, "camera", root.cameras.size()); !ok) return std::unexpected(ok.error());

  // Two layers: the outer one fails when the extension does not read, the inner one is empty when
  // the node has no light link, which is no error.
  auto link = read_node_light(node.extensions);
  if (!link) {
    return std::unexpected(GltfError{errors::Extension{std::string(kNodeLightExtension),
                                                       fmt::format("node {}", position), link.error().message}});
  }
  std::optional<Index> light;
  if (*link) light = (*link)->light;
  if (auto ok = check_reference(light, "light", light_count); !ok) return std::unexpected(ok.error());

  const vesk_math::Transform3d transform = node_local_transform(node);
  model::GltfNode out;
  out.name = node.name;
  out.parent = parents[position];
  // Children are copied unchecked here; build_parent_table has already refused any out of range
  // when the call comes from build_node_list.
  out.children.assign(node.children.begin(), node.children.end());
  out.translation = transform.translation;
  out.rotation = transform.rotation;
  out.scale = transform.scale;
  out.mesh = node.mesh;
  out.skin = node.skin;
  out.camera = node.camera;
  out.light = light;
  out.weights = node.weights;
  return out;
}

}  // namespace vesk_assets::gltf
