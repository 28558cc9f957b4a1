/*
 * Turns path text into absolute segments in a single pass, one segment group per turn of the main
 * loop. A byte cursor supplies command letters, numbers and arc flags, and small lambdas add the
 * current point to relative coordinates. Between turns the loop carries the current point, the
 * subpath's start, the last command and the last curve's control point, so the order in which
 * these are updated matters. The first failed read returns an error and drops the segments
 * gathered so far.
 */
#include "framework/paint/svg_path_data.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>

namespace vesk_paint {
namespace {

using Seg = SvgSegment;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A forward-only cursor over text it does not own, so the viewed characters must outlive it. A
// failed read may still have moved past separators, but not past the offending byte.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  void skip_separators() {
    while (pos_ < data_.size() && (is_space(data_[pos_]) || data_[pos_] == ',')) ++pos_;
  }
  void skip_spaces() {
    while (pos_ < data_.size() && is_space(data_[pos_])) ++pos_;
  }
  // Skips spaces but not commas, so a trailing comma still counts as input and the main loop
  // reports it. When this returns false, peek() is in range; peek() itself checks nothing.
  bool at_end() {
    skip_spaces();
    return pos_ >= data_.size();
  }
  std::size_t pos() const { return pos_; }
  char peek() const { return data_[pos_]; }
  void advance() { ++pos_; }

  // Whether a number (not a command) comes next, after separators.
  bool number_ahead() {
    // Looks at one character only: a lone "-" passes here and then fails in number().
    skip_separators();
    if (pos_ >= data_.size()) return false;
    const char c = data_[pos_];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
  }

  // The longest number that starts here: sign, digits, one point, exponent. A second point or a
  // sign ends it, so "1.5.5" reads 1.5 then .5 and "1-3" reads 1 then −3.
  std::optional<double> number() {
    skip_separators();
    const std::size_t start = pos_;
    std::size_t i = pos_;
    if (i < data_.size() && (data_[i] == '-' || data_[i] == '+')) ++i;
    // Digits on either side of the point will do, so "5." and ".5" are numbers while "." is not.
    bool digits = false;
    while (i < data_.size() && data_[i] >= '0' && data_[i] <= '9') ++i, digits = true;
    if (i < data_.size() && data_[i] == '.') {
      ++i;
      while (i < data_.size() && data_[i] >= '0' && data_[i] <= '9') ++i, digits = true;
    }
    if (!digits) return std::nullopt;
    // The exponent is taken only when a digit follows it; otherwise the number ends before the
    // "e", which stays unread.
    if (i < data_.size() && (data_[i] == 'e' || data_[i] == 'E')) {
      std::size_t j = i + 1;
      if (j < data_.size() && (data_[j] == '-' || data_[j] == '+')) ++j;
      if (j < data_.size() && data_[j] >= '0' && data_[j] <= '9') {
        while (j < data_.size() && data_[j] >= '0' && data_[j] <= '9') ++j;
        i = j;
      }
    }
    std::size_t from = start;
    // std::from_chars accepts a leading minus but not a leading plus.
    if (data_[from] == '+') ++from;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(data_.data() + from, data_.data() + i, value);
    // Out of range for a double reads as infinity; the caller rejects what is not finite.
    if (ec == std::errc::result_out_of_range) {
      value = data_[start] == '-' ? -HUGE_VAL : HUGE_VAL;
    } else if (ec != std::errc() || end != data_.data() + i) {
      return std::nullopt;
    }
    pos_ = i;
    return value;
  }

