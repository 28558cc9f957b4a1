/*
 * Turns file bytes into one asset: a packed document is unwrapped first, anything else is sorted
 * into GLB or plain JSON, parsed, gated and sent through the conversion stages. The packed path
 * calls back into import_gltf for the document it carries, so the two functions call each other.
 * Later stages lean on earlier results: the buffers feed materials, meshes, skins and animations,
 * the light count goes to the nodes, and the nodes go to springs and scenes. An error returns at
 * once, and the half-filled local asset goes with it.
 */
#include "framework/assets/gltf/import_gltf.h"

#include <optional>
#include <string_view>
#include <utility>

#include "framework/assets/gltf/animation_convert.h"
#include "framework/assets/gltf/camera_convert.h"
#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/glb_container.h"
#include "framework/assets/gltf/import_buffers.h"
#include "framework/assets/gltf/import_gates.h"
#include "framework/assets/gltf/lights.h"
#include "framework/assets/gltf/material.h"
#include "framework/assets/gltf/material_import_state.h"
#include "framework/assets/gltf/mesh_assembly.h"
#include "framework/assets/gltf/node_hierarchy.h"
#include "framework/assets/gltf/packed/packed_document.h"
#include "framework/assets/gltf/packed/packed_model.h"
#include "framework/assets/gltf/scene_convert.h"
#include "framework/assets/gltf/skin_import.h"
#include "framework/assets/gltf/spring_import.h"
#include "framework/assets/import_context.h"

namespace vesk_assets::gltf {

namespace import_gltf_detail {

// Holds views and owns nothing, so the memory behind them must outlast it. bin stays unset for
// plain JSON.
struct DocumentInput {
  std::string_view json;
  std::optional<std::span<const std::uint8_t>> bin;
};

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  // The size test comes first so that a file shorter than the prefix is never read past its end.
  return bytes.size() >= prefix.size() &&
         std::string_view(reinterpret_cast<const char*>(bytes.data()), prefix.size()) == prefix;
}

// A JSON document is "{"-led after blanks, or starts with a byte-order mark (dropped). An array
// at the top level is no glTF document, so only "{" gets to the reader.
std::optional<std::string_view> json_document_text(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) return text.substr(3);
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  // Empty or all-blank input has no first character and is turned down here, as is "[1]". Text
  // that passes keeps its leading blanks.
  if (first == std::string_view::npos || text[first] != '{') return std::nullopt;
  return text;
}

std::expected<DocumentInput, GltfError> detect_input(std::span<const std::uint8_t> bytes) {
  // Once the magic matches, a failed split is final: the bytes are not tried again as JSON.
  if (starts_with(bytes, "glTF")) {
    auto chunks = split_glb(bytes);
    if (!chunks) return std::unexpected(std::move(chunks.error()));
    return DocumentInput{chunks->json, chunks->bin};
  }
  if (auto text = json_document_text(bytes)) return DocumentInput{*text, std::nullopt};
  return std::unexpected(GltfError{errors::NotGltf{}});
}

// The nested document is imported with the same settings and context, so its neighbouring files
// are this import's dependencies; its own error comes back as it is.
std::expected<model::GltfAsset, GltfError> import_packed_document(std::span<const std::uint8_t> bytes,
                                                                  const GltfImportSettings& settings,
                                                                  ImportContext& context) {
  auto decoded = packed_model::decode_packed_document(
      bytes, [&](std::span<const std::uint8_t> nested) { return import_gltf(nested, settings, context); });
  if (decoded) return std::move(*decoded);
  // The error is either a message from the packed layer, which gets a prefix and becomes a
  // container error, or a GltfError from the nested import. The std::get below counts on there
  // being no third case.
  if (auto* message = std::get_if<packed_model::PackedMeshMessage>(&decoded.error())) {
    return std::unexpected(GltfError{errors::Container{"packed mesh: " + message->text}});
  }
  return std::unexpected(std::move(std::get<GltfError>(decoded.error())));
}

}  // namespace import_gltf_detail

