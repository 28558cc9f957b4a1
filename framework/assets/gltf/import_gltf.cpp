#include "framework/assets/gltf/import_gltf.h"

#include <optional>
#include <string_view>
#include <utility>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/glb_container.h"
#include "framework/assets/gltf/import_buffers.h"
#include "framework/assets/gltf/import_gates.h"
#include "framework/assets/gltf/packed/packed_model.h"
#include "framework/assets/import_context.h"

namespace vesk_assets::gltf {

namespace import_gltf_detail {

struct DocumentInput {
  std::string_view json;
  std::optional<std::span<const std::uint8_t>> bin;
};

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::string_view(reinterpret_cast<const char*>(bytes.data()), prefix.size()) == prefix;
}

// A JSON document is "{"-led after blanks, or starts with a byte-order mark (dropped). An array
// at the top level is no glTF document, so only "{" gets to the reader.
std::optional<std::string_view> json_document_text(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) return text.substr(3);
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || text[first] != '{') return std::nullopt;
  return text;
}

std::expected<DocumentInput, GltfError> detect_input(std::span<const std::uint8_t> bytes) {
  // Packed model documents are read by their own path, which is not wired in yet.
  if (packed_model::is_packed_document(bytes)) return std::unexpected(GltfError{errors::NotGltf{}});
  if (starts_with(bytes, "glTF")) {
    auto chunks = split_glb(bytes);
    if (!chunks) return std::unexpected(std::move(chunks.error()));
    return DocumentInput{chunks->json, chunks->bin};
  }
  if (auto text = json_document_text(bytes)) return DocumentInput{*text, std::nullopt};
  return std::unexpected(GltfError{errors::NotGltf{}});
}

}  // namespace import_gltf_detail

std::expected<model::GltfAsset, GltfError> import_gltf(std::span<const std::uint8_t> bytes,
                                                       [[maybe_unused]] const GltfImportSettings& settings,
                                                       ImportContext& context) {
  auto input = import_gltf_detail::detect_input(bytes);
  if (!input) return std::unexpected(std::move(input.error()));
  auto root = read_gltf_root(input->json);
  if (!root) return std::unexpected(GltfError{errors::Json{vesk_json::to_string(root.error())}});
  if (auto gates = check_document_gates(*root); !gates) return std::unexpected(std::move(gates.error()));

  model::GltfAsset asset;
  asset.extensions_used = root->extensions_used;
  asset.ignored_extensions = ignored_extensions(*root);

  // 1. Buffers and buffer views.
  auto buffers = resolve_buffers(*root, input->bin, context);
  if (!buffers) return std::unexpected(std::move(buffers.error()));
  // 2. Materials and their textures.
  // 3. Meshes.
  // 4. Punctual lights.
  // 5. Nodes with their parent links.
  // 6. Spring bones.
  // 7. Scenes.
  // 8. The default scene.
  // 9. Skins.
  // 10. Animations.
  // 11. Cameras.
  // 12. Material features the renderer lacks.
  // 13. The asset, from the parts above.
  return asset;
}

}  // namespace vesk_assets::gltf
