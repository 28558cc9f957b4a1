/*
 * Splits a paragraph into clusters once, recording each one's columns, advance and kerning and
 * which cluster starts at each byte. A reader then turns a candidate line's byte cuts into cluster
 * indexes, sums the terms between them and has width_of convert the sums into a width. An empty
 * result at either stage leaves the measuring to the caller. Each reader keeps its own last two
 * sums, while the estimate itself is only read.
 */
#include "framework/ui/layout/text/paragraph_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/base/utf8.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/text/unicode/cell_font.h"
#include "framework/text/unicode/char_width.h"
#include "framework/text/unicode/grapheme.h"
#include "framework/text/unicode/latin_fast_path.h"
#include "framework/text/unicode/properties.h"
#include "framework/ui/measure/measure_slot.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {

std::optional<ParagraphEstimate> ParagraphEstimate::of(std::string_view paragraph,
                                                       const vesk_text::FontRequest& font) {
  {
    // The inner scope ends the slot's handle before the pass over the text. A stack without faces
    // for the family does not stop the estimate.
    const auto slot = MeasureSlot::read();
    if (*slot && vesk_text::faces_for_family(**slot, font.family_key)) return std::nullopt;
  }
  // There are never more clusters than bytes, so a size below kInside keeps every cluster index,
  // and the final count, distinct from that marker.
  if (paragraph.size() >= kInside) return std::nullopt;
  ParagraphEstimate out;
  out.paragraph_ = paragraph;
  out.size_ = estimated_size(font.size);
  out.cell_ = vesk_text::cell_scale(out.size_) * vesk_text::kCellWidthUnits;
  const float narrow = estimated_text_ems(out.size_);
  // Every offset starts out as lying inside a cluster, and the pass overwrites those where one
  // begins. The extra slot stands for the paragraph's end.
  out.cluster_at_.assign(paragraph.size() + 1, kInside);
  out.clusters_.reserve(paragraph.size());
  char32_t previous = 0;
  bool has_previous = false;
  bool one_cluster_each = true;
  vesk_text::for_each_grapheme(paragraph, [&](std::size_t start, std::size_t end) {
    out.cluster_at_[start] = static_cast<std::uint32_t>(out.clusters_.size());
    Cluster cluster;
    char32_t first = 0;
    if (end - start == 1 && vesk_text::is_printable_ascii(paragraph[start])) {
      // Most clusters: one cell, a narrow advance.
      first = static_cast<char32_t>(paragraph[start]);
      cluster.columns = 1;
      cluster.em = narrow;
      cluster.advances = true;
    } else {
      const std::string_view text = paragraph.substr(start, end - start);
      cluster.columns = vesk_text::display_columns(text);
      const vesk_text::LatinSegments segments = vesk_text::shape_pure_latin(text);
      if (segments.clusters.size() > 1) one_cluster_each = false;
      // A cluster with no segment, or with one of width class 0, keeps its columns but gets no
      // advance, so it adds nothing to the ems.
      if (segments.clusters.size() == 1 && segments.clusters.front().width_class != 0) {
        std::size_t pos = 0;
        first = vesk::next_char(text, pos);
        cluster.advances = true;
        cluster.em = segments.clusters.front().width_class > 1 ? kEstimatedWideEms : first > 0x7F ? kEstimatedAboveAsciiEms : narrow;
      }
    }
    if (cluster.advances) {
      // The previous character is that of the last cluster with an advance, so clusters without
      // one in between do not break a pair, while an advancing non-letter does.
      if (has_previous && vesk_text::is_ascii_letter(previous) && vesk_text::is_ascii_letter(first)) {
        cluster.kerning = vesk_text::pair_kerning(previous, first);
      }
      previous = first;
      has_previous = true;
    }
    out.clusters_.push_back(cluster);
  });
  // A cluster that falls apart alone would break the sums' premise; such a paragraph is measured.
  if (!one_cluster_each) return std::nullopt;
  // The end maps to the cluster count, so a line may stop there. For "a" followed by "e" with a
  // two-byte combining accent the table reads 0, 1, kInside, kInside, 2.
  out.cluster_at_[paragraph.size()] = static_cast<std::uint32_t>(out.clusters_.size());
  return out;
}

// A line without columns still counts as one cell, and a negative sum of advances counts as 0.
float ParagraphEstimate::width_of(std::uint32_t columns, float ems, std::int64_t kerning) const {
  // estimate_text_extent's width, term for term.
  const auto cells = static_cast<float>(vesk_text::cell_extent(std::max<std::uint32_t>(columns, 1), cell_));
  const auto kerned =
      static_cast<std::int32_t>(std::max<std::int64_t>(kerning, std::numeric_limits<std::int32_t>::min()));
  const float advances = estimated_advances(ems, kerned, size_);
  const float shaped = larger_extent(0.0f, std::max(advances, 0.0f));
  return larger_extent(larger_extent(cells, shaped), 1.0f);
}

std::optional<float> ParagraphEstimate::Reader::joined_width(std::string_view line, std::string_view next) {
  const std::string_view paragraph = estimate_.paragraph_;
  // Addresses are compared as integers because the piece may lie in an unrelated buffer, where
  // ordering the pointers themselves has no defined meaning.
  const auto base = reinterpret_cast<std::uintptr_t>(paragraph.data());
  const auto at = reinterpret_cast<std::uintptr_t>(next.data());
  // The order of the tests keeps the unsigned arithmetic from wrapping: the subtraction follows
  // the lower bound check, and the size is held against the room left instead of being added.
  if (at < base || at - base > paragraph.size() || next.size() > paragraph.size() - (at - base)) return std::nullopt;
  const std::size_t next_start = at - base;
  if (line.size() > next_start) return std::nullopt;
  const std::size_t start = next_start - line.size();
  // The line may be the caller's own copy, so its bytes are compared and not its address. An empty
  // line skips the call, as its data pointer may be null.
  if (!line.empty() && std::memcmp(paragraph.data() + start, line.data(), line.size()) != 0) return std::nullopt;
  const std::uint32_t first = estimate_.cluster_at_[start];
  const std::uint32_t last = estimate_.cluster_at_[next_start + next.size()];
  // Equal indexes mean that line and piece are both empty, which gives no width.
  if (first == kInside || last == kInside || last <= first) return std::nullopt;
  // The known run reaching furthest without passing the end, if any.
  Run run{first, first};
  for (std::size_t i = 0; i < known_count_; ++i) {
    if (known_[i].start == first && known_[i].end <= last && known_[i].end > run.end) run = known_[i];
  }
  // Only the clusters past the known run are added: if runs ending at 3 and 5 are known and 7 is
  // asked for, clusters 5 and 6 are summed.
  for (; run.end < last; ++run.end) {
    const Cluster& cluster = estimate_.clusters_[run.end];
    run.columns += cluster.columns;
    if (!cluster.advances) continue;
    run.ems += cluster.em;
    // The line's first advancing cluster was kerned against text before the line, so its kerning
    // is left out. In "AVA" cut before the V, only the last A's adjustment counts.
    if (run.has_previous) run.kerning += cluster.kerning;
    run.has_previous = true;
  }
  // The older run makes way, and the one before the newest stays, so a shorter candidate after a
  // long one can still extend it.
  if (known_count_ == 2) known_[0] = known_[1];
  known_[std::min<std::size_t>(known_count_, 1)] = run;
  known_count_ = std::min<std::size_t>(known_count_ + 1, 2);
  return estimate_.width_of(run.columns, run.ems, run.kerning);
}

}  // namespace vesk_ui
