#include "framework/paint/software/colr_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "framework/paint/software/table_bytes.h"

namespace vesk_paint::software {
namespace {

using vesk_math::Affine2d;
using vesk_math::Vec2;

// The size of each paint format's record (formats 1 to 32); a record must fit the table whole.
constexpr std::array<std::uint8_t, 33> kPaintSize = {0,  6,  5,  9,  16, 20, 16, 20, 12, 16, 6,
                                                     3,  7,  7,  8,  12, 8,  12, 12, 16, 6,  10,
                                                     10, 14, 6,  10, 10, 14, 8,  12, 12, 16, 8};

constexpr std::uint64_t kHeaderV0 = 14, kHeaderV1 = 34;
constexpr std::uint64_t kBaseRecordSize = 6, kLayerRecordSize = 4, kBasePaintRecordSize = 6, kClipRecordSize = 7;

Vec2 lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Stops reaching outside 0..1 are moved onto 0..1; the answer is where the old 0 and 1 of the
// gradient's geometry the new ones lie, (0, 1) when nothing moved.
std::pair<float, float> fit_stops(std::vector<ColourStop>& stops) {
  if (stops.empty()) return {0.0f, 1.0f};
  const auto [lo, hi] = std::minmax_element(stops.begin(), stops.end(), [](const ColourStop& a, const ColourStop& b) {
    return a.offset < b.offset;
  });
  const float first = lo->offset, last = hi->offset;
  if ((first >= 0.0f && last <= 1.0f) || !(last > first)) return {0.0f, 1.0f};
  for (ColourStop& stop : stops) stop.offset = (stop.offset - first) / (last - first);
  return {first, last};
}

class ColrGraphReader {
 public:
  explicit ColrGraphReader(std::span<const std::uint8_t> colr) : t_{colr} {}

  std::optional<std::vector<ColrCommand>> read(std::uint32_t glyph) {
    if (!read_header()) return std::nullopt;
    std::uint64_t root = 0;
    if (!find_base_paint(glyph, root)) return std::nullopt;
    if (root != 0) {
      if (!base_glyph(glyph, root, 0)) return std::nullopt;
      return std::move(out_);
    }
    if (!layers_v0(glyph)) return std::nullopt;
    return std::move(out_);
  }

 private:
  bool read_header() {
    if (!t_.has(0, kHeaderV0)) return false;
    const std::uint32_t version = t_.u16(0);
    base_records_ = t_.u32(4);
    base_record_count_ = t_.u16(2);
    layer_records_ = t_.u32(8);
    layer_record_count_ = t_.u16(12);
    if (base_record_count_ != 0 && !t_.has(base_records_, base_record_count_ * kBaseRecordSize)) return false;
    if (layer_record_count_ != 0 && !t_.has(layer_records_, layer_record_count_ * kLayerRecordSize)) return false;
    if (version == 0) return true;
    if (!t_.has(0, kHeaderV1)) return false;
    base_glyph_list_ = t_.u32(14);
    layer_list_ = t_.u32(18);
    clip_list_ = t_.u32(22);
    if (base_glyph_list_ != 0) {
      if (!t_.has(base_glyph_list_, 4)) return false;
      base_paint_count_ = t_.u32(base_glyph_list_);
      if (!t_.has(base_glyph_list_ + 4, std::uint64_t{base_paint_count_} * kBasePaintRecordSize)) return false;
    }
    if (layer_list_ != 0) {
      if (!t_.has(layer_list_, 4)) return false;
      layer_count_ = t_.u32(layer_list_);
      if (!t_.has(layer_list_ + 4, std::uint64_t{layer_count_} * 4)) return false;
    }
    if (clip_list_ != 0) {
      if (!t_.has(clip_list_, 5) || t_.u8(clip_list_) != 1) return false;
      clip_count_ = t_.u32(clip_list_ + 1);
      if (!t_.has(clip_list_ + 5, std::uint64_t{clip_count_} * kClipRecordSize)) return false;
    }
    return true;
  }

  // The records are sorted by glyph id; in a table that breaks that order a glyph may go unfound,
  // but nothing is read out of bounds. Gives the index of the record of `glyph`, if any.
  template <typename GlyphAt>
  static std::optional<std::uint32_t> search(std::uint32_t count, std::uint32_t glyph, GlyphAt glyph_at) {
    std::uint32_t lo = 0, hi = count;
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      const std::uint32_t at = glyph_at(mid);
      if (at == glyph) return mid;
      if (at < glyph) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return std::nullopt;
  }

