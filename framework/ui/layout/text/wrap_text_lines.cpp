// The greedy line breaker: paragraphs at line feeds, pieces at the break opportunities, clusters
// when a piece is wider than the line, and the ellipsis of a truncated text.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/text/unicode/grapheme.h"
#include "framework/text/unicode/line_break.h"
#include "framework/ui/layout/text/paragraph_estimate.h"
#include "framework/ui/layout/text/paragraph_measure.h"
#include "framework/ui/layout/text/text_lines.h"
#include "framework/ui/layout/text/wrap_trial.h"
#include "framework/ui/layout/text_caches.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace wrap_pieces {

struct Piece {
  std::string_view bytes;
  bool blank = false;
};

// What a trial wrap of one paragraph takes from `WrapTrials` instead of finding it again.
struct PreparedParagraph {
  std::vector<Piece> pieces;
  std::optional<ParagraphEstimate> estimate;
};

}  // namespace wrap_pieces

struct WrapTrials::Prepared {
  vesk_text::FontRequest font;
  bool text_empty = false;  // the text as given, before it was made valid
  std::string text;         // valid UTF-8 without carriage returns
  std::vector<wrap_pieces::PreparedParagraph> paragraphs;  // one per line feed and one more
};

namespace {

using vesk_text::LineBreakClass;
using wrap_pieces::Piece;
using wrap_pieces::PreparedParagraph;

// Measures concatenations without building a new string for each one: a candidate line of a
// paragraph off the paragraph's one shaping where that gives its width, else through the pass's
// width cache when there is one.
class LineMeasure {
 public:
  LineMeasure(const vesk_text::FontRequest& font, LayoutCache* cache, ParagraphMeasure* paragraph = nullptr,
              ParagraphEstimate::Reader* estimate = nullptr)
      : font_(font), cache_(cache), paragraph_(paragraph), estimate_(estimate) {}

  // `line` followed by `next`, where `next` lies in the paragraph being wrapped and `line` holds
  // the paragraph's bytes just before it.
  float joined(std::string_view line, std::string_view next) {
    if (paragraph_ != nullptr) {
      if (const auto read = paragraph_->joined_width(line, next)) return *read;
    }
    if (estimate_ != nullptr) {
      if (const auto read = estimate_->joined_width(line, next)) return *read;
    }
    return width(line, next);
  }

  float width(std::string_view a, std::string_view b, std::string_view c = {}) {
    scratch_.assign(a);
    scratch_.append(b);
    scratch_.append(c);
    if (cache_ != nullptr) return cached_text_width(*cache_, scratch_, font_).width;
    return measure_text_run(scratch_, font_).width;
  }

