#pragma once
// The widths of a paragraph's candidate lines for the line breaker, read off one shaping of the
// paragraph in the thread's measuring stack where that shaping gives each line's own width
// (`vesk_text::ShapedParagraph`), so that a wrap shapes a paragraph once instead of once per
// candidate line. Every width it gives is the one `measure_text_run` gives for the line alone.
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/text/font_request.h"
#include "framework/text/fonts/shaped_paragraph.h"

namespace vesk_ui {

class ParagraphMeasure {
 public:
  // Shapes `paragraph` (or takes the thread's kept shaping of it) when the slot holds a stack
  // that measures `font`; `paragraph` must outlive the measure.
  ParagraphMeasure(std::string_view paragraph, const vesk_text::FontRequest& font);

  // `measure_text_run(line + next).width`, where `next` is a piece of the paragraph and `line` the
  // paragraph's bytes just before it; nothing where the shaping cannot tell, or when `line` and
  // `next` are not so placed. A line that grows piece by piece is compared with the paragraph
  // once, not once per piece: given again from the same bytes for the same place, longer, it is
  // compared only past the part that matched last time, so a caller grows its line at the end
  // and never rewrites what it passed before in place. Its width is summed the same way: onto the
  // width of the longest of the last two candidates from the same start that it extends.
  std::optional<float> joined_width(std::string_view line, std::string_view next);

  bool reads_shaping() const { return shaped_ != nullptr; }

 private:
  std::string_view paragraph_;
  std::shared_ptr<const vesk_text::ShapedParagraph> shaped_;
  // The line that matched last: its bytes, and where in the paragraph it starts.
  const char* matched_data_ = nullptr;
  std::size_t matched_start_ = 0;
  std::size_t matched_size_ = 0;
  // The last two widths given, from `known_start_` to their ends, the later one second.
  struct KnownWidth {
    std::size_t end = 0;
    float width = 0;
  };
  std::size_t known_start_ = 0;
  std::size_t known_count_ = 0;
  KnownWidth known_[2];
};

}  // namespace vesk_ui