  // The version 1 root paint of the glyph (0 when the base glyph list has none); false when its
  // record points outside the table.
  bool find_base_paint(std::uint32_t glyph, std::uint64_t& root) const {
    root = 0;
    if (base_glyph_list_ == 0) return true;
    const std::uint64_t records = base_glyph_list_ + 4;
    const auto found = search(base_paint_count_, glyph,
                              [&](std::uint32_t i) { return t_.u16(records + std::uint64_t{i} * kBasePaintRecordSize); });
    if (!found) return true;
    const std::uint32_t offset = t_.u32(records + std::uint64_t{*found} * kBasePaintRecordSize + 2);
    if (offset == 0) return false;
    root = base_glyph_list_ + offset;
    return true;
  }

  // The glyph's clip box from the clip list; false when its record points outside the table.
  bool find_clip_box(std::uint32_t glyph, std::optional<ColrClipBox>& box) const {
    box.reset();
    if (clip_list_ == 0) return true;
    const std::uint64_t records = clip_list_ + 5;
    // The clips are sorted by their first glyph and do not overlap: the last clip starting at or
    // before the glyph is the only one that can hold it.
    std::uint32_t lo = 0, hi = clip_count_;
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (t_.u16(records + std::uint64_t{mid} * kClipRecordSize) <= glyph) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == 0) return true;
    const std::uint64_t record = records + std::uint64_t{lo - 1} * kClipRecordSize;
    if (glyph > t_.u16(record + 2)) return true;
    const std::uint32_t offset = t_.u24(record + 4);
    const std::uint64_t at = clip_list_ + offset;
    const std::uint32_t format = t_.u8(at);
    if (offset == 0 || (format != 1 && format != 2) || !t_.has(at, format == 1 ? 9 : 13)) return false;
    box = ColrClipBox{static_cast<float>(t_.i16(at + 1)), static_cast<float>(t_.i16(at + 3)),
                      static_cast<float>(t_.i16(at + 5)), static_cast<float>(t_.i16(at + 7))};
    return true;
  }

  bool layers_v0(std::uint32_t glyph) {
    const auto found = search(base_record_count_, glyph, [&](std::uint32_t i) {
      return t_.u16(base_records_ + std::uint64_t{i} * kBaseRecordSize);
    });
    if (!found) return false;
    const std::uint64_t record = base_records_ + std::uint64_t{*found} * kBaseRecordSize;
    const std::uint32_t first = t_.u16(record + 2), count = t_.u16(record + 4);
    if (count == 0 || first + count > layer_record_count_) return false;
    for (std::uint32_t i = first; i < first + count; ++i) {
      const std::uint64_t layer = layer_records_ + std::uint64_t{i} * kLayerRecordSize;
      out_.push_back(ColrClipGlyph{t_.u16(layer)});
      out_.push_back(ColrPaintBrush{SolidBrush{static_cast<std::uint16_t>(t_.u16(layer + 2)), 1.0f}});
      out_.push_back(ColrClipPop{});
    }
    return true;
  }

  // A base glyph's graph under its clip box.
  bool base_glyph(std::uint32_t glyph, std::uint64_t root, int depth) {
    std::optional<ColrClipBox> box;
    if (!find_clip_box(glyph, box)) return false;
    if (box) out_.push_back(*box);
    if (!paint(root, depth)) return false;
    if (box) out_.push_back(ColrClipPop{});
    return true;
  }

  bool paint(std::uint64_t at, int depth) {
    if (depth > kMaxColrPaintDepth || ++visits_ > kMaxColrPaintVisits) return false;
    // Offsets within a paint only point forwards, so a cycle runs through the layer list or a
    // colour glyph: a paint met again on the path from the root.
    if (std::find(path_.begin(), path_.end(), at) != path_.end()) return false;
    const std::uint32_t format = t_.u8(at);
    if (format == 0 || format >= kPaintSize.size() || !t_.has(at, kPaintSize[format])) return false;
    path_.push_back(at);
    const bool ok = paint_format(at, format, depth);
    path_.pop_back();
    return ok;
  }

  // The paint an Offset24 at `field` of the paint at `at` points to.
  bool child(std::uint64_t at, std::uint64_t field, int depth) {
    const std::uint32_t offset = t_.u24(at + field);
    return offset != 0 && paint(at + offset, depth + 1);
  }

  float f2dot14(std::uint64_t at) const { return static_cast<float>(t_.i16(at)) / 16384.0f; }
  float fword(std::uint64_t at) const { return static_cast<float>(t_.i16(at)); }
  float fixed(std::uint64_t at) const { return static_cast<float>(t_.i32(at)) / 65536.0f; }
  Vec2 point(std::uint64_t at) const { return {fword(at), fword(at + 2)}; }

