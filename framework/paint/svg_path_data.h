#pragma once
// SVG path data to absolute segments: M, L, H, V, C, S, Q, T, A and Z in both cases, implicit
// repeats, compact numbers ("1.5.5", "-3", exponents) and arc flags written without separators.
// Relative, horizontal, vertical, smooth and arc commands come out as moves, lines, quadratics,
// cubics (arcs become cubics) and closes. Coordinates are read as doubles.
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesk_paint {

struct SvgPoint {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const SvgPoint&) const = default;
};

struct SvgSegment {
  struct Move {
    SvgPoint to;
    bool operator==(const Move&) const = default;
  };
  struct Line {
    SvgPoint to;
    bool operator==(const Line&) const = default;
  };
  struct Quad {
    SvgPoint control, to;
    bool operator==(const Quad&) const = default;
  };
  struct Cubic {
    SvgPoint control1, control2, to;
    bool operator==(const Cubic&) const = default;
  };
  struct Close {
    bool operator==(const Close&) const = default;
  };
  std::variant<Move, Line, Quad, Cubic, Close> value;
  bool operator==(const SvgSegment&) const = default;
};

// The segments, or a message naming the byte offset where the data went wrong.
std::expected<std::vector<SvgSegment>, std::string> parse_svg_path_data(std::string_view data);

}  // namespace vesk_paint
