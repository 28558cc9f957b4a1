#include "framework/text/unicode/grapheme.h"

#include <atomic>
#include <cstdint>

namespace vesk_text {
namespace {

using G = GraphemeBreak;

// The three properties a cluster boundary reads, for one code point.
struct ClusterProperties {
  G g = G::Other;
  IndicConjunctBreak conjunct = IndicConjunctBreak::None;
  bool pictographic = false;
};

ClusterProperties looked_up(char32_t c) {
  return {grapheme_break(c), indic_conjunct_break(c), is_extended_pictographic(c)};
}

// The properties of the first two planes (the BMP, and the emoji of plane 1) packed a byte per
// code point, each filled the first time it is asked for: one load per character instead of three
// range searches. Bits 0-3 the break value, 4-5 the conjunct value, 6 pictographic, 7 set once
// filled. Threads filling the same entry store the same byte.
constexpr std::uint8_t kFilled = 0x80;
constexpr char32_t kKeptPlanesEnd = 0x20000;
static_assert(static_cast<int>(G::LVT) < 16);
std::atomic<std::uint8_t> kept_cluster_properties[kKeptPlanesEnd];

ClusterProperties cluster_properties(char32_t c) {
  if (c >= kKeptPlanesEnd) return looked_up(c);
  std::atomic<std::uint8_t>& entry = kept_cluster_properties[c];
  std::uint8_t packed = entry.load(std::memory_order_relaxed);
  if ((packed & kFilled) == 0) {
    const ClusterProperties found = looked_up(c);
    packed = static_cast<std::uint8_t>(kFilled | static_cast<std::uint8_t>(found.g) |
                                       (static_cast<std::uint8_t>(found.conjunct) << 4) |
                                       (found.pictographic ? 0x40 : 0));
    entry.store(packed, std::memory_order_relaxed);
  }
  return {static_cast<G>(packed & 0x0F), static_cast<IndicConjunctBreak>((packed >> 4) & 0x03), (packed & 0x40) != 0};
}

bool is_control(G g) { return g == G::Control || g == G::CR || g == G::LF; }
bool is_hangul(G g) { return g == G::L || g == G::V || g == G::T || g == G::LV || g == G::LVT; }

// True when `pos` is a boundary that no rule looks across: starting a fresh segmenter at `pos`
// decides every later boundary as the whole text would. `before` is the code point that ends at
// `pos`, `at` the one that starts there. Ordinary text is full of such points, so a query walks
// back only to the start of its cluster.
bool is_restart_point(char32_t before, char32_t at) {
  const G a = grapheme_break(before);
  const G b = grapheme_break(at);
  if (is_control(a)) return !(a == G::CR && b == G::LF);
  if (is_control(b)) return true;
  if (b == G::Extend || b == G::ZWJ || b == G::SpacingMark || b == G::Regional_Indicator) return false;
  if (a == G::Prepend || (is_hangul(a) && is_hangul(b))) return false;
  const auto b_conjunct = indic_conjunct_break(at);
  if (b_conjunct == IndicConjunctBreak::Extend || b_conjunct == IndicConjunctBreak::Linker) return false;
  if (b_conjunct == IndicConjunctBreak::Consonant && indic_conjunct_break(before) != IndicConjunctBreak::None) {
    return false;
  }
  return !(a == G::ZWJ && is_extended_pictographic(at));
}

// The last restart point at or before `pos` (below the text length).
std::size_t restart_before(SplitText text, std::size_t pos) {
  while (pos > 0) {
    const std::size_t before = text.char_before(pos);
    std::size_t unused = 0;
    if (is_restart_point(text.char_at(before, unused), text.char_at(pos, unused))) return pos;
    pos = before;
  }
  return 0;
}

}  // namespace

bool GraphemeSegmenter::starts_cluster_looked_up(char32_t c) {
  const ClusterProperties properties = cluster_properties(c);
  const G g = properties.g;
  const auto conjunct = properties.conjunct;
  const bool pictographic = properties.pictographic;
  bool boundary = true;
  if (!started_) {
    boundary = true;
  } else if (previous_ == G::CR && g == G::LF) {  // GB3
    boundary = false;
  } else if (is_control(previous_) || is_control(g)) {  // GB4, GB5
    boundary = true;
  } else if ((previous_ == G::L && (g == G::L || g == G::V || g == G::LV || g == G::LVT)) ||  // GB6
             ((previous_ == G::LV || previous_ == G::V) && (g == G::V || g == G::T)) ||        // GB7
             ((previous_ == G::LVT || previous_ == G::T) && g == G::T)) {                      // GB8
    boundary = false;
  } else if (g == G::Extend || g == G::ZWJ || g == G::SpacingMark || previous_ == G::Prepend) {  // GB9..GB9b
    boundary = false;
  } else if (conjunct == IndicConjunctBreak::Consonant && conjunct_ == Conjunct::consonant_linker) {  // GB9c
    boundary = false;
  } else if (pictographic && emoji_ == Emoji::pictographic_zwj) {  // GB11
    boundary = false;
  } else if (g == G::Regional_Indicator && previous_ == G::Regional_Indicator && odd_regional_run_) {  // GB12, GB13
    boundary = false;
  }

  odd_regional_run_ = g == G::Regional_Indicator && !(previous_ == G::Regional_Indicator && odd_regional_run_);
  if (pictographic) {
    emoji_ = Emoji::pictographic;
  } else if (emoji_ == Emoji::pictographic && g == G::ZWJ) {
    emoji_ = Emoji::pictographic_zwj;
  } else if (!(emoji_ == Emoji::pictographic && g == G::Extend)) {
    emoji_ = Emoji::none;
  }
  if (conjunct == IndicConjunctBreak::Consonant) {
    conjunct_ = Conjunct::consonant;
  } else if (conjunct == IndicConjunctBreak::Linker && conjunct_ != Conjunct::none) {
    conjunct_ = Conjunct::consonant_linker;
  } else if (conjunct != IndicConjunctBreak::Extend) {
    conjunct_ = Conjunct::none;
  }
  previous_ = g;
  started_ = true;
  return boundary;
}

char32_t SplitText::char_at(std::size_t pos, std::size_t& next) const {
  if (pos < first.size()) {
    next = pos;
    return vesk::next_char(first, next);
  }
  std::size_t in_second = pos - first.size();
  const char32_t c = vesk::next_char(second, in_second);
  next = first.size() + in_second;
  return c;
}

std::size_t SplitText::char_before(std::size_t pos) const {
  const bool in_first = pos <= first.size();
  const std::string_view piece = in_first ? first : second;
  const std::size_t base = in_first ? 0 : first.size();
  std::size_t at = pos - base - 1;
  while (at > 0 && (static_cast<unsigned char>(piece[at]) & 0xC0) == 0x80) --at;
  return base + at;
}

std::size_t next_grapheme_boundary(SplitText text, std::size_t pos) {
  const std::size_t size = text.size();
  if (pos >= size) return size;
  GraphemeSegmenter segmenter;
  for (std::size_t at = restart_before(text, pos); at < size;) {
    std::size_t next = 0;
    const char32_t c = text.char_at(at, next);
    if (segmenter.starts_cluster(c) && at > pos) return at;
    at = next;
  }
  return size;
}

std::size_t prev_grapheme_boundary(SplitText text, std::size_t pos) {
  pos = std::min(pos, text.size());
  if (pos == 0) return 0;
  GraphemeSegmenter segmenter;
  std::size_t last = 0;
  for (std::size_t at = restart_before(text, text.char_before(pos)); at < pos;) {
    std::size_t next = 0;
    const char32_t c = text.char_at(at, next);
    if (segmenter.starts_cluster(c)) last = at;
    at = next;
  }
  return last;
}

}  // namespace vesk_text