  struct ColourLine {
    std::vector<ColourStop> stops;
    vesk_ui::GradientExtend extend = vesk_ui::GradientExtend::Pad;
  };
  // The colour line an Offset24 at `at + 1` points to; a variable line's stops are 4 bytes longer.
  std::optional<ColourLine> colour_line(std::uint64_t at, bool variable) const {
    const std::uint32_t offset = t_.u24(at + 1);
    const std::uint64_t line = at + offset;
    if (offset == 0 || !t_.has(line, 3)) return std::nullopt;
    const std::uint32_t count = t_.u16(line + 1);
    const std::uint64_t stride = variable ? 10 : 6;
    if (!t_.has(line + 3, count * stride)) return std::nullopt;
    ColourLine out;
    const std::uint32_t extend = t_.u8(line);
    out.extend = extend == 1   ? vesk_ui::GradientExtend::Repeat
                 : extend == 2 ? vesk_ui::GradientExtend::Reflect
                               : vesk_ui::GradientExtend::Pad;
    out.stops.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t stop = line + 3 + i * stride;
      out.stops.push_back({f2dot14(stop), static_cast<std::uint16_t>(t_.u16(stop + 2)), f2dot14(stop + 4)});
    }
    return out;
  }

  bool linear(std::uint64_t at, bool variable) {
    auto line = colour_line(at, variable);
    if (!line) return false;
    const Vec2 p0 = point(at + 4), p1 = point(at + 8), p2 = point(at + 12);
    // The colour runs from p0 along the normal of p0 → p2 (the rotation point) as far as the line
    // through p1 parallel to p0 → p2; when p2 is p0 there is no rotation and p1 is the end.
    const Vec2 normal{-(p2.y - p0.y), p2.x - p0.x};
    const float length2 = normal.x * normal.x + normal.y * normal.y;
    Vec2 end = p1;
    if (length2 > 0.0f) {
      const float along = ((p1.x - p0.x) * normal.x + (p1.y - p0.y) * normal.y) / length2;
      end = {p0.x + normal.x * along, p0.y + normal.y * along};
    }
    const auto [from, to] = fit_stops(line->stops);
    out_.push_back(ColrPaintBrush{LinearBrush{lerp(p0, end, from), lerp(p0, end, to), std::move(line->stops), line->extend}});
    return true;
  }

  bool radial(std::uint64_t at, bool variable) {
    auto line = colour_line(at, variable);
    if (!line) return false;
    const Vec2 c0 = point(at + 4), c1 = point(at + 10);
    const auto r0 = static_cast<float>(t_.u16(at + 8)), r1 = static_cast<float>(t_.u16(at + 14));
    const auto [from, to] = fit_stops(line->stops);
    out_.push_back(ColrPaintBrush{RadialBrush{lerp(c0, c1, from), lerp(r0, r1, from), lerp(c0, c1, to),
                                              lerp(r0, r1, to), std::move(line->stops), line->extend}});
    return true;
  }

  bool sweep(std::uint64_t at, bool variable) {
    auto line = colour_line(at, variable);
    if (!line) return false;
    // Sweep angles carry a bias of one half turn so that the range reaches 360 degrees.
    const float start = (f2dot14(at + 8) + 1.0f) * 180.0f, end = (f2dot14(at + 10) + 1.0f) * 180.0f;
    const auto [from, to] = fit_stops(line->stops);
    out_.push_back(ColrPaintBrush{
        SweepBrush{point(at + 4), lerp(start, end, from), lerp(start, end, to), std::move(line->stops), line->extend}});
    return true;
  }

  // The child under `m` applied about `centre`: translate(centre) × m × translate(-centre).
  bool transformed(std::uint64_t at, int depth, Affine2d m, Vec2 centre = {}) {
    m.translation = {m.translation.x + centre.x - (m.x_axis.x * centre.x + m.y_axis.x * centre.y),
                     m.translation.y + centre.y - (m.x_axis.y * centre.x + m.y_axis.y * centre.y)};
    out_.push_back(ColrTransformPush{m});
    if (!child(at, 1, depth)) return false;
    out_.push_back(ColrTransformPop{});
    return true;
  }

  static Affine2d scale(float x, float y) { return {{x, 0.0f}, {0.0f, y}, {}}; }
  static Affine2d rotate(float half_turns) {
    const float angle = half_turns * std::numbers::pi_v<float>;
    const float c = std::cos(angle), s = std::sin(angle);
    return {{c, s}, {-s, c}, {}};
  }
  // Both angles counter-clockwise: the x skew tilts the y axis, the y skew the x axis.
  static Affine2d skew(float x_half_turns, float y_half_turns) {
    const float x = std::tan(x_half_turns * std::numbers::pi_v<float>);
    const float y = std::tan(y_half_turns * std::numbers::pi_v<float>);
    return {{1.0f, y}, {-x, 1.0f}, {}};
  }

