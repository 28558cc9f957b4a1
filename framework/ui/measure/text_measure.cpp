/*
 * Measures text through the font stack in the thread's slot and falls back on an estimate when
 * there is no stack or the family has no faces. The layout and run entry points both build a
 * request and hand it to one helper, which makes that choice. Both paths split the text at line
 * feeds, take the widest line and let the height grow with the line count. The estimate takes the
 * larger of the cell font's figures and its own sums over Latin clusters. The one piece of state
 * kept here is a per-thread record of the last face's line gap ratio.
 */
#include "framework/ui/measure/text_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/base/utf8.h"
#include "framework/text/fonts/face_matching.h"
#include "framework/text/fonts/face_metrics.h"
#include "framework/text/fonts/text_width.h"
#include "framework/text/unicode/cell_font.h"
#include "framework/text/unicode/latin_fast_path.h"
#include "framework/ui/measure/measure_slot.h"

namespace vesk_ui {
namespace {

constexpr float kLineGapWithoutMetrics = 0.2f;
constexpr float kLargestLineGap = 0.5f;
constexpr float kEstimatedLineHeight = 1.35f;

// Calls `visit(line)` for every line of the text split at line feeds; a trailing one ends in an
// empty line.
template <class Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  // An empty text still gets one visit, with an empty line, and "a\n" gets two. The number of
  // visits is the number of line feeds plus one, the same count the height is built from.
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      visit(text.substr(start));
      return;
    }
    visit(text.substr(start, feed - start));
    start = feed + 1;
  }
}

float read_line_gap_ratio(const vesk_text::LoadedFace& face) {
  const auto metrics = vesk_text::face_vertical_metrics(face);
  if (!metrics) return kLineGapWithoutMetrics;
  // A face that reports 0 units per em is divided by 1 instead; the caller caps the resulting
  // ratio.
  const float units = metrics->units_per_em == 0 ? 1.0f : static_cast<float>(metrics->units_per_em);
  return static_cast<float>(std::abs(metrics->descender)) / units;
}

// The last face's ratio on this thread: a line breaker measures many lines of one face in a row,
// and reading the tables each time cost as much as a short line's shaping. The kept bytes make
// sure the face's identity below cannot pass to another face's data.
float line_gap_ratio(const vesk_text::LoadedFace& face) {
  struct Kept {
    vesk_text::FontBytes data;
    std::shared_ptr<const std::vector<vesk_text::VariationSetting>> variations;
    std::uint32_t index = 0;
    std::uint16_t units_per_em = 0;
    float ratio = 0;
  };
  // One entry per thread needs no lock. Alternating between two faces replaces it on each call.
  thread_local Kept kept;
  // A face without data has no identity to compare, and its null pointer would match the entry's
  // initial state. It is therefore read afresh each time and not kept.
  if (face.data == nullptr || kept.data != face.data || kept.variations != face.variations ||
      kept.index != face.index || kept.units_per_em != face.units_per_em) {
    const float ratio = read_line_gap_ratio(face);
    if (face.data == nullptr) return ratio;
    kept = {face.data, face.variations, face.index, face.units_per_em, ratio};
  }
  return kept.ratio;
}

TextExtent measured_or_estimated(std::string_view text, const MeasureRequest& request) {
  {
    // The shared borrow lasts until the inner block ends, so the stack cannot be swapped out
    // during measuring, and it is released before the estimate runs.
    const auto slot = MeasureSlot::read();
    if (*slot) {
      const MeasureResult result = measure_with_font_stack(**slot, text, request);
      if (result.found != 0) return {result.width, result.height};
    }
  }
  return estimate_text_extent(text, request.size);
}

}  // namespace

