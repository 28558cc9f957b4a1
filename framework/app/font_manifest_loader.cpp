/*
 * Builds a FontStack from the manifest: the asset bytes are parsed, then primary faces, families
 * and fallbacks load in that order through the same single-face loader, and the roles are attached
 * last. The stack stays a local value until the end, so returning at the first error drops
 * whatever was built. A null server or an unreadable manifest is no error and gives the stack made
 * without primary faces. The last function keeps one such result for the whole process.
 */
#include "framework/app/font_manifest_loader.h"

#include <algorithm>
#include <utility>

#include "framework/app/font_manifest.h"
#include "framework/assets/default_asset_server.h"
#include "framework/text/font_request.h"
#include "framework/text/fonts/cjk_class.h"
#include "framework/text/text_error.h"

namespace vesk_app {
namespace {

using vesk_text::FontStack;

// Compares the last four bytes with ".fnt", lowering A to Z by hand so that no locale plays a
// part: "ui/A.FNT" matches. The length check also keeps the substr start from wrapping below zero.
bool names_bitmap_font(std::string_view path) {
  constexpr std::string_view kExtension = ".fnt";
  if (path.size() < kExtension.size()) return false;
  const std::string_view tail = path.substr(path.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char c, char lower) {
    return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == lower;
  });
}

std::unexpected<FontError> undrawable_face(std::string_view path, std::string reason) {
  return std::unexpected(FontError{FontError::FaceUndrawable{std::string(path), std::move(reason)}});
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_asset_bytes(const vesk_assets::AssetServer& server,
                                                          std::string_view path) {
  const auto parsed = vesk_assets::AssetPath::parse(path);
  if (!parsed) return std::nullopt;
  const auto bytes = vesk_assets::read_asset_bytes(server, *parsed);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->data(), bytes->data() + bytes->size());
}

std::expected<vesk_text::LoadedFace, FontError> load_face_file(std::string_view path,
                                                               const vesk_assets::AssetServer& server) {
  auto bytes = read_asset_bytes(server, path);
  // Reading comes before the extension check, so a ".fnt" path that does not exist is reported as
  // unreadable, not as an undrawable bitmap font.
  if (!bytes) return std::unexpected(FontError{FontError::FaceUnreadable{std::string(path)}});
  if (names_bitmap_font(path)) return undrawable_face(path, std::string(kBitmapFontReason));
  auto face = vesk_text::face_from_bytes(std::move(*bytes));
  if (!face) {
    // The loader's own error is not passed on; every parse failure gets the text of
    // InvalidOutline.
    const vesk_text::TextError no_outline{vesk_text::TextError::InvalidOutline{}};
    return undrawable_face(path, vesk_text::to_string(no_outline));
  }
  return std::move(*face);
}

std::expected<vesk_text::FaceList, FontError> load_face_files(const std::vector<std::string>& paths,
                                                              const vesk_assets::AssetServer& server) {
  vesk_text::FaceList faces;
  faces.reserve(paths.size());
  for (const std::string& path : paths) {
    auto face = load_face_file(path, server);
    if (!face) return std::unexpected(std::move(face.error()));
    faces.push_back(std::move(*face));
  }
  return faces;
}

std::expected<FontStack, FontError> load_font_manifest_from(const std::shared_ptr<vesk_assets::AssetServer>& server) {
  if (!server) return FontStack::make(std::nullopt);
  const auto bytes = read_asset_bytes(*server, kFontManifestPath);
  if (!bytes) return FontStack::make(std::nullopt);
  auto manifest = parse_font_manifest(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!manifest) return std::unexpected(std::move(manifest.error()));

  auto primary = load_face_files(manifest->ui, *server);
  if (!primary) return std::unexpected(std::move(primary.error()));
  // An empty `ui` list is passed as no primary faces at all, the same as when there is no
  // manifest, and never as a list with nothing in it.
  FontStack stack = FontStack::make(primary->empty() ? std::nullopt : std::optional(std::move(*primary)));

  for (const auto& [name, paths] : manifest->families) {
    auto faces = load_face_files(paths, *server);
    if (!faces) return std::unexpected(std::move(faces.error()));
    // A family without paths is skipped before the stack is touched, so an entry already held
    // under its key stays.
    if (faces->empty()) continue;
    const std::uint64_t key = vesk_text::font_family_key(name);
    // Erasing first keeps one entry per key. Should two names give the same key, the one later in
    // the map's order wins.
    std::erase_if(stack.families, [key](const vesk_text::FamilyEntry& entry) { return entry.key == key; });
    stack.families.push_back(vesk_text::FamilyEntry{key, {std::move(*faces)}});
    // Replaces the pointer instead of changing the registry, so anyone sharing the earlier one
    // keeps it as it was.
    stack.registry = std::make_shared<vesk_text::FamilyRegistry>();
  }

  for (const FallbackFace& fallback : manifest->fallback) {
    const auto* lang = std::get_if<FallbackFace::Lang>(&fallback.face);
    const std::string& path = lang ? lang->path : std::get<FallbackFace::Path>(fallback.face).path;
    auto face = load_face_file(path, *server);
    if (!face) return std::unexpected(std::move(face.error()));
    // Only the language form carries a tag to classify; a plain path gets kCjkNone.
    const vesk_text::CjkClass cjk_class = lang ? vesk_text::cjk_class_of_locale(lang->lang) : vesk_text::kCjkNone;
    stack.fallbacks.push_back(vesk_text::FallbackEntry{{std::move(*face)}, cjk_class});
  }

  // Once a manifest has been read the roles pointer is non-null: a manifest without `roles` gets
  // an empty FontRoles.
  stack.roles =
      std::make_shared<vesk_text::FontRoles>(manifest->roles ? std::move(*manifest->roles) : vesk_text::FontRoles{});
  return stack;
}

std::expected<FontStack, FontError> load_font_manifest() {
  // The asset source is looked up inside this one initialisation, so it has to be in place before
  // the first call. A source or manifest that appears later is not picked up.
  static const std::expected<FontStack, FontError> result = load_font_manifest_from(vesk_assets::global_asset_source());
  return result;
}

}  // namespace vesk_app
