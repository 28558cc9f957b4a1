// A node's text properties applied to its text, then the greedy wrap and its `Balance` and
// `Pretty` refinements, which look for a narrower width that gives the same number of lines.
#include "framework/ui/layout/text/text_lines.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/ui/layout/text/text_transform.h"
#include "framework/ui/layout/text/wrap_trial.h"

namespace vesk_ui {
namespace {

TextLines refined(std::string_view text, const vesk_text::FontRequest& font, std::uint32_t max_lines, TextWrap wrap,
                  float width, TextLines first, LayoutCache* cache) {
  const std::size_t count = first.size();
  // A single line has nothing to even out, and at `max_lines` the greedy wrap may be truncated, so
  // its size no longer says how many lines the text needs.
  if (count < 2 || count >= max_lines) return first;
  if (wrap == TextWrap::Balance) {
    // Searches from `width` towards 0, accepting any wrap of `count` lines. From 400 it tries 200,
    // then 100 if that was accepted or 300 if not.
    auto balanced = bisect_wrap_width(
        text, font, count, [](const TextLines&) { return true; }, width, 0.0f, cache);
    return balanced ? std::move(*balanced) : std::move(first);
  }
  if (last_line_has_two_words(first)) return first;
  const float narrow = kPrettyNarrowing * width;
  // The limit is one above `count` so that a text needing an extra line at 80% of the width comes
  // back with `count + 1` lines; a limit of `count` would hide that.
  const TextLines test = wrap_text_lines(text, narrow, font, static_cast<std::uint32_t>(count + 1), cache);
  if (test.size() != count || !last_line_has_two_words(test)) return first;
  auto pretty = bisect_wrap_width(text, font, count, last_line_has_two_words, width, narrow, cache);
  return pretty ? std::move(*pretty) : std::move(first);
}

}  // namespace

TextLines text_lines(std::string_view text, const vesk_text::FontRequest& font, std::uint32_t max_lines,
                     const TextProperties& props, float width, LayoutCache* cache) {
  std::string transformed = props.text_case ? apply_text_case(text, *props.text_case) : std::string(text);
  // Collapsing removes line feeds too, so these two modes wrap one paragraph; with other values
  // line feeds stay and split the text.
  if (props.white_space == WhiteSpace::Normal || props.white_space == WhiteSpace::NoWrap) {
    transformed = collapse_white_space(transformed);
  }
  // Returns before `props.wrap` is read, so this text is never refined, though `max_lines` still
  // applies.
  if (props.white_space == WhiteSpace::NoWrap) {
    return wrap_text_lines(transformed, kNoWrapWidth, font, max_lines, cache);
  }
  TextLines first = wrap_text_lines(transformed, width, font, max_lines, cache);
  if (!props.wrap) return first;
  return refined(transformed, font, max_lines, *props.wrap, width, std::move(first), cache);
}

std::optional<TextLines> bisect_wrap_width(std::string_view text, const vesk_text::FontRequest& font,
                                           std::size_t line_count, const WrapPredicate& accept, float first,
                                           float second, LayoutCache* cache) {
  std::optional<TextLines> accepted;
  // A candidate that needs more lines than wanted stops at the limit and is turned down.
  const auto limit = static_cast<std::uint32_t>(std::min<std::size_t>(line_count, UINT32_MAX));
  struct Tried {
    WrapTrial trial;
    bool accepted = false;
  };
  // The steps close in on one width, and most of the later ones fall where an earlier wrap
  // showed the lines would not change.
  std::vector<Tried> tried;
  tried.reserve(kWrapBisectionSteps);
  const WrapTrials trials(text, font);
  for (int step = 0; step < kWrapBisectionSteps; ++step) {
    const float middle = (first + second) * kWrapBisectionMidpoint;
    // If the limit for `middle` lies between the widest line that fitted and the narrowest that
    // did not in an earlier trial, every comparison comes out the same, so its lines and verdict
    // are reused.
    auto known = std::find_if(tried.begin(), tried.end(),
                              [&](const Tried& earlier) { return wraps_alike(earlier.trial, middle, font); });
    if (known == tried.end()) {
      WrapTrial trial = trials.wrap(middle, limit, cache);
      // A truncated trial can also hold exactly `line_count` lines, so the size alone would let it
      // through; `overflowed` tells the two apart.
      const bool ok = !trial.overflowed && trial.lines.size() == line_count && accept(trial.lines);
      tried.push_back({std::move(trial), ok});
      known = tried.end() - 1;
    }
    if (known->accepted) {
      // Copied, not moved, because a later step may match this same entry.
      accepted = known->trial.lines;
      first = middle;
    } else {
      second = middle;
    }
  }
  return accepted;
}

bool has_two_words(std::string_view text) {
  int words = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const bool blank = vesk::is_white_space(vesk::next_char(text, pos));
    // `&&` stops early inside a word, so the count rises only at a word's first character: "ab c"
    // reaches 2 at "c", "ab " stays at 1.
    if (!blank && !in_word && ++words == 2) return true;
    in_word = !blank;
  }
  return false;
}

bool last_line_has_two_words(const TextLines& lines) { return !lines.empty() && has_two_words(lines.back()); }

}  // namespace vesk_ui
