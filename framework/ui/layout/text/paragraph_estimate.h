#pragma once
// The font-less estimate's widths of a paragraph's candidate lines, read off one pass over the
// paragraph's clusters. The estimate of a line is a sum over its clusters (cell columns, em
// advances, and a pair adjustment between neighbouring letters), so once each cluster's terms are
// known a line's width is their sum from its first cluster: what a balanced wrap's bisection needs
// when it wraps one paragraph a dozen times at other widths, each wrap otherwise segmenting and
// classifying every candidate line anew.
//
// The sums are made in the order `estimate_text_extent` makes them, cluster after cluster from the
// line's start, so every width is the very float `measure_text_run` gives for the line alone. A
// line's clusters are the paragraph's between its cuts, since no cluster rule looks back across a
// cluster boundary; a cut that is not one of the paragraph's cluster boundaries gives nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/text/font_request.h"

namespace vesk_ui {

class ParagraphEstimate {
 public:
  // Nothing when `measure_text_run` measures `font` through the measuring slot's stack rather than
  // estimating it. `paragraph` (valid UTF-8 without line feeds) must outlive the estimate.
  static std::optional<ParagraphEstimate> of(std::string_view paragraph, const vesk_text::FontRequest& font);

  // One wrap's reading of the estimate: `ParagraphMeasure::joined_width`'s contract, a line grown
  // at its end costing a comparison of its bytes and a sum over its new clusters only.
  class Reader {
   public:
    explicit Reader(const ParagraphEstimate& estimate) : estimate_(estimate) {}

    // `measure_text_run(line + next).width`, where `next` is a piece of the paragraph and `line`
    // the paragraph's bytes just before it; nothing when they are not so placed or a cut falls
    // inside a cluster.
    std::optional<float> joined_width(std::string_view line, std::string_view next);

   private:
    // The sums over clusters [start, end).
    struct Run {
      std::uint32_t start = 0;
      std::uint32_t end = 0;
      float ems = 0;
      std::int64_t kerning = 0;
      std::uint32_t columns = 0;
      bool has_previous = false;  // a cluster with an advance lies in the run
    };
    const ParagraphEstimate& estimate_;
    // The last two runs given, the later one second.
    std::size_t known_count_ = 0;
    Run known_[2];
  };

 private:
  static constexpr std::uint32_t kInside = UINT32_MAX;

  struct Cluster {
    float em = 0;                      // its advance in ems, 0 for none
    std::uint32_t columns = 0;         // its cell columns
    std::int32_t kerning = 0;          // thousandths of an em against the previous cluster with an advance
    bool advances = false;             // it has an advance, and so kerns against the next one
  };

  float width_of(std::uint32_t columns, float ems, std::int64_t kerning) const;

  std::string_view paragraph_;
  float size_ = 0;                     // the estimate's clamped size
  std::uint32_t cell_ = 0;             // the cell font's column width
  std::vector<Cluster> clusters_;
  std::vector<std::uint32_t> cluster_at_;  // per byte offset and the end: the cluster starting there
};

}  // namespace vesk_ui
