#pragma once
// Decoding a packed model file into the imported model. The glTF import calls this for input that
// is_packed_document accepts, passing itself as the import of the nested texture document, and
// turns a message into its container error as "packed mesh: <message>"; the nested import's own
// error comes back unchanged. Nothing of a failed decode is returned.
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf::packed_model {

// A failure of the packed file itself: the text that follows "packed mesh: ".
struct PackedMeshMessage {
  std::string text;
  friend bool operator==(const PackedMeshMessage&, const PackedMeshMessage&) = default;
};

template <class NestedError>
using PackedDocumentError = std::variant<PackedMeshMessage, NestedError>;

// The file up to its nested document: the magic checked, the body read, every primitive's
// geometry restored from its stream, and the nested document found not to be a packed one.
struct RestoredPackedDocument {
  model::GltfAsset model;
  std::vector<std::uint8_t> texture_document;
};
std::expected<RestoredPackedDocument, std::string> restore_packed_document(std::span<const std::uint8_t> file);

// The nested document's materials, textures and unsupported features in place of the model's
// own, then the model's validation.
std::expected<model::GltfAsset, std::string> adopt_texture_document(model::GltfAsset model, model::GltfAsset nested);

// `import_nested(bytes)` imports the nested GLB or glTF JSON document and gives
// std::expected<GltfAsset, E>; E is passed on unchanged.
template <class ImportNested>
auto decode_packed_document(std::span<const std::uint8_t> file, ImportNested&& import_nested)
    -> std::expected<model::GltfAsset,
                     PackedDocumentError<typename std::invoke_result_t<ImportNested&, std::span<const std::uint8_t>>::error_type>> {
  using NestedError = typename std::invoke_result_t<ImportNested&, std::span<const std::uint8_t>>::error_type;
  using Failure = PackedDocumentError<NestedError>;
  std::expected<RestoredPackedDocument, std::string> restored = restore_packed_document(file);
  if (!restored) return std::unexpected(Failure(std::in_place_index<0>, PackedMeshMessage{std::move(restored.error())}));
  auto nested = std::invoke(import_nested, std::span<const std::uint8_t>(restored->texture_document));
  if (!nested) return std::unexpected(Failure(std::in_place_index<1>, std::move(nested.error())));
  std::expected<model::GltfAsset, std::string> adopted =
      adopt_texture_document(std::move(restored->model), std::move(*nested));
  if (!adopted) return std::unexpected(Failure(std::in_place_index<0>, PackedMeshMessage{std::move(adopted.error())}));
  return std::move(*adopted);
}

}  // namespace vesk_assets::gltf::packed_model
