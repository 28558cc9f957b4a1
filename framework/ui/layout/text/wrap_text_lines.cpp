// The greedy line breaker: paragraphs at line feeds, pieces at the break opportunities, clusters
// when a piece is wider than the line, and the ellipsis of a truncated text.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/text/unicode/grapheme.h"
#include "framework/text/unicode/line_break.h"
#include "framework/ui/layout/text/text_lines.h"
#include "framework/ui/layout/text_caches.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace {

using vesk_text::LineBreakClass;

struct Piece {
  std::string_view bytes;
  bool blank = false;
};

// Measures concatenations without building a new string for each one, through the pass's width
// cache when there is one.
class LineMeasure {
 public:
  LineMeasure(const vesk_text::FontRequest& font, LayoutCache* cache) : font_(font), cache_(cache) {}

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
  std::string scratch_;
};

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
std::vector<Piece> paragraph_pieces(std::string_view paragraph) {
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

ParagraphWrap wrap_paragraph(std::string_view paragraph, float width, const vesk_text::FontRequest& font,
                             std::uint32_t max_lines, LayoutCache* cache) {
  const float limit = fitting_limit(width, font);
  LineMeasure measure(font, cache);
  ParagraphWrap out;
  std::string current;
  for (const Piece& piece : paragraph_pieces(paragraph)) {
    if (!current.empty()) {
      const float joined = measure.width(current, piece.bytes);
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
    if (!place_graphemes(piece.bytes, current, out.lines, font, max_lines, width, out.truncated, cache)) break;
  }
  if (!current.empty()) push_line_limited(out.lines, std::move(current), max_lines, out.truncated);
  if (out.lines.empty()) out.lines.emplace_back();
  if (out.truncated && !out.lines.back().empty()) {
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

TextLines wrap_valid_text(std::string_view text, float width, const vesk_text::FontRequest& font,
                          std::uint32_t max_lines, LayoutCache* cache) {
  if (text.find('\n') == std::string_view::npos) return wrap_paragraph(text, width, font, max_lines, cache).lines;
  TextLines lines;
  bool text_left_over = false;
  std::size_t start = 0;
  while (true) {
    if (lines.size() >= max_lines) {
      text_left_over = true;
      break;
    }
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    const auto remaining = static_cast<std::uint32_t>(max_lines - lines.size());
    ParagraphWrap paragraph = wrap_paragraph(text.substr(start, end - start), width, font, remaining, cache);
    for (std::string& line : paragraph.lines) lines.push_back(std::move(line));
    if (feed == std::string_view::npos || paragraph.truncated) break;
    start = feed + 1;
  }
  if (lines.empty()) lines.emplace_back();
  if (text_left_over && !lines.back().empty() && !ends_with_ellipsis(lines.back())) {
    lines.back() = ellipsize_line(lines.back(), font, width, cache);
  }
  return lines;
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

TextLines wrap_text_lines(std::string_view text, float width, const vesk_text::FontRequest& font,
                          std::uint32_t max_lines, LayoutCache* cache) {
  if (max_lines == 0) return {std::string()};
  if (!vesk::is_valid_utf8(text)) return wrap_text_lines(vesk::utf8_lossy(text), width, font, max_lines, cache);
  if (text.find('\r') != std::string_view::npos) {
    // Deleting every carriage return turns CR LF into one line feed too.
    return wrap_valid_text(without_carriage_returns(text), width, font, max_lines, cache);
  }
  return wrap_valid_text(text, width, font, max_lines, cache);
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
  const float limit = fitting_limit(width, font);
  LineMeasure measure(font, cache);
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
    if (measure.width(current, cluster) <= limit) {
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
