#pragma once
// The catalog-1 file: one JSON object per locale with its translations.
//
//   { "$schema": "...", "locale": "zh-Hant-HK", "source_locale": "en",
//     "messages": { "<catalog key>": { "text": "...", ... } or ["text", ...] } }
//
// "$schema" is optional and never compared; other top-level keys and other entry keys are
// ignored. In "messages" a repeated key keeps the later entry.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json/json.h"

namespace vesk_locale {

// What a file without "$schema" is taken to declare.
inline constexpr std::string_view default_catalog_schema = "https://murmel.ai/schema/localization/catalog-1.json";

// One translation. The object form has these keys in any order; the array form gives the values
// in this order and may leave out trailing ones. Only `text` matters for lookup; the rest is kept
// for translation tools.
struct Entry {
  std::string text;  // an MF2 message
  std::optional<std::string> description;
  std::optional<std::string> source_hash;
  std::optional<std::uint32_t> max_length;  // a JSON integer from 0 to 4294967295, or null
  bool pinned = false;                      // true or false; null is refused
  bool operator==(const Entry&) const = default;
};

// Catalog key -> entry, in ascending byte order of the keys.
using CatalogEntries = std::map<std::string, Entry>;

struct CatalogFile {
  std::string schema{default_catalog_schema};
  std::string locale;
  std::string source_locale;
  CatalogEntries messages;
  bool operator==(const CatalogFile&) const = default;
};

// The "messages" object of a catalog file.
std::expected<CatalogEntries, vesk_json::JsonError> read_catalog_entries(const vesk_json::JsonNode& messages);

// A whole catalog file; errors carry the reader's line and column.
std::expected<CatalogFile, vesk_json::JsonError> read_catalog_file(std::string_view text);

}  // namespace vesk_locale

template <>
struct vesk_json::JsonRecord<vesk_locale::Entry> {
  static constexpr std::string_view name = "Entry";
  static constexpr auto fields = std::tuple{
      vesk_json::required("text", &vesk_locale::Entry::text),
      vesk_json::optional("description", &vesk_locale::Entry::description),
      vesk_json::optional("source_hash", &vesk_locale::Entry::source_hash),
      vesk_json::optional("max_length", &vesk_locale::Entry::max_length),
      vesk_json::defaulted("pinned", &vesk_locale::Entry::pinned),
  };
};

template <>
struct vesk_json::JsonCodec<vesk_locale::CatalogEntries> {
  static std::expected<vesk_locale::CatalogEntries, vesk_json::JsonError> read(const vesk_json::JsonNode& node) {
    return vesk_locale::read_catalog_entries(node);
  }
};

template <>
struct vesk_json::JsonRecord<vesk_locale::CatalogFile> {
  static constexpr std::string_view name = "CatalogFile";
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("$schema", &vesk_locale::CatalogFile::schema),
      vesk_json::required("locale", &vesk_locale::CatalogFile::locale),
      vesk_json::required("source_locale", &vesk_locale::CatalogFile::source_locale),
      vesk_json::required("messages", &vesk_locale::CatalogFile::messages),
  };
};
