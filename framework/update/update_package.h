#pragma once
// The update package: one release of the bundle, whole or as a delta against the installed one,
// and its application into an empty staging folder. Every rebuilt file is checked against the
// size and BLAKE3 hash of the (signed) header before it is written; nothing is written outside
// the staging folder and the installed bundle is only read.
//
// Layout (little-endian): "VESKUPD1", the header length H as u64, H bytes of JSON header, then
// the payload that entries address by offset and length.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "framework/json/record.h"
#include "framework/update/update_error.h"

namespace vesk_update {

inline constexpr std::string_view package_magic = "VESKUPD1";

// The file's bytes are payload[offset, offset + len), Zstandard-compressed.
struct DataSource {
  std::uint64_t offset = 0;
  std::uint64_t len = 0;
  bool operator==(const DataSource&) const = default;
};
// The file is the installed one at the same path, byte for byte.
struct UnchangedSource {
  bool operator==(const UnchangedSource&) const = default;
};
// payload[offset, offset + len), decompressed, is a patch stream over the installed file at the
// same path, whose hash must be `base_blake3` (lowercase hexadecimal).
struct PatchSource {
  std::string base_blake3;
  std::uint64_t offset = 0;
  std::uint64_t len = 0;
  bool operator==(const PatchSource&) const = default;
};
// Tagged by its "kind" key, whose values are in the variant's order.
using Source = std::variant<DataSource, UnchangedSource, PatchSource>;
inline constexpr std::array<std::string_view, 3> source_kinds = {"data", "unchanged", "patch"};

struct FileEntry {
  std::string path;    // relative to the bundle root, "/"-separated
  std::string blake3;  // of the rebuilt file, lowercase hexadecimal, compared as text
  std::uint64_t size = 0;
  bool executable = false;  // the written file gets 0755
  Source source;
  bool operator==(const FileEntry&) const = default;
};

struct PackageHeader {
  std::optional<std::string> base;  // read, and otherwise not used
  std::vector<FileEntry> files;     // in the order they are rebuilt
  bool operator==(const PackageHeader&) const = default;
};

// Rebuilds every file of `package` inside `staging`, which must be missing or empty. `installed`
// is the installed bundle's root, or nothing when there is none to build a delta against.
// Failures a full package would not have are NeedsFull.
std::expected<void, UpdateError> apply_update_package(std::string_view package,
                                                      const std::optional<std::filesystem::path>& installed,
                                                      const std::filesystem::path& staging);

// `base` joined with `relative`, unless `relative` is empty, holds a backslash or a NUL byte, or
// has a component that is not a plain name (a root, a leading ".", a ".."): Invalid "update
// package names an unsafe path `<relative>`".
std::expected<std::filesystem::path, UpdateError> check_package_path(const std::filesystem::path& base,
                                                                     std::string_view relative);

// The installed file at `relative`, whole.
std::expected<std::string, UpdateError> read_installed_file(const std::optional<std::filesystem::path>& installed,
                                                            std::string_view relative);

// payload[offset, offset + len), or Invalid when the range does not lie inside the payload.
std::expected<std::string_view, UpdateError> payload_slice(std::string_view payload, std::uint64_t offset,
                                                           std::uint64_t len);

// The content of the first Zstandard frame of `compressed`, stopping once it holds more than
// `max_size` bytes (it then holds max_size + 1, which the caller's size check refuses). Decoder
// errors are Invalid "<path>: <decoder text>".
std::expected<std::string, UpdateError> decompress_entry(std::string_view compressed, std::string_view path,
                                                         std::uint64_t max_size);

}  // namespace vesk_update

template <>
struct vesk_json::JsonRecord<vesk_update::DataSource> {
  using T = vesk_update::DataSource;
  static constexpr std::string_view name = "Data";
  static constexpr auto fields = std::tuple{vesk_json::required("offset", &T::offset), vesk_json::required("len", &T::len)};
};

template <>
struct vesk_json::JsonRecord<vesk_update::PatchSource> {
  using T = vesk_update::PatchSource;
  static constexpr std::string_view name = "Patch";
  static constexpr auto fields = std::tuple{vesk_json::required("base_blake3", &T::base_blake3),
                                            vesk_json::required("offset", &T::offset),
                                            vesk_json::required("len", &T::len)};
};

template <>
struct vesk_json::JsonCodec<vesk_update::Source> {
  static std::expected<vesk_update::Source, vesk_json::JsonError> read(const vesk_json::JsonNode& node);
  static void write(vesk_json::JsonWriter& out, const vesk_update::Source& source);
};

template <>
struct vesk_json::JsonRecord<vesk_update::FileEntry> {
  using T = vesk_update::FileEntry;
  static constexpr std::string_view name = "FileEntry";
  static constexpr auto fields = std::tuple{
      vesk_json::required("path", &T::path),         vesk_json::required("blake3", &T::blake3),
      vesk_json::required("size", &T::size),         vesk_json::required("executable", &T::executable),
      vesk_json::required("source", &T::source),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_update::PackageHeader> {
  using T = vesk_update::PackageHeader;
  static constexpr std::string_view name = "PackageHeader";
  static constexpr auto fields = std::tuple{vesk_json::optional("base", &T::base),
                                            vesk_json::required("files", &T::files)};
};
