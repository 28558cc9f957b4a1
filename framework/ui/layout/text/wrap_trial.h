#pragma once
// The wraps a refinement's bisection tries. Only their line count decides, so a trial that would
// need more lines than its limit stops there without an ellipsis; and it notes the widest
// candidate line that fitted and the narrowest that did not, since a wrap at any width whose limit
// lies between the two makes every comparison alike and so gives the very same lines.
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "framework/text/font_request.h"
#include "framework/ui/layout/text/text_lines.h"

namespace vesk_ui {

struct LayoutCache;

struct WrapTrial {
  TextLines lines;
  bool overflowed = false;  // the text needed more lines than the limit; `lines` end without "…"
  float limit = 0;          // the fitting limit of the width tried
  float widest_fitting = -std::numeric_limits<float>::infinity();
  float narrowest_overflowing = std::numeric_limits<float>::infinity();
};

// `wrap_text_lines` of `text` as a trial: the same lines when it did not overflow.
WrapTrial try_wrap(std::string_view text, float width, const vesk_text::FontRequest& font, std::uint32_t max_lines,
                   LayoutCache* cache = nullptr);

// Whether a trial of the same text, font and line limit at `width` would give `trial`'s lines.
bool wraps_alike(const WrapTrial& trial, float width, const vesk_text::FontRequest& font);

// One text tried at many widths, as a bisection does: what no width changes (the text's
// paragraphs, their pieces, and under the font-less estimate every cluster's terms of a line's
// width) is found once, and each trial wraps over it. A trial gives exactly `try_wrap`'s.
class WrapTrials {
 public:
  WrapTrials(std::string_view text, const vesk_text::FontRequest& font);
  ~WrapTrials();
  WrapTrials(const WrapTrials&) = delete;
  WrapTrials& operator=(const WrapTrials&) = delete;

  // `try_wrap(text, width, font, max_lines, cache)`.
  WrapTrial wrap(float width, std::uint32_t max_lines, LayoutCache* cache = nullptr) const;

  struct Prepared;

 private:
  std::unique_ptr<const Prepared> prepared_;
};

}  // namespace vesk_ui