 private:
  const vesk_text::FontRequest& font_;
  LayoutCache* cache_;
  ParagraphMeasure* paragraph_;
  ParagraphEstimate::Reader* estimate_;
  std::string scratch_;
};

// Whether a paragraph's candidate lines are read off its one shaping or each measured alone (the
// reference the first must agree with).
enum class LineWidths { from_paragraph_shaping, measured_alone };

// How a wrap runs: a trial of the bisection leaves a truncated text without its ellipsis and notes
// the widths it compared, and may wrap a text prepared for its trials.
struct WrapMode {
  LineWidths line_widths = LineWidths::from_paragraph_shaping;
  bool ellipsize = true;
  WrapTrial* trial = nullptr;
  const WrapTrials::Prepared* prepared = nullptr;
};

// Notes a comparison of `width` against the limit for the trial, if any.
void note_compared(const WrapMode& mode, float width, float limit) {
  if (mode.trial == nullptr) return;
  if (width <= limit) {
    mode.trial->widest_fitting = std::max(mode.trial->widest_fitting, width);
  } else if (width > limit) {
    mode.trial->narrowest_overflowing = std::min(mode.trial->narrowest_overflowing, width);
  }
  // A NaN width compares false whatever the limit.
}

bool place_graphemes_measured(std::string_view piece, std::string& current, TextLines& lines, LineMeasure& measure,
                              std::uint32_t max_lines, float limit, bool& truncated, const WrapMode& mode);

bool is_char_boundary(std::string_view text, std::size_t at) {
  return at == 0 || at == text.size() || (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

void check_char_boundary(std::string_view text, std::size_t at) {
  if (!is_char_boundary(text, at)) {
    vesk::fatal(fmt::format("text lines: byte {} of a line of {} bytes is not a character boundary", at, text.size()));
  }
}

bool ends_with_ellipsis(std::string_view line) { return line.ends_with(kEllipsis); }

// The widest line that fits a wrap width. A box sized by a text's measured width hands that width
// back through its edges' coordinates, a few units in the last place short in a real face's
// fractional widths; without the slack the text that sized the box would no longer fit it.
float fitting_limit(float width, const vesk_text::FontRequest& font);

char32_t first_char(std::string_view cluster) {
  if (cluster.empty()) return U' ';
  std::size_t pos = 0;
  return vesk::next_char(cluster, pos);
}

LineBreakClass first_class(std::string_view cluster) {
  return vesk_text::resolved_line_break_class(first_char(cluster));
}

// Characters of these classes may not start a line, so the cluster before them comes along.
bool keeps_off_line_start(LineBreakClass c) {
  return c == LineBreakClass::CL || c == LineBreakClass::CP || c == LineBreakClass::EX ||
         c == LineBreakClass::IS || c == LineBreakClass::NS;
}

// Where the line is split when `cluster` no longer fits after it: before the line's last cluster
// when `cluster` may not start a line, and then before any opening brackets left at the end.
std::size_t split_point(std::string_view line, std::string_view cluster) {
  std::size_t split = line.size();
  if (keeps_off_line_start(first_class(cluster))) split = vesk_text::prev_grapheme_boundary(line, split);
  while (split > 0) {
    const std::size_t start = vesk_text::prev_grapheme_boundary(line, split);
    if (first_class(line.substr(start, split - start)) != LineBreakClass::OP) break;
    split = start;
  }
  return split;
}

// Blank and non-blank runs of clusters, the non-blank ones cut at their break opportunities.
// Inlined into the greedy wrap as it was before trials came to call it too: out of line, the
// greedy wrap of short paragraphs gets slower.
[[gnu::always_inline]] inline std::vector<Piece> paragraph_pieces(std::string_view paragraph) {
  std::vector<Piece> pieces;
  const auto add_run = [&](std::size_t start, std::size_t end, bool blank) {
    const std::string_view run = paragraph.substr(start, end - start);
    if (blank) {
      pieces.push_back({run, true});
      return;
    }
    std::size_t cut = 0;
    for (const vesk_text::BreakOpportunity& opportunity : vesk_text::line_break_opportunities(run)) {
      const auto offset = static_cast<std::size_t>(opportunity.offset);
      if (offset <= cut) continue;
      pieces.push_back({run.substr(cut, offset - cut), false});
      cut = offset;
    }
  };
  std::size_t run_start = 0;
  bool run_blank = false;
  vesk_text::for_each_grapheme(paragraph, [&](std::size_t start, std::size_t) {
    const bool blank = vesk::is_white_space(first_char(paragraph.substr(start)));
    if (start == 0) {
      run_blank = blank;
    } else if (blank != run_blank) {
      add_run(run_start, start, run_blank);
      run_start = start;
      run_blank = blank;
    }
  });
  if (!paragraph.empty()) add_run(run_start, paragraph.size(), run_blank);
  return pieces;
}

struct ParagraphWrap {
  TextLines lines;
  bool truncated = false;
};

// `index` counts the paragraphs of the text from 0, for a prepared text's.
ParagraphWrap wrap_paragraph(std::string_view paragraph, std::size_t index, float width,
                             const vesk_text::FontRequest& font, std::uint32_t max_lines, LayoutCache* cache,
                             const WrapMode& mode) {
  const float limit = fitting_limit(width, font);
  const PreparedParagraph* prepared = mode.prepared != nullptr ? &mode.prepared->paragraphs[index] : nullptr;
  std::vector<Piece> own_pieces;
  if (prepared == nullptr) own_pieces = paragraph_pieces(paragraph);
  const std::vector<Piece>& pieces = prepared != nullptr ? prepared->pieces : own_pieces;
  std::optional<ParagraphMeasure> shaped;
  std::optional<ParagraphEstimate::Reader> estimated;
  if (mode.line_widths == LineWidths::from_paragraph_shaping) {
    if (prepared != nullptr && prepared->estimate) {
      estimated.emplace(*prepared->estimate);
    } else {
      shaped.emplace(paragraph, font);
    }
  }
  LineMeasure measure(font, cache, shaped && shaped->reads_shaping() ? &*shaped : nullptr,
                      estimated ? &*estimated : nullptr);
  ParagraphWrap out;
  std::string current;
  for (const Piece& piece : pieces) {
    if (!current.empty()) {
      const float joined = measure.joined(current, piece.bytes);
      note_compared(mode, joined, limit);
      if (!piece.blank && joined <= limit) {
        current.append(piece.bytes);
        continue;
      }
      // A piece that does not fit breaks the line; white space that still fits is placed below.
      if (!piece.blank || joined > limit) {
        push_line_limited(out.lines, std::move(current), max_lines, out.truncated);
        current.clear();
        if (out.truncated) break;
        // White space at a break disappears with it.
        if (piece.blank) continue;
      }
    }
    if (!place_graphemes_measured(piece.bytes, current, out.lines, measure, max_lines, limit, out.truncated, mode)) {
      break;
    }
  }
  if (!current.empty()) push_line_limited(out.lines, std::move(current), max_lines, out.truncated);
  if (out.lines.empty()) out.lines.emplace_back();
  if (mode.ellipsize && out.truncated && !out.lines.back().empty()) {
    out.lines.back() = ellipsize_line(out.lines.back(), font, width, cache);
  }
  return out;
}

// CR LF becomes one line feed, and any other carriage return goes.
std::string without_carriage_returns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') out.push_back(text[i]);
  }
  return out;
}

// The lines, and whether the text needed more lines than `max_lines`.
ParagraphWrap wrap_valid_text(std::string_view text, float width, const vesk_text::FontRequest& font,
                              std::uint32_t max_lines, LayoutCache* cache, const WrapMode& mode) {
  if (text.find('\n') == std::string_view::npos) return wrap_paragraph(text, 0, width, font, max_lines, cache, mode);
  TextLines lines;
  std::size_t index = 0;
  bool text_left_over = false;
  bool last_truncated = false;
  std::size_t start = 0;
  while (true) {
    if (lines.size() >= max_lines) {
      text_left_over = true;
      break;
    }
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    const auto remaining = static_cast<std::uint32_t>(max_lines - lines.size());
    ParagraphWrap paragraph =
        wrap_paragraph(text.substr(start, end - start), index++, width, font, remaining, cache, mode);
    for (std::string& line : paragraph.lines) lines.push_back(std::move(line));
    last_truncated = paragraph.truncated;
    if (feed == std::string_view::npos || paragraph.truncated) break;
    start = feed + 1;
  }
  if (lines.empty()) lines.emplace_back();
  if (mode.ellipsize && text_left_over && !lines.back().empty() && !ends_with_ellipsis(lines.back())) {
    lines.back() = ellipsize_line(lines.back(), font, width, cache);
  }
  return {std::move(lines), text_left_over || last_truncated};
}

}  // namespace

