/*
 * Parses feed bytes through the record tables in the header and builds the address a listed file
 * is fetched from; PlatformRelease alone gets its own reader, for one array case.
 */
#include "framework/update/feed.h"

namespace vesk_update {

std::expected<Feed, vesk_json::JsonError> parse_feed(std::string_view bytes) {
  return vesk_json::record_from_text<Feed>(bytes);
}

std::string feed_file_url(std::string_view feed_url, std::string_view name) {
  if (name.find("://") != std::string_view::npos) return std::string(name);
  while (!feed_url.empty() && feed_url.back() == '/') feed_url.remove_suffix(1);
  std::string url(feed_url);
  url += '/';
  url += name;
  return url;
}

}  // namespace vesk_update

std::expected<vesk_update::PlatformRelease, vesk_json::JsonError>
vesk_json::JsonCodec<vesk_update::PlatformRelease>::read(const vesk_json::JsonNode& node) {
  // Both fields may be left off an array's end, so the record reader would accept [] as a release
  // without files; [null] still passes.
  if (node.kind() == vesk_json::JsonKind::array && node.size() == 0) {
    return std::unexpected(node.error(vesk_json::detail::array_length_message(
        0, vesk_json::JsonRecord<vesk_update::PlatformRelease>::name,
        vesk_json::detail::field_count<vesk_update::PlatformRelease>)));
  }
  return vesk_json::read_as_record<vesk_update::PlatformRelease>(node);
}
