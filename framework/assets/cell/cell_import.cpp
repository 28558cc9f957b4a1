/*
 * Takes a cell file's bytes to a checked CellContent or to the first fault found. import_cell runs
 * the stages in order: frame, decoding, the content's own consistency, the place its path names
 * and, when an expectation is given, the generator behind it. The frame is four magic bytes, a u16
 * version, the content and a u64 checksum, so damage is looked for before anything is decoded. The
 * stages share no state; a check returns an empty optional when it finds no fault.
 */
#include "framework/assets/cell/cell_import.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "framework/assets/cell/cell_content_decode.h"
#include "framework/assets/cell/cell_hashes.h"
#include "framework/base/little_endian.h"
#include "framework/math/decimal.h"

namespace vesk_assets::cell {
namespace {

constexpr std::string_view kCellMagic = "VCEL";
constexpr std::string_view kCellFolder = "cells/";
constexpr std::string_view kCellExtension = ".vcell";

CellError cell_invalid(std::string message) { return CellError::Invalid{std::move(message)}; }

// The error keeps `field` as a view, so callers pass string literals; the two values are owned by
// the error.
CellError cell_stale(std::string_view field, std::string expected, std::string found) {
  return CellError::Stale{field, std::move(expected), std::move(found)};
}

// The frame's first fault, if any: length, magic, version, then the checksum.
std::optional<CellError> cell_frame_fault(std::span<const std::uint8_t> bytes) {
  const std::uint64_t n = bytes.size();
  // Length comes first because the steps below read fixed places at both ends of the file.
  if (n < kCellFrameBytes) return CellError::Truncated{n, kCellFrameBytes};
  if (std::memcmp(bytes.data(), kCellMagic.data(), kCellMagic.size()) != 0) return CellError::BadMagic{};
  const auto version = vesk::load_le<std::uint16_t>(bytes, 4);
  // Tested before the checksum, so a file of another format is reported as that and not as
  // corrupt.
  if (version != kCellFormatVersion) return CellError::UnsupportedFormat{version, kCellFormatVersion};
  // Everything but the checksum's own 8 bytes is covered, magic and version included: in a
  // 100-byte file bytes 0 to 91 are hashed and the stored value is read at offset 92.
  const std::size_t covered = bytes.size() - 8;
  if (cell_checksum(bytes.first(covered)) != vesk::load_le<std::uint64_t>(bytes, covered)) return CellError::Checksum{};
  return std::nullopt;
}

// The bare index no longer tells which list it points into; the caller has to ask the variant for
// that.
std::uint32_t cell_mesh_index(const CellMeshRef& mesh) {
  return std::visit([](const auto& ref) { return ref.index; }, mesh);
}

// A decimal i32 as a formatter could have written it or not; the caller compares the formatted
// path, so here any sign and leading zeros are accepted.
std::optional<std::int32_t> parse_cell_path_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // The limit is 2147483648, one above INT32_MAX, so that -2147483648 gets through; the positive
    // value is turned away by the range check below. Testing after each digit keeps a long run of
    // digits from overflowing the 64-bit sum.
    if (magnitude > std::int64_t{1} << 31) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<CellError> cell_placement_fault(const CellContent& content, std::string_view path) {
  const auto placement = parse_cell_path(path);
  // A path that is not in the cell form names no place to compare with, so this check does not
  // apply to it.
  if (!placement) return std::nullopt;
  if (content.layer != placement->layer) return cell_stale("layer", std::string(placement->layer), content.layer);
  if (content.coord != placement->coord) {
    return cell_stale("coord", debug_text(placement->coord), debug_text(content.coord));
  }
  return std::nullopt;
}

std::optional<CellError> cell_expectation_fault(const CellContent& content, const CellExpectation& expected) {
  if (content.generator != expected.generator) return cell_stale("generator", expected.generator, content.generator);
  if (content.generator_version != expected.generator_version) {
    return cell_stale("generator version", fmt::format("{}", expected.generator_version),
                      fmt::format("{}", content.generator_version));
  }
  // Bit patterns are compared, with no tolerance: a size one rounding step away is already stale.
  if (std::bit_cast<std::uint32_t>(content.cell_size) != std::bit_cast<std::uint32_t>(expected.cell_size)) {
    return cell_stale("cell size", vesk_math::f32_decimal(expected.cell_size), vesk_math::f32_decimal(content.cell_size));
  }
  // Mixes the expected world seed with the layer and coordinate from the content itself.
  // import_cell has compared those two with the path beforehand, if the path names a cell.
  const std::uint64_t derived =
      derive_cell_seed(expected.seed, content.layer, content.coord.x, content.coord.y, content.coord.z);
  if (derived != content.seed_hash) {
    return cell_stale("seed", fmt::format("{}", derived), fmt::format("{}", content.seed_hash));
  }
  return std::nullopt;
}

// Built in place: moving the error through a std::unexpected temporary makes g++ 12 warn, falsely,
// that the variant's moved alternative may be uninitialised.
std::expected<CellContent, CellError> cell_import_failure(CellError&& error) {
  return std::expected<CellContent, CellError>(std::unexpect, std::move(error));
}

}  // namespace

// "cells/ground/3_-1_0.vcell" gives the layer "ground" and the coordinate 3, -1, 0. The layer in
// the result is a view into `path`, so the placement must not outlive that text.
std::optional<CellPlacement> parse_cell_path(std::string_view path) {
  if (!path.starts_with(kCellFolder)) return std::nullopt;
  std::string_view rest = path.substr(kCellFolder.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  const std::string_view layer = rest.substr(0, slash);
  std::string_view stem = rest.substr(slash + 1);
  if (!stem.ends_with(kCellExtension)) return std::nullopt;
  stem.remove_suffix(kCellExtension.size());

  std::int32_t numbers[3] = {};
  for (int i = 0; i < 3; ++i) {
    // The first two numbers end at an underscore and the third takes all that is left. A stem of
    // 1_2_3_4 therefore leaves "3_4" for the third, which fails as a number.
    const std::size_t underscore = i < 2 ? stem.find('_') : stem.size();
    if (underscore == std::string_view::npos) return std::nullopt;
    const auto number = parse_cell_path_number(stem.substr(0, underscore));
    if (!number) return std::nullopt;
    numbers[i] = *number;
    stem.remove_prefix(i < 2 ? underscore + 1 : underscore);
  }
  // Formatting back rejects a plus sign, leading zeros, "-0" and a layer or numbers that carry
  // anything else, so one cell has exactly one path.
  if (fmt::format("cells/{}/{}_{}_{}.vcell", layer, numbers[0], numbers[1], numbers[2]) != path) return std::nullopt;
  return CellPlacement{layer, {numbers[0], numbers[1], numbers[2]}};
}

std::optional<CellError> validate_cell_content(const CellContent& content) {
  const float size = content.cell_size;
  // Zero, negative, infinite and NaN sizes all stop here.
  if (!std::isfinite(size) || !(size > 0.0f)) {
    return cell_invalid(fmt::format("cell_size {} must be finite and positive", vesk_math::f32_decimal(size)));
  }

  const std::size_t mesh_count = content.meshes.size();
  const std::size_t shared_count = content.shared_assets.size();
  for (std::size_t i = 0; i < content.instances.size(); ++i) {
    const CellInstance& instance = content.instances[i];
    const std::uint32_t index = cell_mesh_index(instance.mesh);
    if (std::holds_alternative<LocalMesh>(instance.mesh)) {
      // An index equal to the count is already out of range: with 3 local meshes, 2 is the highest
      // allowed. An empty list admits no index at all.
      if (index >= mesh_count) {
        return cell_invalid(fmt::format("instance {} uses local mesh {}, the cell has {}", i, index, mesh_count));
      }
    } else if (index >= shared_count) {
      return cell_invalid(
          fmt::format("instance {} uses shared mesh {}, the cell has {} shared assets", i, index, shared_count));
    }
    // Materials index the same list as shared meshes. Only the range is checked, not what kind of
    // asset the entry names.
    if (instance.material && *instance.material >= shared_count) {
      return cell_invalid(fmt::format("instance {} uses material {}, the cell has {} shared assets", i,
                                      *instance.material, shared_count));
    }
  }

  if (const auto& field = content.heightfield) {
    // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits, and an empty height
    // list would then match.
    const std::uint64_t needed = std::uint64_t{field->columns} * field->rows;
    if (field->columns < 2 || field->rows < 2 || field->heights.size() != needed) {
      return cell_invalid(fmt::format("heightfield {}x{} needs at least 2x2 and {} heights, has {}", field->columns,
                                      field->rows, needed, field->heights.size()));
    }
  }

  for (std::size_t i = 0; i < content.colliders.size(); ++i) {
    const auto* trimesh = std::get_if<ColliderTrimesh>(&content.colliders[i].shape);
    if (!trimesh) continue;
    const std::size_t vertex_count = trimesh->vertices.size();
    for (const auto& triangle : trimesh->triangles) {
      for (const std::uint32_t index : triangle) {
        if (index >= vertex_count) {
          return cell_invalid(fmt::format("trimesh {} has an index beyond its {} vertices", i, vertex_count));
        }
      }
    }
  }

  for (std::size_t i = 0; i < content.nav_tiles.size(); ++i) {
    const NavTile& tile = content.nav_tiles[i];
    const std::size_t vertex_count = tile.vertices.size();
    for (const NavPolygon& polygon : tile.polygons) {
      // The count is tested first and a value above 6 keeps the loop from running, since it would
      // index past the six slots. Slots from vertex_count on are not looked at, so they may hold
      // anything.
      bool fits = polygon.vertex_count <= polygon.vertices.size();
      for (std::size_t k = 0; fits && k < polygon.vertex_count; ++k) fits = polygon.vertices[k] < vertex_count;
      if (!fits) {
        return cell_invalid(fmt::format("nav tile {} has a polygon vertex beyond its {} vertices", i, vertex_count));
      }
    }
  }
  return std::nullopt;
}

std::expected<CellContent, CellError> import_cell(std::span<const std::uint8_t> bytes, std::string_view path,
                                                  const std::optional<CellExpectation>& expectation) {
  if (auto fault = cell_frame_fault(bytes)) return cell_import_failure(std::move(*fault));
  // Starts after the 6 bytes of magic and version and leaves off the 8-byte checksum: a 100-byte
  // file yields 86 bytes from offset 6. The frame check has to come before this, as the
  // subtraction would wrap for a file shorter than the frame.
  auto content = decode_cell_content(bytes.subspan(6, bytes.size() - kCellFrameBytes));
  if (!content) return cell_import_failure(CellError::Decode{std::string(text(content.error()))});
  // Runs before the placement and generator checks, so content that is both inconsistent and stale
  // is reported as invalid.
  if (auto fault = validate_cell_content(*content)) return cell_import_failure(std::move(*fault));
  if (auto fault = cell_placement_fault(*content, path)) return cell_import_failure(std::move(*fault));
  if (expectation) {
    if (auto fault = cell_expectation_fault(*content, *expectation)) return cell_import_failure(std::move(*fault));
  }
  // The explicit move matters: `*content` is an lvalue, and returning it plainly would copy every
  // mesh and list.
  return std::move(*content);
}

}  // namespace vesk_assets::cell
