#pragma once
// Why a compressed buffer view could not be decoded: a layout its codec cannot hold, or a stream
// that is not what its mode says. The texts name the stream kind so a user can tell which view
// of a file to re-encode.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "framework/assets/meshopt/view_kind.h"

namespace vesk_assets::meshopt {

enum class StreamKind { Vertex, IndexBuffer, IndexSequence };

// "vertex", "index buffer", "index sequence".
std::string_view stream_kind_name(StreamKind kind);

struct MeshoptError {
  struct BadStride {
    MeshoptMode mode;
    std::size_t stride;
    bool operator==(const BadStride&) const = default;
  };
  struct TriangleCount {
    std::size_t count;
    bool operator==(const TriangleCount&) const = default;
  };
  struct FilterOnIndices {
    MeshoptFilter filter;
    MeshoptMode mode;
    bool operator==(const FilterOnIndices&) const = default;
  };
  struct FilterStride {
    MeshoptFilter filter;
    std::size_t stride;
    bool operator==(const FilterStride&) const = default;
  };
  struct BadHeader {
    StreamKind kind;
    std::uint8_t header;
    bool operator==(const BadHeader&) const = default;
  };
  struct Version {
    StreamKind kind;
    unsigned version;
    bool operator==(const Version&) const = default;
  };
  struct Truncated {
    StreamKind kind;
    bool operator==(const Truncated&) const = default;
  };
  struct LengthMismatch {
    StreamKind kind;
    bool operator==(const LengthMismatch&) const = default;
  };
  struct BadChannel {
    std::uint8_t channel;
    bool operator==(const BadChannel&) const = default;
  };
  using Kind = std::variant<BadStride, TriangleCount, FilterOnIndices, FilterStride, BadHeader, Version, Truncated,
                            LengthMismatch, BadChannel>;

  Kind kind;
  bool operator==(const MeshoptError&) const = default;
};

// The display text, e.g. "meshopt vertex stream is truncated" or
// "meshopt stream header byte 0xb0 is not a vertex stream; re-encode the buffer view with meshoptimizer".
std::string to_string(const MeshoptError& error);

}  // namespace vesk_assets::meshopt

template <>
struct fmt::formatter<vesk_assets::meshopt::MeshoptError> : fmt::formatter<std::string_view> {
  auto format(const vesk_assets::meshopt::MeshoptError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_assets::meshopt::to_string(error), ctx);
  }
};
