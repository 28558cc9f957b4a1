#pragma once
// What can go wrong between asking for an asset and having its bytes: a bad path, or a source
// that cannot deliver. The texts end with the action that fixes the problem where there is one.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "framework/assets/asset_path.h"
#include "framework/assets/importer_error.h"

namespace vesk_assets {

// The failure of one asset source. Paths are the path part as the source saw it (no source
// name); paths and source names show quoted, messages and pack names plainly.
struct SourceError {
  // The source lacks the path: the server may ask another source.
  struct NotFound {
    std::string path;
    bool operator==(const NotFound&) const = default;
  };
  struct GenerateFailed {
    std::string path;
    std::string message;
    bool operator==(const GenerateFailed&) const = default;
  };
  struct ReadFailed {
    std::string path;
    std::string message;
    bool operator==(const ReadFailed&) const = default;
  };
  // "<default>" when a path without a source finds no default source.
  struct SourceNotRegistered {
    std::string source;
    bool operator==(const SourceNotRegistered&) const = default;
  };
  struct WatchFailed {
    std::string message;
    bool operator==(const WatchFailed&) const = default;
  };
  struct StillDownloading {
    std::string path;
    bool operator==(const StillDownloading&) const = default;
  };
  struct PackNotInstalled {
    std::string path;
    std::string pack;
    bool operator==(const PackNotInstalled&) const = default;
  };
  using Kind = std::variant<NotFound, GenerateFailed, ReadFailed, SourceNotRegistered, WatchFailed,
                            StillDownloading, PackNotInstalled>;

  Kind kind;
  bool operator==(const SourceError&) const = default;
};

// "asset "a.png" does not exist in its source", "asset "a.png" could not be read: <message>",
// "asset source "dlc" is not registered; add it with AssetServerBuilder::source", ...
std::string to_string(const SourceError& error);

// The error of a request for an asset.
struct AssetError {
  struct InvalidPath {
    PathError error;
    bool operator==(const InvalidPath&) const = default;
  };
  struct Source {
    SourceError error;
    AssetPath path;  // the path that was being read
    bool operator==(const Source&) const = default;
  };
  // No registered importer produces the requested type from any of the extensions tried.
  struct NoImporter {
    std::vector<std::string> extensions;  // in the order tried
    AssetPath path;
    std::string_view type_name;  // static text: the requested type's full name
    bool operator==(const NoImporter&) const = default;
  };
  struct ImporterNotRegistered {
    std::string_view importer;  // static text
    bool operator==(const ImporterNotRegistered&) const = default;
  };
  struct ImportFailed {
    AssetPath path;
    std::string_view importer;  // static text
    SharedImporterError error;  // compared by identity: the same failure, not an equal one
    bool operator==(const ImportFailed&) const = default;
  };
  using Kind = std::variant<InvalidPath, Source, NoImporter, ImporterNotRegistered, ImportFailed>;

  Kind kind;
  bool operator==(const AssetError&) const = default;
};

// InvalidPath: the path error's text. Source: the path's text form, ": ", the source error's text.
// NoImporter lists the extensions as ["atlas.json", "json"]; ImportFailed is
// "<path>: <importer> failed: <the importer error's message>".
std::string to_string(const AssetError& error);

}  // namespace vesk_assets

template <>
struct fmt::formatter<vesk_assets::SourceError> : fmt::formatter<std::string_view> {
  auto format(const vesk_assets::SourceError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_assets::to_string(error), ctx);
  }
};

template <>
struct fmt::formatter<vesk_assets::AssetError> : fmt::formatter<std::string_view> {
  auto format(const vesk_assets::AssetError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_assets::to_string(error), ctx);
  }
};