  // An arc flag: one digit 0 or 1, never part of a longer number.
  std::optional<bool> flag() {
    skip_separators();
    // Takes exactly one character, so "0110" in an arc reads as flag 0, flag 1 and then the number
    // 10.
    if (pos_ < data_.size() && (data_[pos_] == '0' || data_[pos_] == '1')) return data_[pos_++] == '1';
    return std::nullopt;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

std::string error_at(std::size_t offset, std::string_view what) { return fmt::format("{} at byte {}", what, offset); }

// An elliptical arc from p0 to p1 as cubics of at most a quarter turn each, by the centre
// parameterisation of the SVG implementation notes.
void arc_to_cubics(SvgPoint p0, double rx, double ry, double angle_deg, bool large, bool sweep, SvgPoint p1,
                   std::vector<Seg>& out) {
  // Equal endpoints fix no ellipse, so nothing is emitted.
  if (p0 == p1) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0.0 || ry == 0.0) {
    out.push_back({Seg::Line{p1}});
    return;
  }
  const double phi = angle_deg * std::numbers::pi / 180.0;
  const double cs = std::cos(phi), sn = std::sin(phi);
  const double dx = (p0.x - p1.x) / 2.0, dy = (p0.y - p1.y) / 2.0;
  // Half the chord, turned into the ellipse's own axes with the chord's midpoint as origin.
  const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
  // Above 1, the radii are too small to reach both endpoints and grow until they just do. Radii of
  // 1 between (0,0) and (4,0) give lambda 4, so both become 2.
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1.0) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After that scaling the numerator is about zero and rounding can push it below, hence the clamp
  // before the root.
  double coef = den > 0.0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
  // Two ellipses pass through both points; the sign picks the centre. From (1,0) to (0,1) with
  // radii 1, large 0 and sweep 1, coef stays 1 and the centre is (0,0).
  if (large == sweep) coef = -coef;
  const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
  const double cx = cs * cxp - sn * cyp + (p0.x + p1.x) / 2.0;
  const double cy = sn * cxp + cs * cyp + (p0.y + p1.y) / 2.0;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double theta = angle(1.0, 0.0, (x1 - cxp) / rx, (y1 - cyp) / ry);
  double delta = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
  // atan2 gives the shorter turn, so a full turn is added or removed when its direction disagrees
  // with sweep: +90° without sweep becomes -270°.
  if (!sweep && delta > 0.0) delta -= 2.0 * std::numbers::pi;
  if (sweep && delta < 0.0) delta += 2.0 * std::numbers::pi;
  // The small slack keeps a half turn at two pieces when rounding lands just above 2.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2.0) - 1e-9)));
  const double step = delta / pieces;
  // Handle length for one piece, about 0.552 for a quarter turn. It takes the sign of step, so the
  // same formula serves both directions.
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  auto at = [&](double t) {
    const double ex = rx * std::cos(t), ey = ry * std::sin(t);
    return SvgPoint{cs * ex - sn * ey + cx, sn * ex + cs * ey + cy};
  };
  auto tangent = [&](double t) {
    const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
    return SvgPoint{cs * ex - sn * ey, sn * ex + cs * ey};
  };
  double t = theta;
  SvgPoint from = p0;
  for (int i = 0; i < pieces; ++i) {
    const double t2 = t + step;
    const SvgPoint d1 = tangent(t), d2 = tangent(t2);
    // The last piece ends on p1 itself, so rounding leaves no gap before the next segment.
    const SvgPoint to = i + 1 == pieces ? p1 : at(t2);
    out.push_back({Seg::Cubic{{from.x + k * d1.x, from.y + k * d1.y}, {to.x - k * d2.x, to.y - k * d2.y}, to}});
    from = to;
    t = t2;
  }
}

