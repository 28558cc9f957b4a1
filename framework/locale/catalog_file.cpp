/*
 * Turns catalog text into a CatalogFile: the record reader fills the fields listed in the header's
 * JsonRecord tables, and the JsonCodec specialisation there sends the "messages" value to
 * read_catalog_entries.
 */
#include "framework/locale/catalog_file.h"

namespace vesk_locale {

std::expected<CatalogEntries, vesk_json::JsonError> read_catalog_entries(const vesk_json::JsonNode& messages) {
  if (messages.kind() != vesk_json::JsonKind::object) return std::unexpected(messages.invalid_type("a map"));
  CatalogEntries entries;
  auto walk = messages.for_each_member([&](const vesk_json::JsonMember& member) -> std::expected<void, vesk_json::JsonError> {
    auto entry = member.value.read<Entry>();
    if (!entry) return std::unexpected(entry.error());
    // A key written twice keeps its later entry, as translation tools that append expect.
    entries.insert_or_assign(std::string(member.key), std::move(*entry));
    return {};
  });
  // One entry that does not read fails the whole object, so no partly filled map is returned.
  if (!walk) return std::unexpected(walk.error());
  return entries;
}

std::expected<CatalogFile, vesk_json::JsonError> read_catalog_file(std::string_view text) {
  return vesk_json::record_from_text<CatalogFile>(text);
}

}  // namespace vesk_locale
