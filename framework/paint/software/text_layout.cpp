/*
 * Turns a text request into placed glyph entries in whole pixels. draw_text_run is the way in: it
 * splits at line feeds, wraps lines that are too wide, has each line itemized into shaped glyphs
 * and places them along a moving pen. When the family has no faces it hands over to
 * cell_font_layout, which steps through fixed cells and shapes only the stretches that a fallback
 * face must draw. Both paths place shaped glyphs through place_face_glyph and centre a line only
 * after its last glyph, once its width is known.
 */
#include "framework/paint/software/text_layout.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "framework/paint/software/colour_glyph.h"
#include "framework/text/fonts/face_candidates.h"
#include "framework/text/fonts/face_matching.h"
#include "framework/text/fonts/itemize.h"
#include "framework/text/fonts/shaping.h"
#include "framework/text/fonts/shaping_font.h"
#include "framework/text/fonts/text_width.h"
#include "framework/text/unicode/cell_font.h"
#include "framework/text/unicode/char_width.h"
#include "framework/text/unicode/grapheme.h"
#include "framework/text/unicode/line_break.h"
#include "framework/base/diagnostics.h"

namespace vesk_paint::software {
namespace {

using vesk_text::FontStack;

// Rounds halves away from zero and saturates instead of overflowing. The bound is the largest
// float below 2^31, and the negated comparisons also catch NaN, which comes out as the minimum.
std::int32_t round_to_int(float v) {
  const float r = std::round(v);
  if (!(r > -2147483520.0f)) return std::numeric_limits<std::int32_t>::min();
  if (!(r < 2147483520.0f)) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

std::string_view trim_trailing_space(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

float line_width(const FontStack& stack, std::string_view text, const vesk_text::FontRequest& request, float size) {
  // Trailing space does not count, so a break after a space is not refused for that space's width.
  // Text that cannot be measured counts as 0 wide and therefore stays in one piece.
  return vesk_text::measure_text_width(stack, trim_trailing_space(text), request, size).value_or(0.0f);
}

// The line cut into pieces that measure at most the line limit: the longest piece at a break
// opportunity, else the longest run of whole grapheme clusters (at least one).
std::vector<std::string_view> wrap_wide_line(const FontStack& stack, std::string_view line,
                                             const vesk_text::FontRequest& request, float size) {
  // The pieces are views into the caller's text, which must outlive them.
  std::vector<std::string_view> pieces;
  while (!line.empty()) {
    if (line_width(stack, line, request, size) <= kMaxLineWidth) {
      pieces.push_back(line);
      break;
    }
    std::size_t cut = 0;
    for (const vesk_text::BreakOpportunity& o : vesk_text::line_break_opportunities(line)) {
      // A break at the very end is no use: the whole line has just been found too wide.
      if (o.offset >= line.size()) break;
      if (line_width(stack, line.substr(0, o.offset), request, size) > kMaxLineWidth) break;
      cut = o.offset;
    }
    if (cut == 0) {
      // The first cluster is taken without measuring it, so cut is above 0 and the outer loop
      // moves on even when a single cluster exceeds the limit.
      std::size_t pos = vesk_text::next_grapheme_boundary(line, 0);
      cut = pos;
      while (pos < line.size()) {
        pos = vesk_text::next_grapheme_boundary(line, pos);
        if (line_width(stack, line.substr(0, pos), request, size) > kMaxLineWidth) break;
        cut = pos;
      }
    }
    pieces.push_back(trim_trailing_space(line.substr(0, cut)));
    line.remove_prefix(cut);
  }
  // An empty line still yields one empty piece, so that a blank line takes up its line height.
  if (pieces.empty()) pieces.push_back(line);
  return pieces;
}

// What stays the same for all glyphs of one layout call. The map belongs to that call and must
// outlive the placement.
struct Placement {
  float size = 1.0f;
  // Extra pen movement after each glyph, in pixels. place_face_glyph does not apply it;
  // draw_text_run adds it itself.
  float tracking_advance = 0.0f;
  // Whether each face met so far carries colour glyph data: asked once per face and run.
  std::unordered_map<std::uint64_t, bool>* colour_faces = nullptr;
};

bool is_colour_glyph(const vesk_text::LoadedFace& face, std::uint32_t glyph, const Placement& placement) {
  const std::uint64_t key = vesk_text::face_key(face);
  auto found = placement.colour_faces->find(key);
  if (found == placement.colour_faces->end()) {
    // The answer kept with the face's shaping font, so it is read from the font's tables once per
    // face rather than once per run.
    found = placement.colour_faces->emplace(key, vesk_text::shaping_font(face)->colour).first;
  }
  // A colour face may lack colour data for some glyphs, so the glyph is asked about too.
  return found->second && colour_face_has_glyph(face, glyph);
}

// One shaped glyph placed at the pen, which it advances.
void place_face_glyph(std::vector<GlyphEntry>& out, const vesk_text::LoadedFace& face, std::uint32_t glyph,
                      std::int32_t x_advance, std::int32_t x_offset, std::int32_t y_offset, std::uint32_t cluster,
                      float baseline, float& pen, const Placement& placement) {
  // Font units to pixels: at size 16 with 1000 units per em, an advance of 500 moves the pen 8
  // pixels. The floor of 1 prevents a division by zero.
  const float scale = placement.size / static_cast<float>(std::max<std::uint16_t>(face.units_per_em, 1));
  // Glyph 0 gets no entry, but the pen still moves past it below.
  if (glyph != 0) {
    GlyphEntry entry;
    entry.kind = 1;
    entry.face_key = vesk_text::face_key(face);
    entry.id = glyph;
    entry.size = placement.size;
    entry.is_color = is_colour_glyph(face, glyph, placement) ? 1 : 0;
    const float x = pen + static_cast<float>(x_offset) * scale;
    if (entry.is_color != 0) {
      // Colour glyphs sit on whole pixels and keep subpixel 0; other glyphs keep a quarter-pixel
      // phase.
      entry.x = round_to_int(x);
    } else {
      const QuantisedX q = quantise_x(x);
      entry.x = q.x;
      entry.subpixel = q.subpixel;
      entry.use_field = placement.size >= kFieldTextSize ? 1 : 0;
    }
    // Font offsets point up while canvas y grows downwards, hence the subtraction.
    entry.y = round_to_int(baseline - static_cast<float>(y_offset) * scale);
    entry.cluster = cluster;
    out.push_back(entry);
  }
  pen += static_cast<float>(x_advance) * scale;
}

void centre_line(std::vector<GlyphEntry>& entries, std::size_t first, float width) {
  if (first >= entries.size()) return;
  // A whole-pixel shift leaves each glyph's subpixel phase valid. A width of 25 gives 12.5,
  // rounded to 13.
  const std::int32_t shift = round_to_int(width * 0.5f);
  for (std::size_t i = first; i < entries.size(); ++i) entries[i].x -= shift;
}

bool is_mandatory_break(char32_t c) {
  return c == 0x0a || c == 0x0b || c == 0x0c || c == 0x0d || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool is_white_space(char32_t c) {
  return c == 0x20 || c == 0x09 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x202f ||
         c == 0x205f || c == 0x3000;
}

// The face list a character that the cell font cannot draw falls back to, if any.
const vesk_text::FaceList* fallback_faces_for(const FontStack& stack, char32_t c) {
  // Colour fallbacks win over plain ones, and the system chain is searched last, only if the stack
  // allows it.
  if (const auto* entry = vesk_text::colour_fallback_entry_for_char(stack, c)) return &entry->faces;
  if (const auto* entry = vesk_text::fallback_entry_for_char(stack, c)) return &entry->faces;
  if (!stack.system_ui_fallback) return nullptr;
  for (const vesk_text::FaceCandidate& candidate : vesk_text::system_fallback_chain(stack.cjk_class)) {
    const auto& faces = vesk_text::load_candidate_faces(candidate);
    if (faces && !faces->empty() && std::ranges::any_of(*faces, [&](const auto& f) { return f.covers(c); })) {
      return &*faces;
    }
  }
  return nullptr;
}

// Once a process: every later run would say the same, and a frame paints many runs.
void report_cell_font_fallback(std::string_view family) {
  static std::once_flag reported;
  // Only the first family to get here is named; later ones are silent even if they differ.
  std::call_once(reported, [family] {
    if (family.empty() || family == "ui") {
      vesk::diagnostic(
          "vesk: text: no face for the UI font family (neither the application's fonts nor the system UI faces); text "
          "is drawn in the built-in cell font");
    } else {
      vesk::diagnostic(
          fmt::format("vesk: text: no face for the font family `{}`; text is drawn in the built-in cell font", family));
    }
  });
}

std::vector<GlyphEntry> cell_font_layout(const TextRunRequest& request, const FontStack& stack) {
  // A NaN size is taken as the smallest, like any other size below it.
  const float size = request.size > 8.0f ? request.size : 8.0f;
  const vesk_text::TextMetrics m = vesk_text::estimate_text_metrics("M", size);
  const float w = std::max(m.width, 1.0f);
  const float lh = std::max(m.height, 1.0f);
  // Whole-number enlargement of the cell glyphs, at least 1: a cell 12 pixels wide gives 2, one 8
  // wide gives 1.
  const std::uint32_t scale = static_cast<std::uint32_t>(std::max(std::lround(w / 6.0f), 1L));
  // Wrapping here counts characters rather than measuring: 12-pixel cells allow 341 to a line.
  const auto max_chars = static_cast<std::uint32_t>(std::max(std::floor(4096.0f / w), 1.0f));
  std::unordered_map<std::uint64_t, bool> colour_faces;
  const Placement placement{size, 0.0f, &colour_faces};
  const vesk_text::FontRequest font_request{request.family_key, request.weight, request.italic,
                                            request.tabular_figures, size};

  // Mandatory breaks, CR LF as one.
  std::vector<std::string> lines;
  const vesk_text::SplitText text{request.text, {}};
  std::size_t start = 0, pos = 0;
  while (pos < text.size()) {
    std::size_t next = 0;
    const char32_t c = text.char_at(pos, next);
    if (is_mandatory_break(c)) {
      for (std::string& piece : vesk_text::break_lines(request.text.substr(start, pos - start), max_chars)) {
        lines.push_back(std::move(piece));
      }
      // Skipping the line feed keeps "a\r\nb" at two lines, with no blank one between them.
      if (c == 0x0d && next < text.size() && request.text[next] == '\n') ++next;
      start = next;
    }
    pos = next;
  }
  // The text after the last mandatory break, or all of it when there was none.
  for (std::string& piece : vesk_text::break_lines(request.text.substr(start), max_chars)) {
    lines.push_back(std::move(piece));
  }

  const float y = request.centred != 0 ? request.y + 0.35f * request.size : request.y;
  // The cell top lies 0.75 of the line height above the baseline: y 30 and height 20 give 15. Face
  // glyphs add the same share back to find their baseline.
  const float first_top = std::floor(y - 0.75f * lh);
  std::vector<GlyphEntry> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const float top = std::floor(first_top + static_cast<float>(i) * lh);
    const float line_start = std::floor(request.x);
    float pen = line_start;
    const std::size_t first_entry = out.size();
    const vesk_text::SplitText chars{line, {}};
    std::size_t at = 0;
    while (at < chars.size()) {
      std::size_t next = 0;
      const char32_t c = chars.char_at(at, next);
      const std::uint32_t width_class = vesk_text::char_width_class(c);
      const float advance = width_class == 2 ? 2.0f * w : w;
      if (width_class == 0) {
        // A zero-width character met on its own is dropped without moving the pen; inside a shaped
        // run it stays with its neighbours.
        at = next;
        continue;
      }
      if (is_white_space(c)) {
        pen += advance;
        at = next;
        continue;
      }
      // A cell: the character's own glyph, or the box for one no face covers.
      const vesk_text::FaceList* faces = vesk_text::builtin_can_draw(c) ? nullptr : fallback_faces_for(stack, c);
      if (faces == nullptr) {
        if (!vesk_text::builtin_can_draw(c)) stack.missing_code_points->add(c);
        // Kind 0 marks a cell glyph: the id is the code point itself and the size is the
        // whole-number scale, which glyph_key_of relies on. The cluster counts from the start of
        // this broken line.
        out.push_back({0, 0, static_cast<std::uint32_t>(c), static_cast<float>(scale), 0, 0, 0, 0,
                       round_to_int(std::trunc(pen)), round_to_int(top),
                       static_cast<std::uint32_t>(at)});
        pen += advance;
        at = next;
        continue;
      }
      // The run of following characters the face covers, shaped as one piece.
      const vesk_text::LoadedFace face = vesk_text::match_family_face(stack, *faces, font_request);
      std::size_t end = next;
      while (end < chars.size()) {
        std::size_t after = 0;
        const char32_t d = chars.char_at(end, after);
        // Zero-width characters never end the run, so marks are shaped with their base. Characters
        // the cell font could draw also join if the face covers them.
        if (vesk_text::char_width_class(d) != 0 && !face.covers(d)) break;
        end = after;
      }
      const float baseline = top + 0.75f * lh;
      for (const vesk_text::ShapedGlyph& g :
           vesk_text::shape_runs(face, line.substr(at, end - at), request.tabular_figures != 0)) {
        // Shaping saw only the substring, so its clusters are moved on by the run's start.
        place_face_glyph(out, face, g.glyph, g.x_advance, g.x_offset, g.y_offset,
                         static_cast<std::uint32_t>(at) + g.cluster, baseline, pen, placement);
      }
      at = end;
    }
    if (request.centred != 0 && out.size() > first_entry) centre_line(out, first_entry, pen - line_start);
  }
  return out;
}

}  // namespace

// Position and cluster stay out of the key, so the same glyph at different places shares one key.
// The subpixel phase is part of it.
GlyphKey glyph_key_of(const GlyphEntry& entry) {
  const std::uint32_t size_bits =
      entry.kind == 0 ? static_cast<std::uint32_t>(entry.size) : GlyphKey::bits_of(entry.size);
  return {entry.kind, entry.face_key, entry.id, size_bits, entry.use_field, entry.is_color, entry.subpixel, entry.pad};
}

QuantisedX quantise_x(float x) {
  if (!std::isfinite(x)) return {round_to_int(x), 0};
  const float px = std::floor(x);
  const auto q = static_cast<std::int32_t>(std::round((x - px) * 4.0f));
  if (q >= 4) return {round_to_int(px) + 1, 0};
  return {round_to_int(px), static_cast<std::uint8_t>(std::max(q, 0))};
}

std::vector<GlyphEntry> draw_text_run(const TextRunRequest& raw, const FontStack& stack) {
  TextRunRequest request = raw;
  // Weight 0 stands for unset and becomes 400.
  if (request.weight == 0) request.weight = 400;
  request.weight = std::min<std::uint16_t>(request.weight, 1000);
  if (!vesk_text::faces_for_family(stack, request.family_key)) {
    report_cell_font_fallback(request.family);
    return cell_font_layout(request, stack);
  }

  // Written so that NaN also ends up as 1.
  const float size = request.size > 1.0f ? request.size : 1.0f;
  // Leading is in thousandths of the size, so 1500 at size 16 gives 24 pixels; 0 means the size
  // itself.
  const float line_height =
      request.leading == 0 ? size : static_cast<float>(request.leading) * size / 1000.0f;
  std::unordered_map<std::uint64_t, bool> colour_faces;
  const Placement placement{size, static_cast<float>(request.tracking) / 1000.0f * size, &colour_faces};
  const vesk_text::FontRequest font_request{request.family_key, request.weight, request.italic,
                                            request.tabular_figures, size};
  // For centred text y is the middle of the first line: y 100 at size 20 puts the baseline at 107.
  // Later lines follow below; the block as a whole is not centred.
  float baseline = request.centred != 0 ? request.y + 0.35f * request.size : request.y;

  std::vector<std::string_view> lines;
  std::string_view rest = request.text;
  while (true) {
    const std::size_t feed = rest.find('\n');
    const std::string_view line = rest.substr(0, feed);
    for (std::string_view piece : wrap_wide_line(stack, line, font_request, size)) lines.push_back(piece);
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }

  std::vector<GlyphEntry> out;
  for (std::string_view line : lines) {
    // Each line is rounded from the unrounded sum, so errors do not build up: a height of 18.4
    // gives 0, 18, 37, 55.
    const float baseline_px = static_cast<float>(round_to_int(baseline));
    float pen = request.x;
    const std::size_t first_entry = out.size();
    // A line that cannot be itemized draws nothing but still takes its height.
    if (const auto runs = vesk_text::itemize_font_runs(stack, line, font_request)) {
      for (const vesk_text::FontRun& run : *runs) {
        place_face_glyph(out, run.face, run.glyph, run.x_advance, run.x_offset, run.y_offset, run.cluster,
                         baseline_px, pen, placement);
        pen += placement.tracking_advance;
      }
    }
    if (request.centred != 0 && out.size() > first_entry) {
      // The tracking added after the last glyph is not visible width; leaving it in would push the
      // line off centre.
      centre_line(out, first_entry, pen - placement.tracking_advance - request.x);
    }
    baseline += line_height;
  }
  return out;
}

}  // namespace vesk_paint::software