bool is_command(char c) {
  switch (c) {
    case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v': case 'C': case 'c':
    case 'S': case 's': case 'Q': case 'q': case 'T': case 't': case 'A': case 'a': case 'Z': case 'z':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Empty or all-space input gives an empty list, not an error.
std::expected<std::vector<SvgSegment>, std::string> parse_svg_path_data(std::string_view data) {
  std::vector<Seg> out;
  Reader r(data);
  SvgPoint current{}, start{};
  // The control point a following smooth curve reflects, and which kind of curve left it.
  SvgPoint last_control{};
  char last_kind = 0;  // 'C' after a cubic, 'Q' after a quadratic
  char command = 0;
  bool first = true;
  while (!r.at_end()) {
    // Saved before number_ahead() can move the cursor, so the error names the byte where this turn
    // began.
    const std::size_t at = r.pos();
    // Without a new letter the previous command repeats, provided a number follows: "M0 0 10 10 20
    // 0" is a move and two lines. A close takes no numbers, so it cannot repeat.
    if (is_command(r.peek())) {
      command = r.peek();
      r.advance();
    } else if (command == 0 || command == 'Z' || command == 'z' || !r.number_ahead()) {
      return std::unexpected(error_at(at, fmt::format("unexpected character '{}'", data[at])));
    }
    if (first && command != 'M' && command != 'm') return std::unexpected(error_at(at, "path data must start with a move"));
    first = false;
    const bool rel = command >= 'a' && command <= 'z';
    const char upper = static_cast<char>(rel ? command - 32 : command);
    auto num = [&]() -> std::expected<double, std::string> {
      r.skip_separators();
      const std::size_t p = r.pos();
      auto v = r.number();
      if (!v) return std::unexpected(error_at(p, fmt::format("expected a number for '{}'", command)));
      return *v;
    };
    // The current point changes only once a whole segment is read, so every relative point in a
    // curve is measured from the segment's start.
    auto point = [&]() -> std::expected<SvgPoint, std::string> {
      auto x = num();
      if (!x) return std::unexpected(x.error());
      auto y = num();
      if (!y) return std::unexpected(y.error());
      return rel ? SvgPoint{current.x + *x, current.y + *y} : SvgPoint{*x, *y};
    };
    char kind = 0;
    switch (upper) {
      case 'Z':
        out.push_back({Seg::Close{}});
        // A command straight after a close continues from the subpath's start.
        current = start;
        break;
      case 'M': {
        auto p = point();
        if (!p) return std::unexpected(p.error());
        out.push_back({Seg::Move{*p}});
        current = start = *p;
        // Further pairs after a move are lines of the same case.
        command = rel ? 'l' : 'L';
        break;
      }
      case 'L': {
        auto p = point();
        if (!p) return std::unexpected(p.error());
        out.push_back({Seg::Line{*p}});
        current = *p;
        break;
      }
      case 'H': case 'V': {
        auto v = num();
        if (!v) return std::unexpected(v.error());
        SvgPoint p = current;
        double& axis = upper == 'H' ? p.x : p.y;
        axis = rel ? axis + *v : *v;
        out.push_back({Seg::Line{p}});
        current = p;
        break;
      }
      case 'C': case 'S': {
        SvgPoint c1;
        if (upper == 'S') {
          // Reflects the last control point through the current point: control (30,40) and current
          // (50,50) give (70,60). After anything but a cubic, the current point itself serves.
          c1 = last_kind == 'C' ? SvgPoint{2 * current.x - last_control.x, 2 * current.y - last_control.y} : current;
        } else {
          auto p = point();
          if (!p) return std::unexpected(p.error());
          c1 = *p;
        }
        auto c2 = point();
        if (!c2) return std::unexpected(c2.error());
        auto to = point();
        if (!to) return std::unexpected(to.error());
        out.push_back({Seg::Cubic{c1, *c2, *to}});
        last_control = *c2;
        current = *to;
        kind = 'C';
        break;
      }
      case 'Q': case 'T': {
        SvgPoint c;
        if (upper == 'T') {
          c = last_kind == 'Q' ? SvgPoint{2 * current.x - last_control.x, 2 * current.y - last_control.y} : current;
        } else {
          auto p = point();
          if (!p) return std::unexpected(p.error());
          c = *p;
        }
        auto to = point();
        if (!to) return std::unexpected(to.error());
        out.push_back({Seg::Quad{c, *to}});
        // Stored even when it was itself reflected, so a chain of T commands keeps reflecting from
        // curve to curve.
        last_control = c;
        current = *to;
        kind = 'Q';
        break;
      }
      case 'A': {
        auto rx = num();
        if (!rx) return std::unexpected(rx.error());
        auto ry = num();
        if (!ry) return std::unexpected(ry.error());
        auto rot = num();
        if (!rot) return std::unexpected(rot.error());
        // Skipped here as well as in flag(), so the saved offset points at the flag and not at a
        // separator.
        r.skip_separators();
        const std::size_t fp = r.pos();
        auto large = r.flag();
        if (!large) return std::unexpected(error_at(fp, "expected an arc flag 0 or 1"));
        r.skip_separators();
        const std::size_t sp = r.pos();
        auto sweep = r.flag();
        if (!sweep) return std::unexpected(error_at(sp, "expected an arc flag 0 or 1"));
        auto to = point();
        if (!to) return std::unexpected(to.error());
        arc_to_cubics(current, *rx, *ry, *rot, *large, *sweep, *to, out);
        current = *to;
        break;
      }
      default:
        break;
    }
    // Still 0 unless this turn read a curve, so a line, move, arc or close in between stops the
    // next smooth curve from reflecting.
    last_kind = kind;
  }
  return out;
}

}  // namespace vesk_paint
