#pragma once
// How every asset is named: a normalised relative path and, optionally, the name of the source it
// comes from ('pack://x/y.png'). Parsing never touches the file system; only find_asset_root does.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vesk_assets {

enum class PathErrorKind : std::uint8_t {
  Empty,                 // nothing remains after normalisation
  Absolute,              // starts with "/" once backslashes became slashes
  ClimbsAboveRoot,       // a ".." with nothing left to remove
  EmptySource,           // "://" with nothing before it
  InvalidPercentEscape,  // a reference with a malformed "%" escape, or one that decodes to bytes that are not UTF-8
};

struct PathError {
  PathErrorKind kind = PathErrorKind::Empty;
  std::string text;  // the input the error is about; empty for Empty, which shows none
  bool operator==(const PathError&) const = default;
};

// "asset path is empty", "asset path "/a" is absolute; asset paths are relative to their source
// root", "asset path "../a" climbs above its source root with `..`", "asset path "://a" names an
// empty source before `://`", "asset path "%zz" has an invalid percent escape". The text is
// quoted: double quotes around it, quotes, backslashes and control characters escaped.
std::string to_string(const PathError& error);

// Copies share both texts: copying a path never copies text, from any thread.
class AssetPath {
 public:
  // An optional source name before the first "://" (copied as it is), then a path that
  // normalize_asset_path accepts. Errors carry the whole input.
  static std::expected<AssetPath, PathError> parse(std::string_view text);

  std::string_view path() const { return *path_; }
  std::optional<std::string_view> source() const;
  // The shared source text itself, so a resolved reference can keep its base's.
  const std::shared_ptr<const std::string>& shared_source() const { return source_; }

  // Whether a source is present, the source text, then the path text.
  bool operator==(const AssetPath& other) const;

 private:
  AssetPath(std::shared_ptr<const std::string> path, std::shared_ptr<const std::string> source)
      : path_(std::move(path)), source_(std::move(source)) {}
  friend std::expected<AssetPath, PathError> resolve_asset_reference(const AssetPath& base,
                                                                     std::string_view reference);

  std::shared_ptr<const std::string> path_;    // never null
  std::shared_ptr<const std::string> source_;  // null: the default source
};

// "source://path" with a source, else the path alone.
std::string to_string(const AssetPath& path);

// `rest` with backslashes as slashes, empty and "." segments dropped and each ".." taking the
// segment before it away, joined with "/". Errors carry `whole`.
std::expected<std::string, PathError> normalize_asset_path(std::string_view rest, std::string_view whole);

// A reference written inside the asset `base` (a URI in a glTF document): one with "://" names
// its own source; any other is percent-decoded, taken relative to the base's folder and keeps the
// base's source (the same shared text).
std::expected<AssetPath, PathError> resolve_asset_reference(const AssetPath& base, std::string_view reference);

// The first of "<folder>/assets", "<folder>/../assets" and "<folder>/../Resources/assets" that is
// a folder, where <folder> is the executable's; joined as text, ".." left as it is. Nothing when
// the executable has no parent folder or none of the three is a folder.
std::optional<std::filesystem::path> find_asset_root_beside(const std::filesystem::path& executable);

// find_asset_root_beside the running executable (/proc/self/exe); nothing when that is unknown.
std::optional<std::filesystem::path> find_asset_root();

}  // namespace vesk_assets

template <>
struct std::hash<vesk_assets::AssetPath> {
  std::size_t operator()(const vesk_assets::AssetPath& path) const;
};

template <>
struct fmt::formatter<vesk_assets::AssetPath> : fmt::formatter<std::string_view> {
  auto format(const vesk_assets::AssetPath& path, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_assets::to_string(path), ctx);
  }
};

template <>
struct fmt::formatter<vesk_assets::PathError> : fmt::formatter<std::string_view> {
  auto format(const vesk_assets::PathError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_assets::to_string(error), ctx);
  }
};