float effective_wrap_width(float width, const vesk_text::FontRequest& font) {
  if (std::isnan(font.size)) return width;
  if (std::isnan(width)) return font.size;
  return std::max(width, font.size);
}

namespace {

float fitting_limit(float width, const vesk_text::FontRequest& font) {
  constexpr float kRelativeSlack = 1e-5f;
  const float limit = effective_wrap_width(width, font);
  return limit + std::fabs(limit) * kRelativeSlack;
}

}  // namespace

namespace {

ParagraphWrap wrap_any_text(std::string_view text, float width, const vesk_text::FontRequest& font,
                            std::uint32_t max_lines, LayoutCache* cache, const WrapMode& mode) {
  if (max_lines == 0) return {{std::string()}, !text.empty()};
  if (!vesk::is_valid_utf8(text)) return wrap_any_text(vesk::utf8_lossy(text), width, font, max_lines, cache, mode);
  if (text.find('\r') != std::string_view::npos) {
    // Deleting every carriage return turns CR LF into one line feed too.
    return wrap_valid_text(without_carriage_returns(text), width, font, max_lines, cache, mode);
  }
  return wrap_valid_text(text, width, font, max_lines, cache, mode);
}

}  // namespace

TextLines wrap_text_lines(std::string_view text, float width, const vesk_text::FontRequest& font,
                          std::uint32_t max_lines, LayoutCache* cache) {
  return wrap_any_text(text, width, font, max_lines, cache, {}).lines;
}

