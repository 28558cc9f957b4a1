#pragma once
// The release feed (feed.json next to the feed address): which release is current, per
// platform, with the files that carry it. Only read after its signature has been verified.
//
// Reading rules, the same for the three records: keys match exactly, unknown keys are skipped, a
// key given twice is "duplicate field `<key>`", a missing required key "missing field `<key>`";
// inside "platforms" and "deltas" a repeated key keeps its last value. A record may also be an
// array of its values in table order, where trailing defaulted entries ("notes", "platforms",
// "deltas") may be left off but "full" may not (it may be null).
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/json/record.h"
#include "framework/update/release_kinds.h"

namespace vesk_update {

// One downloadable file.
struct Artifact {
  std::string file;  // a name next to the feed, or a complete URL (any text containing "://")
  ArtifactKind kind = ArtifactKind::bundle;
  std::uint64_t size = 0;  // exact length in bytes
  std::string blake3;      // 64 lowercase hexadecimal digits
  std::string signature;   // Base64 of the 64-byte Ed25519 signature of the file
  bool operator==(const Artifact&) const = default;
};

// The release for one platform ("<os>-<arch>").
struct PlatformRelease {
  std::optional<Artifact> full;                // the complete release
  std::map<std::string, Artifact> deltas;      // installed version -> package to this release
  bool operator==(const PlatformRelease&) const = default;
};

struct Feed {
  std::string app_id;
  std::string version;  // Semantic Versioning 2.0.0 text
  std::string notes;
  std::map<std::string, PlatformRelease> platforms;
  bool operator==(const Feed&) const = default;
};

// The exact bytes of feed.json as a Feed; anything but white space after the value is an error.
// The error is the JSON reader's, with its position.
std::expected<Feed, vesk_json::JsonError> parse_feed(std::string_view bytes);

// Where the file `name` is fetched from: `name` itself when it contains "://", else `feed_url`
// without its trailing slashes, "/" and `name`.
std::string feed_file_url(std::string_view feed_url, std::string_view name);

}  // namespace vesk_update

template <>
struct vesk_json::JsonRecord<vesk_update::Artifact> {
  using T = vesk_update::Artifact;
  static constexpr std::string_view name = "Artifact";
  static constexpr auto fields = std::tuple{
      vesk_json::required("file", &T::file),     vesk_json::required("kind", &T::kind),
      vesk_json::required("size", &T::size),     vesk_json::required("blake3", &T::blake3),
      vesk_json::required("signature", &T::signature),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_update::PlatformRelease> {
  using T = vesk_update::PlatformRelease;
  static constexpr std::string_view name = "PlatformRelease";
  static constexpr auto fields = std::tuple{
      vesk_json::optional("full", &T::full),
      vesk_json::defaulted("deltas", &T::deltas),
  };
};

// The record rules, except that the array form must hold "full" (null allowed): the module's
// optional fields may be left off at the end of an array.
template <>
struct vesk_json::JsonCodec<vesk_update::PlatformRelease> {
  static std::expected<vesk_update::PlatformRelease, vesk_json::JsonError> read(const vesk_json::JsonNode& node);
  static void write(vesk_json::JsonWriter& out, const vesk_update::PlatformRelease& release) {
    vesk_json::write_as_record(out, release);
  }
};

template <>
struct vesk_json::JsonRecord<vesk_update::Feed> {
  using T = vesk_update::Feed;
  static constexpr std::string_view name = "Feed";
  static constexpr auto fields = std::tuple{
      vesk_json::required("app_id", &T::app_id),
      vesk_json::required("version", &T::version),
      vesk_json::defaulted("notes", &T::notes),
      vesk_json::defaulted("platforms", &T::platforms),
  };
};
