#pragma once
// Reading a world-cell file: its frame (magic, format version, trailing checksum), its content,
// the content's references into itself, where the cell was loaded from, and who made it.
//
// Frame of an n-byte file, integers little-endian: "VCEL" (4 bytes), the format version (u16),
// the content (n - 14 bytes, read from the front; bytes after the record are ignored), then the
// cell_checksum of everything before it (u64). Nothing in this system writes cell files.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/assets/cell/cell_content.h"
#include "framework/assets/cell/cell_coord.h"
#include "framework/assets/cell/cell_error.h"
#include "framework/base/type_identity.h"

namespace vesk_assets::cell {

inline constexpr std::uint16_t kCellFormatVersion = 1;
// Magic, version and checksum around an empty content.
inline constexpr std::uint64_t kCellFrameBytes = 14;

// The generator a caller expects its cells to come from (producers call it the mounted
// generator). Field order is the order of its settings text.
struct CellExpectation {
  std::string generator;
  std::uint64_t seed = 0;  // the world seed, before derive_cell_seed
  std::uint32_t generator_version = 0;
  float cell_size = 0.0f;
  bool operator==(const CellExpectation&) const = default;
};

// A path part (no source name) in the one form "cells/{layer}/{x}_{y}_{z}.vcell" takes when
// formatted: a layer without "/", decimal i32 values with no plus sign and no leading zeros.
struct CellPlacement {
  std::string_view layer;  // borrowed from the parsed path
  CellCoord coord;
  bool operator==(const CellPlacement&) const = default;
};

// The placement a path names; nothing for any path that does not format back to itself, so a
// cell loaded from elsewhere is not held to one.
std::optional<CellPlacement> parse_cell_path(std::string_view path);

// Checks the frame (length, magic, version, then the checksum before any decoding), decodes the
// content, checks its references, then its placement when `path` has the cell form, then its
// generator when an expectation is given. The first failing step decides the error.
//
// The settings type check comes before all of this and belongs to whoever hands this function
// its settings: a mismatch there is a wiring fault, not a fault of the file.
std::expected<CellContent, CellError> import_cell(std::span<const std::uint8_t> bytes, std::string_view path,
                                                  const std::optional<CellExpectation>& expectation);

// The content checks alone: the first fault as an Invalid error, nothing when the content holds
// together.
std::optional<CellError> validate_cell_content(const CellContent& content);

}  // namespace vesk_assets::cell

template <>
struct vesk::TypeName<vesk_assets::cell::CellExpectation> : vesk::NamedAs<"vesk_assets::cell::CellExpectation"> {};
template <>
struct vesk::TypeName<std::optional<vesk_assets::cell::CellExpectation>>
    : vesk::NamedAs<"std::optional<vesk_assets::cell::CellExpectation>"> {};