TextLines wrap_text_lines_measuring_each_line(std::string_view text, float width, const vesk_text::FontRequest& font,
                                              std::uint32_t max_lines) {
  return wrap_any_text(text, width, font, max_lines, nullptr, {LineWidths::measured_alone, true, nullptr}).lines;
}

WrapTrial try_wrap(std::string_view text, float width, const vesk_text::FontRequest& font, std::uint32_t max_lines,
                   LayoutCache* cache) {
  WrapTrial trial;
  trial.limit = fitting_limit(width, font);
  ParagraphWrap wrapped =
      wrap_any_text(text, width, font, max_lines, cache, {LineWidths::from_paragraph_shaping, false, &trial});
  trial.lines = std::move(wrapped.lines);
  trial.overflowed = wrapped.truncated;
  return trial;
}

WrapTrials::WrapTrials(std::string_view text, const vesk_text::FontRequest& font) {
  auto prepared = std::make_unique<Prepared>();
  prepared->font = font;
  prepared->text_empty = text.empty();
  // Made valid and without carriage returns as `wrap_any_text` makes it.
  prepared->text = vesk::is_valid_utf8(text) ? std::string(text) : vesk::utf8_lossy(text);
  if (prepared->text.find('\r') != std::string::npos) prepared->text = without_carriage_returns(prepared->text);
  const std::string_view valid = prepared->text;
  // An estimate's tables take some 20 bytes per byte of its paragraph and live as long as the
  // trials; past this many bytes a paragraph's trials measure their lines, as a trial alone does.
  constexpr std::size_t kMostEstimatedBytes = std::size_t{1} << 20;
  std::size_t estimated_bytes = 0;
  for (std::size_t start = 0;;) {
    const std::size_t feed = valid.find('\n', start);
    const std::string_view paragraph = valid.substr(start, feed == std::string_view::npos ? feed : feed - start);
    std::optional<ParagraphEstimate> estimate;
    if (paragraph.size() <= kMostEstimatedBytes - estimated_bytes) {
      estimate = ParagraphEstimate::of(paragraph, font);
      if (estimate) estimated_bytes += paragraph.size();
    }
    prepared->paragraphs.push_back({paragraph_pieces(paragraph), std::move(estimate)});
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  prepared_ = std::move(prepared);
}

WrapTrials::~WrapTrials() = default;

WrapTrial WrapTrials::wrap(float width, std::uint32_t max_lines, LayoutCache* cache) const {
  const Prepared& prepared = *prepared_;
  WrapTrial trial;
  trial.limit = fitting_limit(width, prepared.font);
  const WrapMode mode{LineWidths::from_paragraph_shaping, false, &trial, &prepared};
  ParagraphWrap wrapped = max_lines == 0
                              ? ParagraphWrap{{std::string()}, !prepared.text_empty}
                              : wrap_valid_text(prepared.text, width, prepared.font, max_lines, cache, mode);
  trial.lines = std::move(wrapped.lines);
  trial.overflowed = wrapped.truncated;
  return trial;
}

bool wraps_alike(const WrapTrial& trial, float width, const vesk_text::FontRequest& font) {
  const float limit = fitting_limit(width, font);
  // A NaN limit fails every comparison, which no other limit does.
  if (std::isnan(limit) || std::isnan(trial.limit)) return false;
  return trial.widest_fitting <= limit && limit < trial.narrowest_overflowing;
}

void push_line_limited(TextLines& lines, std::string line, std::uint32_t max_lines, bool& truncated) {
  if (lines.size() >= max_lines) {
    truncated = true;
    return;
  }
  lines.push_back(std::move(line));
}

bool place_graphemes(std::string_view piece, std::string& current, TextLines& lines,
                     const vesk_text::FontRequest& font, std::uint32_t max_lines, float width, bool& truncated,
                     LayoutCache* cache) {
  LineMeasure measure(font, cache);
  return place_graphemes_measured(piece, current, lines, measure, max_lines, fitting_limit(width, font), truncated,
                                  {});
}

namespace {

bool place_graphemes_measured(std::string_view piece, std::string& current, TextLines& lines, LineMeasure& measure,
                              std::uint32_t max_lines, float limit, bool& truncated, const WrapMode& mode) {
  bool placed_all = true;
  vesk_text::for_each_grapheme(piece, [&](std::size_t start, std::size_t end) {
    if (!placed_all) return;
    const std::string_view cluster = piece.substr(start, end - start);
    if (current.empty()) {
      if (lines.size() >= max_lines) {
        truncated = true;
        placed_all = false;
        return;
      }
      // One cluster always fits on an empty line, however wide.
      current.append(cluster);
      return;
    }
    const float joined = measure.joined(current, cluster);
    note_compared(mode, joined, limit);
    if (joined <= limit) {
      current.append(cluster);
      return;
    }
    const std::size_t split = split_point(current, cluster);
    if (split == 0) {
      // Moving the whole line down would gain nothing: it overflows instead.
      current.append(cluster);
      return;
    }
    std::string tail(checked_suffix(current, split));
    current.resize(checked_prefix(current, split).size());
    push_line_limited(lines, std::move(current), max_lines, truncated);
    current.clear();
    if (lines.size() >= max_lines) {
      truncated = true;
      placed_all = false;
      return;
    }
    current = std::move(tail);
    current.append(cluster);
  });
  return placed_all;
}

}  // namespace

std::string ellipsize_line(std::string_view line, const vesk_text::FontRequest& font, float width,
                          LayoutCache* cache) {
  const float limit = fitting_limit(width, font);
  LineMeasure measure(font, cache);
  std::size_t prefix = 0;
  bool stopped = false;
  vesk_text::for_each_grapheme(line, [&](std::size_t start, std::size_t end) {
    if (stopped) return;
    if (measure.width(line.substr(0, prefix), line.substr(start, end - start), kEllipsis) <= limit) {
      prefix = end;
    } else {
      stopped = true;
    }
  });
  std::string out(checked_prefix(line, prefix));
  out.append(kEllipsis);
  return out;
}

std::string_view checked_prefix(std::string_view text, std::size_t at) {
  check_char_boundary(text, at);
  return text.substr(0, at);
}

std::string_view checked_suffix(std::string_view text, std::size_t at) {
  check_char_boundary(text, at);
  return text.substr(at);
}

}  // namespace vesk_ui
