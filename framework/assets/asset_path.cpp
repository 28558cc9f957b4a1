/*
 * Parses, normalises and resolves asset paths, and finds the folder that holds the assets. Text
 * becomes an AssetPath through parse or, for a reference inside another asset, through
 * resolve_asset_reference; both pass the path part to normalize_asset_path, which settles slashes,
 * "." and ".." and refuses to climb above the root. Equality and hashing work on the resulting
 * text, so they rely on that step having run.
 */
#include "framework/assets/asset_path.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "framework/base/hash.h"
#include "framework/base/utf8.h"
#include "framework/text/quoted_text.h"

namespace vesk_assets {
namespace {

constexpr std::string_view kSourceMark = "://";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every "%" followed by exactly two hexadecimal digits becomes that byte; the result must be UTF-8.
std::expected<std::string, PathError> percent_decode(std::string_view reference) {
  // Made once up front because each failure below returns the same error, with the whole reference
  // as its text.
  const PathError invalid{PathErrorKind::InvalidPercentEscape, std::string(reference)};
  std::string out;
  out.reserve(reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i) {
    if (reference[i] != '%') {
      out.push_back(reference[i]);
      continue;
    }
    // An escape needs three characters from the "%" on. For "a%4" at i = 1 only two are left, so
    // it fails before reading past the end.
    if (reference.size() - i < 3) return std::unexpected(invalid);
    const int high = hex_digit(reference[i + 1]);
    const int low = hex_digit(reference[i + 2]);
    if (high < 0 || low < 0) return std::unexpected(invalid);
    // A NUL is valid UTF-8 but ends the path wherever a source hands it to the system, so the
    // file opened would not be the one named.
    if (high == 0 && low == 0) return std::unexpected(invalid);
    out.push_back(static_cast<char>(high * 16 + low));
    // With the loop's own step this passes the whole escape, so the result is not decoded again:
    // "%2541" gives "%41".
    i += 2;
  }
  // Checked on the whole result, because one character may be spread over several escapes, as in
  // "%C3%A9".
  if (!vesk::is_valid_utf8(out)) return std::unexpected(invalid);
  return out;
}

}  // namespace

std::string to_string(const PathError& error) {
  switch (error.kind) {
    case PathErrorKind::Empty:
      return "asset path is empty";
    case PathErrorKind::Absolute:
      return fmt::format("asset path {} is absolute; asset paths are relative to their source root",
                         vesk_text::quoted_text(error.text));
    case PathErrorKind::ClimbsAboveRoot:
      return fmt::format("asset path {} climbs above its source root with `..`", vesk_text::quoted_text(error.text));
    case PathErrorKind::EmptySource:
      return fmt::format("asset path {} names an empty source before `://`", vesk_text::quoted_text(error.text));
    case PathErrorKind::InvalidPercentEscape:
      return fmt::format("asset path {} has an invalid percent escape", vesk_text::quoted_text(error.text));
  }
  // Reached only by a kind that is none of the enumerators above.
  return "asset path is invalid";
}

// Normalises `rest`; `whole` serves only as the text of errors. "a/./b//../c" keeps a and b, drops
// b at "..", then adds c and gives "a/c".
std::expected<std::string, PathError> normalize_asset_path(std::string_view rest, std::string_view whole) {
  // The segments kept below are views into this copy, so it must stay alive and unchanged until
  // they are joined.
  std::string slashed(rest);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  // Tested after the backslashes are turned, so a leading backslash counts as absolute too.
  if (!slashed.empty() && slashed.front() == '/') {
    return std::unexpected(PathError{PathErrorKind::Absolute, std::string(whole)});
  }
  std::vector<std::string_view> kept;
  const std::string_view text = slashed;
  std::size_t start = 0;
  // The bound includes the end, where substr still gives an empty segment. After the last segment
  // start is size + 1, which ends the loop.
  while (start <= text.size()) {
    const std::size_t slash = std::min(text.find('/', start), text.size());
    const std::string_view segment = text.substr(start, slash - start);
    start = slash + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // Checked at each step and not on the final result: "a/../../b" fails at the second "..",
      // although a name follows it.
      if (kept.empty()) return std::unexpected(PathError{PathErrorKind::ClimbsAboveRoot, std::string(whole)});
      kept.pop_back();
      continue;
    }
    kept.push_back(segment);
  }
  // Nothing is left of "", "." or "a/..", and a source root by itself is no asset.
  if (kept.empty()) return std::unexpected(PathError{PathErrorKind::Empty, {}});
  std::string joined;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) joined.push_back('/');
    joined.append(kept[i]);
  }
  return joined;
}