std::expected<model::GltfAsset, GltfError> import_gltf(std::span<const std::uint8_t> bytes,
                                                       const GltfImportSettings& settings,
                                                       ImportContext& context) {
  // Packed input leaves here, so its gates and stages run through the callback and not in this
  // call.
  if (packed_model::is_packed_document(bytes)) return import_gltf_detail::import_packed_document(bytes, settings, context);
  auto input = import_gltf_detail::detect_input(bytes);
  if (!input) return std::unexpected(std::move(input.error()));
  auto root = read_gltf_root(input->json);
  // The JSON reader has an error type of its own, so its text is wrapped; the later stages already
  // fail with a GltfError.
  if (!root) return std::unexpected(GltfError{errors::Json{vesk_json::to_string(root.error())}});
  // Runs before context is used, so a document refused here has read no neighbouring file.
  if (auto gates = check_document_gates(*root); !gates) return std::unexpected(std::move(gates.error()));

  model::GltfAsset asset;
  asset.extensions_used = root->extensions_used;
  // An unread extension that is merely used is recorded and the import goes on; a required one has
  // already ended it at the gates.
  asset.ignored_extensions = ignored_extensions(*root);

  // 1. Buffers and buffer views.
  auto buffers = resolve_buffers(*root, input->bin, context);
  // The error is passed on as it is, as in the stages below. The buffers themselves stay a local
  // and never enter the asset.
  if (!buffers) return std::unexpected(std::move(buffers.error()));
  // 2. Materials and their textures.
  {
    // The state gathers textures and warnings while the materials convert. Its own scope ends it
    // right after both lists are moved out, so no later stage can use the emptied state.
    MaterialImportState material_state(*root, *buffers, context, settings);
    auto materials = convert_materials(material_state);
    if (!materials) return std::unexpected(std::move(materials.error()));
    asset.materials = std::move(*materials);
    asset.textures = std::move(material_state.textures);
    // Assigned, not appended, because this is the first stage to write warnings. Meshes, springs
    // and animations are handed asset.warnings afterwards; run ahead of this block, their entries
    // would be overwritten.
    asset.warnings = std::move(material_state.warnings);
  }
  // 3. Meshes.
  auto meshes = import_meshes(*root, *buffers, root->materials.size(), settings, asset.warnings);
  if (!meshes) return std::unexpected(std::move(meshes.error()));
  asset.meshes = std::move(*meshes);
  // 4. Punctual lights.
  auto lights = read_punctual_lights(root->extensions);
  if (!lights) return std::unexpected(std::move(lights.error()));
  asset.lights = std::move(*lights);
  // 5. Nodes with their parent links.
  auto nodes = build_node_list(*root, asset.lights.size());
  if (!nodes) return std::unexpected(std::move(nodes.error()));
  asset.nodes = std::move(*nodes);
  // 6. Spring bones.
  auto springs = import_springs(root->extensions, asset.nodes, asset.nodes.size(), asset.warnings);
  if (!springs) return std::unexpected(std::move(springs.error()));
  asset.spring_colliders = std::move(springs->colliders);
  asset.spring_chains = std::move(springs->chains);
  // 7. Scenes.
  auto scenes = convert_scenes(*root, asset.nodes);
  if (!scenes) return std::unexpected(std::move(scenes.error()));
  asset.scenes = std::move(*scenes);
  // 8. The default scene.
  auto scene = default_scene(*root);
  if (!scene) return std::unexpected(std::move(scene.error()));
  asset.scene = *scene;
  // 9. Skins.
  auto skins = import_skins(*root, *buffers);
  // The stage order also settles which error is reported: with both a bad skin and a bad camera,
  // the import fails on the skin.
  if (!skins) return std::unexpected(std::move(skins.error()));
  asset.skins = std::move(*skins);
  // 10. Animations.
  auto animations = convert_animations(*root, *buffers, asset.warnings);
  if (!animations) return std::unexpected(std::move(animations.error()));
  // This is the last stage given asset.warnings, so the list is complete from here on.
  asset.animations = std::move(*animations);
  // 11. Cameras.
  auto cameras = convert_cameras(*root);
  if (!cameras) return std::unexpected(std::move(cameras.error()));
  asset.cameras = std::move(*cameras);
  // 12. Material features the renderer lacks.
  asset.unsupported_features = unsupported_material_features(asset.materials, settings.renderer_features);
  // 13. The asset, from the parts above.
  return asset;
}

}  // namespace vesk_assets::gltf
