#pragma once
// Why a world-cell file was refused. The asset server keeps the error in the failed asset's slot
// as an importer error, so it is one; the value itself is plain and comparable.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "framework/assets/importer_error.h"

namespace vesk_assets::cell {

class CellError final : public ImporterError {
 public:
  // The file cannot hold the frame: `len` bytes, `min` the frame's smallest size.
  struct Truncated {
    std::uint64_t len = 0;
    std::uint64_t min = 0;
    bool operator==(const Truncated&) const = default;
  };
  struct BadMagic {
    bool operator==(const BadMagic&) const = default;
  };
  struct UnsupportedFormat {
    std::uint16_t found = 0;
    std::uint16_t supported = 0;
    bool operator==(const UnsupportedFormat&) const = default;
  };
  struct Checksum {
    bool operator==(const Checksum&) const = default;
  };
  // The content's decoding failed; `message` is the decoder's text.
  struct Decode {
    std::string message;
    bool operator==(const Decode&) const = default;
  };
  // Encode and Generate belong to producers of cells; reading a cell never gives them.
  struct Encode {
    std::string message;
    bool operator==(const Encode&) const = default;
  };
  // The cell belongs elsewhere or to another generator. `field` is one of a fixed set of names
  // ("layer", "coord", "generator", "generator version", "cell size", "seed").
  struct Stale {
    std::string_view field;
    std::string expected;
    std::string found;
    bool operator==(const Stale&) const = default;
  };
  struct Generate {
    std::string message;
    bool operator==(const Generate&) const = default;
  };
  // The content decoded but refers outside itself or holds an impossible size.
  struct Invalid {
    std::string message;
    bool operator==(const Invalid&) const = default;
  };

  using Kind = std::variant<Truncated, BadMagic, UnsupportedFormat, Checksum, Decode, Encode, Stale, Generate, Invalid>;

  // Any one variant converts implicitly, so a variant's value can stand where an error is due.
  template <class Variant>
    requires std::is_constructible_v<Kind, Variant&&>
  CellError(Variant&& kind) : kind_(std::forward<Variant>(kind)) {}  // NOLINT(google-explicit-constructor)

  const Kind& kind() const { return kind_; }

  // The display text, for example "cell file is 13 bytes, shorter than the 14-byte frame; the
  // download is incomplete, fetch it again".
  std::string message() const override;
  // The variant's name with its fields, for example Truncated { len: 13, min: 14 } or
  // Stale { field: "coord", expected: "CellCoord { x: 3, y: -1, z: 0 }", found: "..." }.
  std::string debug() const override;

  bool operator==(const CellError& other) const { return kind_ == other.kind_; }

 private:
  Kind kind_;
};

}  // namespace vesk_assets::cell

template <>
struct fmt::formatter<vesk_assets::cell::CellError> : fmt::formatter<std::string_view> {
  auto format(const vesk_assets::cell::CellError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(error.message(), ctx);
  }
};
