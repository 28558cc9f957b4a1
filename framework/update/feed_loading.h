#pragma once
// Fetching the feed files and artifacts through the application's fetcher, and loading the feed:
// nothing from the server is parsed before its signature is verified.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "framework/update/feed.h"
#include "framework/update/fetcher.h"
#include "framework/update/update_error.h"

namespace vesk_update {

// The most a feed file may hold: feed.json is a few KiB in practice, its signature 88 bytes.
inline constexpr std::uint64_t max_feed_bytes = 1u << 20;
inline constexpr std::uint64_t max_feed_signature_bytes = 4u << 10;

// Fetches `name` (a file next to the feed, or a URL) with at most `byte_limit` bytes. A non-empty
// `label` sets the phase to Downloading first and reports progress against `total`; an empty one
// changes nothing in the status. Returns the fetcher's result unchanged.
std::expected<std::string, UpdateError> fetch_feed_file(const UpdateWorker& worker, std::string_view name,
                                                        std::uint64_t total, std::uint64_t byte_limit,
                                                        std::string_view label);

// feed.json, then feed.json.sig (only when feed.json came), the signature verified with the
// configured key (NotSigned "feed.json"), and only then the feed parsed (Feed with the reader's
// message).
std::expected<Feed, UpdateError> load_feed(const UpdateWorker& worker);

}  // namespace vesk_update