  bool paint_format(std::uint64_t at, std::uint32_t format, int depth) {
    switch (format) {
      case 1: {  // PaintColrLayers
        const std::uint32_t count = t_.u8(at + 1), first = t_.u32(at + 2);
        if (layer_list_ == 0 || std::uint64_t{first} + count > layer_count_) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
          const std::uint32_t offset = t_.u32(layer_list_ + 4 + (std::uint64_t{first} + i) * 4);
          if (offset == 0 || !paint(layer_list_ + offset, depth + 1)) return false;
        }
        return true;
      }
      case 2:
      case 3:  // PaintSolid, PaintVarSolid
        out_.push_back(ColrPaintBrush{SolidBrush{static_cast<std::uint16_t>(t_.u16(at + 1)), f2dot14(at + 3)}});
        return true;
      case 4:
      case 5:
        return linear(at, format == 5);
      case 6:
      case 7:
        return radial(at, format == 7);
      case 8:
      case 9:
        return sweep(at, format == 9);
      case 10:  // PaintGlyph
        out_.push_back(ColrClipGlyph{t_.u16(at + 4)});
        if (!child(at, 1, depth)) return false;
        out_.push_back(ColrClipPop{});
        return true;
      case 11: {  // PaintColrGlyph
        const std::uint32_t glyph = t_.u16(at + 1);
        std::uint64_t root = 0;
        if (!find_base_paint(glyph, root) || root == 0) return false;
        return base_glyph(glyph, root, depth + 1);
      }
      case 12:
      case 13: {  // PaintTransform, PaintVarTransform
        const std::uint32_t offset = t_.u24(at + 4);
        const std::uint64_t affine = at + offset;
        if (offset == 0 || !t_.has(affine, format == 12 ? 24 : 28)) return false;
        return transformed(at, depth,
                           {{fixed(affine), fixed(affine + 4)},
                            {fixed(affine + 8), fixed(affine + 12)},
                            {fixed(affine + 16), fixed(affine + 20)}});
      }
      case 14:
      case 15:  // PaintTranslate
        return transformed(at, depth, {{1.0f, 0.0f}, {0.0f, 1.0f}, point(at + 4)});
      case 16:
      case 17:  // PaintScale
        return transformed(at, depth, scale(f2dot14(at + 4), f2dot14(at + 6)));
      case 18:
      case 19:  // PaintScaleAroundCenter
        return transformed(at, depth, scale(f2dot14(at + 4), f2dot14(at + 6)), point(at + 8));
      case 20:
      case 21:  // PaintScaleUniform
        return transformed(at, depth, scale(f2dot14(at + 4), f2dot14(at + 4)));
      case 22:
      case 23:  // PaintScaleUniformAroundCenter
        return transformed(at, depth, scale(f2dot14(at + 4), f2dot14(at + 4)), point(at + 6));
      case 24:
      case 25:  // PaintRotate
        return transformed(at, depth, rotate(f2dot14(at + 4)));
      case 26:
      case 27:  // PaintRotateAroundCenter
        return transformed(at, depth, rotate(f2dot14(at + 4)), point(at + 6));
      case 28:
      case 29:  // PaintSkew
        return transformed(at, depth, skew(f2dot14(at + 4), f2dot14(at + 6)));
      case 30:
      case 31:  // PaintSkewAroundCenter
        return transformed(at, depth, skew(f2dot14(at + 4), f2dot14(at + 6)), point(at + 8));
      case 32:  // PaintComposite: the backdrop, then the source over it
        return child(at, 5, depth) && child(at, 1, depth);
      default:
        return false;
    }
  }

  TableBytes t_;
  std::uint64_t base_records_ = 0, layer_records_ = 0;
  std::uint64_t base_record_count_ = 0, layer_record_count_ = 0;
  std::uint64_t base_glyph_list_ = 0, layer_list_ = 0, clip_list_ = 0;
  std::uint32_t base_paint_count_ = 0, layer_count_ = 0, clip_count_ = 0;
  std::vector<ColrCommand> out_;
  std::vector<std::uint64_t> path_;
  std::size_t visits_ = 0;
};

}  // namespace

std::optional<std::vector<ColrCommand>> read_colr_glyph(std::span<const std::uint8_t> colr, std::uint32_t glyph) {
  return ColrGraphReader(colr).read(glyph);
}

}  // namespace vesk_paint::software