MeasureResult measure_with_font_stack(const vesk_text::FontStack& stack, std::string_view text,
                                      const MeasureRequest& request) {
  const auto faces = vesk_text::faces_for_family(stack, request.family_key);
  // The default result has found at 0, which tells the caller to estimate.
  if (!faces) return {};
  const vesk_text::FontRequest font = stack_measuring_request(request);
  const float size = font.size;
  // This one face sets the line height for the whole text.
  const vesk_text::LoadedFace face = vesk_text::match_family_face(stack, *faces, font);

  float widest = 0;
  std::size_t line_feeds = 0;
  for_each_line(text, [&](std::string_view line) {
    // A line that cannot be measured adds no width, but it still counts towards the height.
    if (const auto width = vesk_text::measure_text_width(stack, line, font, size)) widest = larger_extent(widest, *width);
  });
  line_feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  const float gap = std::min(line_gap_ratio(face), kLargestLineGap);
  // For two lines at size 20 and a gap of 0.25 this gives 20 x 1.25 x 2 = 50.
  const float height = size * (1.0f + gap) * static_cast<float>(line_feeds + 1);
  return {1, stack_measured_width(widest), larger_extent(height, 1.0f)};
}

vesk_text::FontRequest stack_measuring_request(const MeasureRequest& request) {
  vesk_text::FontRequest font;
  font.family_key = request.family_key;
  font.weight = request.weight;
  font.italic = request.style != 0 ? 1 : 0;
  // The comparison is written so that a NaN size also becomes 1.
  font.size = request.size >= 1 ? request.size : 1.0f;
  return font;
}

float stack_measured_width(float line_width) { return larger_extent(line_width, 1.0f); }

TextExtent measure_text_layout(std::string_view text, float size) {
  return measured_or_estimated(text, MeasureRequest{0, 400, 0, size});
}

TextExtent measure_text_run(std::string_view text, const vesk_text::FontRequest& request) {
  return measured_or_estimated(text,
                               MeasureRequest{request.family_key, request.weight, request.italic, request.size});
}

float shaped_estimate_width(std::string_view text, float clamped_size) {
  const float narrow = estimated_text_ems(clamped_size);
  float widest = 0;
  for_each_line(text, [&](std::string_view line) {
    const vesk_text::LatinSegments segments = vesk_text::shape_pure_latin(line);
    float ems = 0;
    for (const vesk_text::LatinCluster& cluster : segments.clusters) {
      // Clusters without an advance must be skipped before the test below, which would otherwise
      // give them the width of a text cluster.
      if (cluster.width_class == 0) continue;
      if (cluster.width_class > 1) {
        ems += kEstimatedWideEms;
        continue;
      }
      std::size_t pos = cluster.start;
      // The first character alone decides between the two widths. The check for an empty cluster
      // comes first so that nothing is decoded where the cluster has no bytes.
      const bool above_ascii = cluster.end > cluster.start && vesk::next_char(line, pos) > 0x7F;
      ems += above_ascii ? kEstimatedAboveAsciiEms : narrow;
    }
    const float width = estimated_advances(ems, segments.kerning, clamped_size);
    // Negative kerning could outweigh the advances, so a line's width stops at 0.
    widest = larger_extent(widest, std::max(width, 0.0f));
  });
  return widest;
}

TextExtent estimate_text_extent(std::string_view text, float size) {
  // Both parts of the estimate must use this clamped size, or their widths and heights would not
  // be comparable.
  const float clamped = estimated_size(size);
  const vesk_text::TextMetrics cells = vesk_text::estimate_text_metrics(text, clamped);
  // The cell font gives every text one column at least; an empty text takes no room beyond the
  // minimum of 1.
  const float width = text.empty() ? 1.0f : larger_extent(cells.width, shaped_estimate_width(text, clamped));
  const float height = larger_extent(cells.height, kEstimatedLineHeight * clamped);
  return {larger_extent(width, 1.0f), larger_extent(height, 1.0f)};
}

float tracking_extent(std::string_view text, std::int32_t tracking, float size) {
  if (tracking == 0) return 0;
  const std::size_t characters = vesk::char_count(text);
  // The count is unsigned, so subtracting 1 from an empty text's 0 would wrap around to a huge
  // number.
  const float gaps = characters > 0 ? static_cast<float>(characters - 1) : 0.0f;
  // The result has the sign of the tracking, so tight tracking yields an amount that narrows the
  // run.
  return size * gaps * static_cast<float>(tracking) / 1000.0f;
}

}  // namespace vesk_ui
