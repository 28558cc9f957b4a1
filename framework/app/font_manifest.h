#pragma once
// The font manifest, `vesk-fonts/manifest.json` under the asset root: the fonts the application
// ships, as asset paths relative to that root (a source name and "://" may come first).
//
//   {"ui": ["fonts/Inter.ttf"],
//    "families": {"Mono": ["fonts/Mono.ttf"]},
//    "fallback": ["fonts/Symbols.ttf", {"path": "fonts/NotoSansJP.otf", "lang": "ja"}],
//    "chunks": [{"file": "fonts/Han-1.ttf", "ranges": [[19968, 20479]]}],
//    "roles": {"base": {"body": {"family": "Inter", "weight": 400, "style": "normal"}},
//              "locales": {"ja": {"body": {"family": "Noto Sans JP"}}}}}
//
// The root, a chunk and the roles refuse keys they do not know; a role's face and a language
// fallback skip them. The root, chunks, roles and faces may also be arrays that give their fields
// by position. In the maps a repeated key keeps its last value, and they are walked in the byte
// order of their keys.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "framework/app/font_error.h"
#include "framework/json/json.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_app {

// A fallback face: a plain path serves every locale, a language one the locale of its tag.
struct FallbackFace {
  struct Path {
    std::string path;
    bool operator==(const Path&) const = default;
  };
  struct Lang {
    std::string path;
    std::string lang;  // a locale tag such as "ja" or "zh-Hant-HK"
    bool operator==(const Lang&) const = default;
  };
  std::variant<Path, Lang> face;
  bool operator==(const FallbackFace&) const = default;
};

// The first and last code point of a range, as a two-number array.
struct ChunkRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool operator==(const ChunkRange&) const = default;
};

// A font split into files by code-point ranges: validated, otherwise unused.
struct FontChunk {
  std::string file;
  std::vector<ChunkRange> ranges;
  bool operator==(const FontChunk&) const = default;
};

struct FontManifest {
  std::vector<std::string> ui;
  std::vector<FallbackFace> fallback;
  std::vector<FontChunk> chunks;
  std::map<std::string, std::vector<std::string>> families;
  std::optional<vesk_text::FontRoles> roles;
};

// The manifest in `bytes`, or `ManifestMalformed`: bytes that are not UTF-8 give the decoder's
// text, anything the reader refuses its message and position.
std::expected<FontManifest, FontError> parse_font_manifest(std::string_view bytes);

}  // namespace vesk_app

template <>
struct vesk_json::JsonRecord<vesk_app::FontManifest> {
  using T = vesk_app::FontManifest;
  static constexpr std::string_view name = "FontManifest";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("ui", &T::ui),
      vesk_json::defaulted("families", &T::families),
      vesk_json::defaulted("fallback", &T::fallback),
      vesk_json::defaulted("chunks", &T::chunks),
      vesk_json::optional("roles", &T::roles),
  };
};

// The language form's own rules: both keys required, other keys skipped.
template <>
struct vesk_json::JsonRecord<vesk_app::FallbackFace::Lang> {
  using T = vesk_app::FallbackFace::Lang;
  static constexpr std::string_view name = "Lang";
  static constexpr auto fields = std::tuple{
      vesk_json::required("path", &T::path),
      vesk_json::required("lang", &T::lang),
  };
};

// A string is a plain path, an object the language form; nothing else (an array included) matches.
template <>
struct vesk_json::JsonCodec<vesk_app::FallbackFace> {
  static std::expected<vesk_app::FallbackFace, vesk_json::JsonError> read(const vesk_json::JsonNode& node);
};

// Exactly two u32.
template <>
struct vesk_json::JsonCodec<vesk_app::ChunkRange> {
  static std::expected<vesk_app::ChunkRange, vesk_json::JsonError> read(const vesk_json::JsonNode& node);
};

template <>
struct vesk_json::JsonRecord<vesk_app::FontChunk> {
  using T = vesk_app::FontChunk;
  static constexpr std::string_view name = "FontChunk";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::required("file", &T::file),
      vesk_json::required("ranges", &T::ranges),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_text::FontRoles> {
  using T = vesk_text::FontRoles;
  static constexpr std::string_view name = "FontRoles";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("base", &T::base),
      vesk_json::defaulted("locales", &T::locales),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_text::FontFace> {
  using T = vesk_text::FontFace;
  static constexpr std::string_view name = "FontFace";
  static constexpr auto fields = std::tuple{
      vesk_json::required("family", &T::family),
      vesk_json::optional("weight", &T::weight),
      vesk_json::optional("style", &T::style),
  };
};

template <>
struct vesk_json::JsonEnum<vesk_text::FontStyle> {
  static constexpr std::array names = {
      vesk_json::EnumName{vesk_text::FontStyle::Normal, "normal"},
      vesk_json::EnumName{vesk_text::FontStyle::Italic, "italic"},
  };
};
