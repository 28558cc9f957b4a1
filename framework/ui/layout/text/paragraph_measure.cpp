/*
 * Reads candidate line widths off one shaping of the whole paragraph. The constructor obtains that
 * shaping, and joined_width locates the line and the piece in the paragraph and asks for the width
 * between their ends. It remembers the line it last matched and the last two widths, so calls that
 * grow one line do little new work.
 */
#include "framework/ui/layout/text/paragraph_measure.h"

#include <algorithm>
#include <cstdint>

#include "framework/text/fonts/font_stack.h"
#include "framework/ui/measure/measure_slot.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {

ParagraphMeasure::ParagraphMeasure(std::string_view paragraph, const vesk_text::FontRequest& font)
    : paragraph_(paragraph) {
  const auto slot = MeasureSlot::read();
  // Each early return leaves shaped_ null, and joined_width then gives nothing for any line.
  if (!*slot) return;
  const vesk_text::FontStack& stack = **slot;
  // Requested as `measure_text_run` requests it, and only where it measures through the stack.
  const vesk_text::FontRequest request =
      stack_measuring_request(MeasureRequest{font.family_key, font.weight, font.italic, font.size});
  if (!vesk_text::faces_for_family(stack, request.family_key)) return;
  shaped_ = vesk_text::ShapedParagraph::kept(stack, paragraph, request, request.size);
}

std::optional<float> ParagraphMeasure::joined_width(std::string_view line, std::string_view next) {
  if (shaped_ == nullptr) return std::nullopt;
  const auto base = reinterpret_cast<std::uintptr_t>(paragraph_.data());
  const auto at = reinterpret_cast<std::uintptr_t>(next.data());
  if (at < base || at - base > paragraph_.size() || next.size() > paragraph_.size() - (at - base)) return std::nullopt;
  const std::size_t next_start = at - base;
  if (line.size() > next_start) return std::nullopt;
  const std::size_t start = next_start - line.size();
  // A line in another buffer or at another start is compared from its first byte. If 10 bytes
  // matched before and the line now has 14, only 4 are compared.
  const bool grown = line.data() == matched_data_ && start == matched_start_ && line.size() >= matched_size_;
  const std::size_t matched = grown ? matched_size_ : 0;
  if (paragraph_.substr(start + matched, line.size() - matched) != line.substr(matched)) return std::nullopt;
  matched_data_ = line.data();
  matched_start_ = start;
  matched_size_ = line.size();
  const std::size_t end = next_start + next.size();
  // Known widths are all counted from one start, so they are useless for a line that begins
  // elsewhere.
  if (start != known_start_) {
    known_start_ = start;
    known_count_ = 0;
  }
  // The known width reaching furthest without passing the end, if any.
  const KnownWidth* from = nullptr;
  for (std::size_t i = 0; i < known_count_; ++i) {
    if (known_[i].end <= end && (from == nullptr || known_[i].end > from->end)) from = &known_[i];
  }
  const auto width = from == nullptr ? shaped_->width(start, end)
                                     : shaped_->width_extended(start, from->end, from->width, end);
  // Returning before the history changes keeps the earlier widths available for the next
  // candidate.
  if (!width) return std::nullopt;
  if (known_count_ == 2) known_[0] = known_[1];
  known_[std::min<std::size_t>(known_count_, 1)] = {end, *width};
  known_count_ = std::min<std::size_t>(known_count_ + 1, 2);
  return stack_measured_width(*width);
}

}  // namespace vesk_ui
