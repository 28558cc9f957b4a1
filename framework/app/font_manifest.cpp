/*
 * Turns manifest bytes into a FontManifest in two stages, a UTF-8 check and then the JSON reader,
 * and folds a failure of either into ManifestMalformed. The reader follows the record descriptions
 * in the header; the two codecs below handle the shapes those do not describe, an entry that is a
 * string or an object and a pair written as an array.
 */
#include "framework/app/font_manifest.h"

#include "framework/base/utf8.h"

namespace vesk_app {

std::expected<FontManifest, FontError> parse_font_manifest(std::string_view bytes) {
  if (const auto invalid = vesk::first_invalid_utf8(bytes)) {
    return std::unexpected(FontError{FontError::ManifestMalformed{vesk::to_string(*invalid)}});
  }
  auto manifest = vesk_json::record_from_text<FontManifest>(bytes);
  if (!manifest)
    return std::unexpected(FontError{FontError::ManifestMalformed{vesk_json::to_string(manifest.error())}});
  return std::move(*manifest);
}

}  // namespace vesk_app

using vesk_app::ChunkRange;
using vesk_app::FallbackFace;

std::expected<FallbackFace, vesk_json::JsonError> vesk_json::JsonCodec<FallbackFace>::read(const JsonNode& node) {
  if (node.kind() == JsonKind::string) return FallbackFace{FallbackFace::Path{std::string(node.as_string())}};
  if (node.kind() == JsonKind::object) {
    // An object is committed to the language form, so its own error is returned instead of the
    // no-variant message below.
    auto lang = read_as_record<FallbackFace::Lang>(node);
    if (!lang) return std::unexpected(std::move(lang.error()));
    return FallbackFace{std::move(*lang)};
  }
  return std::unexpected(node.error("data did not match any variant of untagged enum FallbackFace"));
}

std::expected<ChunkRange, vesk_json::JsonError> vesk_json::JsonCodec<ChunkRange>::read(const JsonNode& node) {
  constexpr std::string_view kExpected = "an array of length 2";
  if (node.kind() != JsonKind::array) return std::unexpected(node.invalid_type(kExpected));
  // Too few elements must be refused before element 0 and 1 are read, while a surplus is reported
  // only after both have parsed: [1, "x", 3] fails on its second element, not on its length.
  if (node.size() < 2)
    return std::unexpected(node.error(fmt::format("invalid length {}, expected {}", node.size(), kExpected)));
  const auto first = node.element(0).read<std::uint32_t>();
  if (!first) return std::unexpected(first.error());
  const auto last = node.element(1).read<std::uint32_t>();
  if (!last) return std::unexpected(last.error());
  // The record rule for an array with elements to spare.
  if (node.size() > 2) return std::unexpected(node.error(detail::surplus_length_message(node.size())));
  return ChunkRange{*first, *last};
}