std::expected<AssetPath, PathError> AssetPath::parse(std::string_view text) {
  const std::size_t mark = text.find(kSourceMark);
  if (mark == 0) return std::unexpected(PathError{PathErrorKind::EmptySource, std::string(text)});
  std::shared_ptr<const std::string> source;
  std::string_view rest = text;
  if (mark != std::string_view::npos) {
    source = std::make_shared<const std::string>(text.substr(0, mark));
    rest = text.substr(mark + kSourceMark.size());
  }
  auto path = normalize_asset_path(rest, text);
  if (!path) return std::unexpected(std::move(path.error()));
  return AssetPath(std::make_shared<const std::string>(std::move(*path)), std::move(source));
}

std::optional<std::string_view> AssetPath::source() const {
  if (!source_) return std::nullopt;
  return std::string_view(*source_);
}

bool AssetPath::operator==(const AssetPath& other) const {
  // A path without a source differs from one that names a source, whatever the name. Past this
  // line both have one or neither has, so the next line can read both strings.
  if ((source_ != nullptr) != (other.source_ != nullptr)) return false;
  if (source_ && *source_ != *other.source_) return false;
  return *path_ == *other.path_;
}

std::string to_string(const AssetPath& path) {
  if (const auto source = path.source()) return fmt::format("{}://{}", *source, path.path());
  return std::string(path.path());
}

std::expected<AssetPath, PathError> resolve_asset_reference(const AssetPath& base, std::string_view reference) {
  // Looked for before decoding, so an escaped "://" stays part of a relative path and cannot
  // switch to another source. A reference with a source is parsed as written, its escapes left
  // alone.
  if (reference.find(kSourceMark) != std::string_view::npos) return AssetPath::parse(reference);
  std::string decoded(reference);
  if (reference.find('%') != std::string_view::npos) {
    auto bytes = percent_decode(reference);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    decoded = std::move(*bytes);
  }
  const std::string_view base_path = base.path();
  // The reference is relative to the base's folder. From "ui/menu/main.json", "../icons/a%20b.png"
  // joins to "ui/menu/../icons/a b.png" and ends as "ui/icons/a b.png".
  const std::size_t last_slash = base_path.rfind('/');
  std::string joined;
  if (last_slash == std::string_view::npos) {
    joined = std::move(decoded);
  } else {
    joined = fmt::format("{}/{}", base_path.substr(0, last_slash), decoded);
  }
  // Normalising comes after decoding, so an escaped ".." is a real step up and meets the check
  // against leaving the root. Errors from here show the joined path, not the reference alone.
  auto path = normalize_asset_path(joined, joined);
  if (!path) return std::unexpected(std::move(path.error()));
  return AssetPath(std::make_shared<const std::string>(std::move(*path)), base.shared_source());
}

std::optional<std::filesystem::path> find_asset_root_beside(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  // A bare file name has no folder, so the search ends here and does not fall back to the current
  // directory.
  if (folder.empty()) return std::nullopt;
  // The first candidate that is a directory wins, so the order is the priority. The result keeps
  // its "..", as in "/opt/app/bin/../assets".
  for (const char* candidate : {"assets", "../assets", "../Resources/assets"}) {
    std::filesystem::path root = folder / candidate;
    std::error_code error;
    // With the error code argument, a folder that is absent or cannot be examined counts as no
    // directory instead of throwing, and the next one is tried.
    if (std::filesystem::is_directory(root, error)) return root;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_asset_root() {
  std::error_code error;
  // This link to the running program is a Linux feature; where it cannot be read there is no
  // answer.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return find_asset_root_beside(executable);
}

}  // namespace vesk_assets

std::size_t std::hash<vesk_assets::AssetPath>::operator()(const vesk_assets::AssetPath& path) const {
  // The source's length goes in too, so 'ab' + 'c' and 'a' + 'bc' hash apart.
  vesk::Fnv1a64 hash;
  const auto source = path.source();
  // One byte tells a path with a source from one without. The length is spelled out because "\0"
  // taken as a C string would be empty and write nothing.
  hash.write(source ? std::string_view("\1", 1) : std::string_view("\0", 1));
  if (source) {
    hash.write(fmt::format("{}:", source->size()));
    hash.write(*source);
  }
  hash.write(path.path());
  return static_cast<std::size_t>(hash.finish());
}
