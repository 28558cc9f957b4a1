#pragma once
// The display lines of a node's text: what layout measures and paint draws, one string a line.
// `text_lines` applies the node's text properties (letter case, white space, wrap refinement) and
// wraps; `wrap_text_lines` is the greedy breaker under a width and a line limit. Lines break at
// the line-break opportunities of the text module, fall back to grapheme clusters when a piece is
// wider than the line, keep closing punctuation off the start of a line and opening brackets off
// its end, and a truncated text ends in "…".
//
// Widths are compared against the effective width: the larger of the width and the font size, so
// a line is never narrower than one font size (the width alone when the size is NaN). Every
// measurement is `measure_text_run`'s. A paragraph in the measuring stack is shaped once and its
// candidate lines' widths read off that shaping where it gives each line's own width (see
// `ParagraphMeasure`); any other line is measured, given a layout pass's cache, through its width
// cache, so a prefix or line that comes back (the same labels in many rows, a second wrap of a
// text at another width, the bisection's candidates) is shaped once per font and pass. The
// bisection's trials share what no width changes (`WrapTrials`): the paragraphs' pieces, and
// under the font-less estimate the terms of every cluster, each trial's widths summed from them
// rather than measured or looked up in that cache.
//
// Decisions this code rests on:
// - Lines are cut only at grapheme cluster boundaries; a cut inside a character is a broken
//   invariant and stops the program.
// - Text that is not well-formed UTF-8 is wrapped as its lossy decoding (U+FFFD for each bad
//   sequence) instead of stopping the program at a cut that lands inside a bad sequence.
// - The paragraphs of a text stop at the first paragraph whose wrap was truncated, not at the
//   first one whose last line merely ends in "…": a paragraph that ends in an ellipsis of its own
//   does not swallow the paragraphs after it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text/font_request.h"
#include "framework/ui/style/records.h"

namespace vesk_ui {

struct LayoutCache;

using TextLines = std::vector<std::string>;

// The width `NoWrap` text is laid out at: finite, so the arithmetic around it stays finite.
inline constexpr float kNoWrapWidth = 100000.0f;
inline constexpr int kWrapBisectionSteps = 12;
inline constexpr float kWrapBisectionMidpoint = 0.5f;
inline constexpr float kPrettyNarrowing = 0.8f;
inline constexpr std::string_view kEllipsis = "\u2026";

// The node's text after its case and white-space properties, wrapped and refined.
TextLines text_lines(std::string_view text, const vesk_text::FontRequest& font, std::uint32_t max_lines,
                     const TextProperties& props, float width, LayoutCache* cache = nullptr);

// The greedy wrap of `text` at `width` into at most `max_lines` lines; never empty.
TextLines wrap_text_lines(std::string_view text, float width, const vesk_text::FontRequest& font,
                          std::uint32_t max_lines, LayoutCache* cache = nullptr);

// The same wrap with every candidate line measured alone through `measure_text_run`, none read
// off a shaping of its paragraph: what `wrap_text_lines` must agree with, line for line.
TextLines wrap_text_lines_measuring_each_line(std::string_view text, float width, const vesk_text::FontRequest& font,
                                              std::uint32_t max_lines);

// The width lines are measured against: the larger of `width` and the font size, `width` when the
// size is NaN.
float effective_wrap_width(float width, const vesk_text::FontRequest& font);

// Appends `line` unless `lines` already holds `max_lines`; then it drops the line and sets
// `truncated`.
void push_line_limited(TextLines& lines, std::string line, std::uint32_t max_lines, bool& truncated);

// Places the clusters of `piece` one by one onto `current`, breaking lines as they fill. False when
// the line limit stopped it (with `truncated` set), true when every cluster was placed.
bool place_graphemes(std::string_view piece, std::string& current, TextLines& lines,
                     const vesk_text::FontRequest& font, std::uint32_t max_lines, float width, bool& truncated,
                     LayoutCache* cache = nullptr);

// The longest cluster prefix of `line` that fits with "…" after it, followed by "…"; "…" alone
// when not even the first cluster fits.
std::string ellipsize_line(std::string_view line, const vesk_text::FontRequest& font, float width,
                          LayoutCache* cache = nullptr);

using WrapPredicate = std::function<bool(const TextLines&)>;

// Bisects between `first` (a width known to give `line_count` lines) and `second` for the wrap
// nearest `second` that still gives `line_count` lines and satisfies `accept`; nothing when no
// candidate was accepted.
std::optional<TextLines> bisect_wrap_width(std::string_view text, const vesk_text::FontRequest& font,
                                           std::size_t line_count, const WrapPredicate& accept, float first,
                                           float second, LayoutCache* cache = nullptr);

// At least two maximal runs of characters that are not white space.
bool has_two_words(std::string_view text);
// `has_two_words` of the last line; false for no lines.
bool last_line_has_two_words(const TextLines& lines);

// `text` with the cut at byte `at` checked to fall on a character boundary: a cut inside a UTF-8
// character is a broken invariant and stops the program.
std::string_view checked_prefix(std::string_view text, std::size_t at);
std::string_view checked_suffix(std::string_view text, std::size_t at);

}  // namespace vesk_ui
