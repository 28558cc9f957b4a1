#include "framework/text/unicode/line_break.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <limits>

#include "framework/base/utf8.h"
#include "framework/text/unicode/char_width.h"
#include "framework/text/unicode/grapheme.h"

namespace vesk_text {
namespace {

using LB = LineBreakClass;

constexpr char32_t kDottedCircle = 0x25CC;
constexpr char32_t kHyphen = 0x2010;

// A code point that takes part in the pair rules, with the marks attached to it (LB9).
struct Unit {
  std::size_t at;               // its first code point: the index of its break entry where the
                                // scan keeps entries, else its byte offset
  char32_t base;                // its first code point
  LB cls;                       // resolved by LB1 and LB10
  bool ends_with_zwj = false;   // the code point just before the next unit is a ZWJ (LB8a)
  bool starts_cluster = false;  // an extended grapheme cluster starts at its first code point
};

// Class sets as bit masks: the pair rules test one per rule and code point.
constexpr std::uint64_t bit(LB c) { return std::uint64_t{1} << static_cast<unsigned>(c); }
template <LB... Set>
constexpr bool is_one_of(LB c) {
  constexpr std::uint64_t mask = (bit(Set) | ...);
  return (mask & bit(c)) != 0;
}

constexpr bool is_hard_break(LB c) { return is_one_of<LB::BK, LB::CR, LB::LF, LB::NL>(c); }

// The pair rules LB4 to LB31 for the position before units[i], i ≥ 1.
class PairRules {
 public:
  explicit PairRules(const std::vector<Unit>& units) : u_(units) {}

  std::uint8_t action_before(std::size_t i) const {
    const LB b = cls(i - 1);
    const LB a = cls(i);
    if (b == LB::BK) return kBreakMandatory;                                   // LB4
    if (b == LB::CR && a == LB::LF) return kBreakProhibited;                   // LB5
    if (b == LB::CR || b == LB::LF || b == LB::NL) return kBreakMandatory;
    if (is_hard_break(a)) return kBreakProhibited;                             // LB6
    if (a == LB::SP || a == LB::ZW) return kBreakProhibited;                   // LB7
    if (cls(before_spaces(i)) == LB::ZW) return kBreakAllowed;                 // LB8
    if (u_[i - 1].ends_with_zwj) return kBreakProhibited;                      // LB8a
    if (a == LB::WJ || b == LB::WJ) return kBreakProhibited;                   // LB11
    if (b == LB::GL) return kBreakProhibited;                                  // LB12
    if (a == LB::GL && !is_one_of<LB::SP, LB::BA, LB::HY>(b)) return kBreakProhibited;  // LB12a
    if (is_one_of<LB::CL, LB::CP, LB::EX, LB::SY>(a)) return kBreakProhibited;        // LB13
    const std::size_t s = before_spaces(i);
    if (cls(s) == LB::OP) return kBreakProhibited;                             // LB14
    if (cls(s) == LB::QU && is_initial_punctuation(u_[s].base) &&             // LB15a
        (s == 0 || is_one_of<LB::BK, LB::CR, LB::LF, LB::NL, LB::OP, LB::QU, LB::GL, LB::SP, LB::ZW>(cls(s - 1)))) {
      return kBreakProhibited;
    }
    if (a == LB::QU && is_final_punctuation(u_[i].base) &&                    // LB15b
        (i + 1 == u_.size() || is_one_of<LB::SP, LB::GL, LB::WJ, LB::CL, LB::QU, LB::CP, LB::EX, LB::IS, LB::SY,
                                         LB::BK, LB::CR, LB::LF, LB::NL, LB::ZW>(cls(i + 1)))) {
      return kBreakProhibited;
    }
    if (b == LB::SP && a == LB::IS && next_is(i, LB::NU)) return kBreakAllowed;  // LB15c
    if (a == LB::IS) return kBreakProhibited;                                   // LB15d
    if (a == LB::NS && is_one_of<LB::CL, LB::CP>(cls(s))) return kBreakProhibited;  // LB16
    if (a == LB::B2 && cls(s) == LB::B2) return kBreakProhibited;              // LB17
    if (b == LB::SP) return kBreakAllowed;                                      // LB18
    if (a == LB::QU && !is_initial_punctuation(u_[i].base)) return kBreakProhibited;  // LB19
    if (b == LB::QU && !is_final_punctuation(u_[i - 1].base)) return kBreakProhibited;
    if (a == LB::QU && (!east_asian(i - 1) || i + 1 == u_.size() || !east_asian(i + 1))) {  // LB19a
      return kBreakProhibited;
    }
    if (b == LB::QU && (!east_asian(i) || i < 2 || !east_asian(i - 2))) return kBreakProhibited;
    if (a == LB::CB || b == LB::CB) return kBreakAllowed;                       // LB20
    if ((b == LB::HY || u_[i - 1].base == kHyphen) && a == LB::AL &&           // LB20a
        (i < 2 || is_one_of<LB::BK, LB::CR, LB::LF, LB::NL, LB::SP, LB::ZW, LB::CB, LB::GL>(cls(i - 2)))) {
      return kBreakProhibited;
    }
    if (is_one_of<LB::BA, LB::HY, LB::NS>(a) || b == LB::BB) return kBreakProhibited;  // LB21
    if (i >= 2 && cls(i - 2) == LB::HL && (b == LB::HY || (b == LB::BA && !east_asian(i - 1))) &&  // LB21a
        a != LB::HL) {
      return kBreakProhibited;
    }
    if (b == LB::SY && a == LB::HL) return kBreakProhibited;                    // LB21b
    if (a == LB::IN) return kBreakProhibited;                                   // LB22
    const bool a_letter = a == LB::AL || a == LB::HL;
    const bool b_letter = b == LB::AL || b == LB::HL;
    if ((b_letter && a == LB::NU) || (b == LB::NU && a_letter)) return kBreakProhibited;  // LB23
    if (b == LB::PR && is_one_of<LB::ID, LB::EB, LB::EM>(a)) return kBreakProhibited;  // LB23a
    if (is_one_of<LB::ID, LB::EB, LB::EM>(b) && a == LB::PO) return kBreakProhibited;
    if ((is_one_of<LB::PR, LB::PO>(b) && a_letter) || (b_letter && is_one_of<LB::PR, LB::PO>(a))) {  // LB24
      return kBreakProhibited;
    }
    if (numeric_rules_join(i)) return kBreakProhibited;                         // LB25
    const bool a_korean = is_one_of<LB::JL, LB::JV, LB::JT, LB::H2, LB::H3>(a);
    if ((b == LB::JL && is_one_of<LB::JL, LB::JV, LB::H2, LB::H3>(a)) ||      // LB26
        (is_one_of<LB::JV, LB::H2>(b) && is_one_of<LB::JV, LB::JT>(a)) ||
        (is_one_of<LB::JT, LB::H3>(b) && a == LB::JT)) {
      return kBreakProhibited;
    }
    if ((is_one_of<LB::JL, LB::JV, LB::JT, LB::H2, LB::H3>(b) && a == LB::PO) ||  // LB27
        (b == LB::PR && a_korean)) {
      return kBreakProhibited;
    }
    if (b_letter && a_letter) return kBreakProhibited;                          // LB28
    if (orthographic_syllable_joins(i)) return kBreakProhibited;                // LB28a
    if (b == LB::IS && a_letter) return kBreakProhibited;                       // LB29
    if ((is_one_of<LB::AL, LB::HL, LB::NU>(b) && a == LB::OP && !east_asian(i)) ||  // LB30
        (b == LB::CP && !east_asian(i - 1) && is_one_of<LB::AL, LB::HL, LB::NU>(a))) {
      return kBreakProhibited;
    }
    if (a == LB::RI && b == LB::RI) {                                           // LB30a
      std::size_t run = 0;
      for (std::size_t j = i; j > 0 && cls(j - 1) == LB::RI; --j) ++run;
      if (run % 2 == 1) return kBreakProhibited;
    }
    if (a == LB::EM && (b == LB::EB || is_unassigned_pictographic(u_[i - 1].base))) {  // LB30b
      return kBreakProhibited;
    }
    return kBreakAllowed;                                                       // LB31
  }

 private:
  LB cls(std::size_t i) const { return u_[i].cls; }
  bool east_asian(std::size_t i) const { return is_east_asian_wide(u_[i].base); }
  bool next_is(std::size_t i, LB c) const { return i + 1 < u_.size() && cls(i + 1) == c; }
  bool aksara(std::size_t i) const { return cls(i) == LB::AK || cls(i) == LB::AS || u_[i].base == kDottedCircle; }

  // The unit before units[i] once the spaces directly before units[i] are skipped.
  std::size_t before_spaces(std::size_t i) const {
    std::size_t j = i - 1;
    while (j > 0 && cls(j) == LB::SP) --j;
    return j;
  }

  // LB25 in its regular-expression form.
  bool numeric_rules_join(std::size_t i) const {
    const LB b = cls(i - 1);
    const LB a = cls(i);
    if (a == LB::PO || a == LB::PR) {  // NU (SY|IS)* (CL|CP)? × (PO|PR)
      std::size_t j = i - 1;
      if ((cls(j) == LB::CL || cls(j) == LB::CP) && j > 0) --j;
      while (j > 0 && (cls(j) == LB::SY || cls(j) == LB::IS)) --j;
      if (cls(j) == LB::NU) return true;
    }
    if (b == LB::PO || b == LB::PR) {  // (PO|PR) × OP IS? NU, (PO|PR) × NU
      if (a == LB::NU) return true;
      if (a == LB::OP && (next_is(i, LB::NU) || (next_is(i, LB::IS) && i + 2 < u_.size() && cls(i + 2) == LB::NU))) {
        return true;
      }
    }
    if ((b == LB::HY || b == LB::IS) && a == LB::NU) return true;
    if (a == LB::NU) {  // NU (SY|IS)* × NU
      std::size_t j = i - 1;
      while (j > 0 && (cls(j) == LB::SY || cls(j) == LB::IS)) --j;
      if (cls(j) == LB::NU) return true;
    }
    return false;
  }

  // LB28a: the Brahmic orthographic syllable, with the dotted circle standing for a base.
  bool orthographic_syllable_joins(std::size_t i) const {
    const LB b = cls(i - 1);
    const LB a = cls(i);
    if (b == LB::AP && aksara(i)) return true;
    if (aksara(i - 1) && (a == LB::VF || a == LB::VI)) return true;
    if (b == LB::VI && i >= 2 && aksara(i - 2) && (a == LB::AK || u_[i].base == kDottedCircle)) return true;
    return aksara(i - 1) && aksara(i) && next_is(i, LB::VF);
  }

  const std::vector<Unit>& u_;
};

// Trailing U+000A..U+000D, U+0085, U+2028 and U+2029 removed.
std::string_view without_hard_breaks(std::string_view line) {
  for (;;) {
    if (!line.empty() && line.back() >= '\n' && line.back() <= '\r') {
      line.remove_suffix(1);
    } else if (line.ends_with("\u0085")) {
      line.remove_suffix(2);
    } else if (line.ends_with("\u2028") || line.ends_with("\u2029")) {
      line.remove_suffix(3);
    } else {
      return line;
    }
  }
}

std::string_view without_spaces(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

}  // namespace

namespace {

LB resolve_line_break_class(char32_t c) {
  const LB raw = line_break_class(c);
  switch (raw) {
    case LB::AI:
    case LB::SG:
    case LB::XX:
      return LB::AL;
    case LB::SA:
      return is_combining_mark(c) ? LB::CM : LB::AL;
    case LB::CJ:
      return LB::NS;
    default:
      return raw;
  }
}

// The resolved classes of the first two planes (the BMP, and the emoji of plane 1) a byte per code
// point, each filled the first time it is asked for: one load per character instead of a range
// search. 0 is not yet filled, otherwise the class + 1; threads filling the same entry store the
// same byte.
constexpr char32_t kKeptClassesEnd = 0x20000;
std::atomic<std::uint8_t> kept_resolved_classes[kKeptClassesEnd];

}  // namespace

LineBreakClass resolved_line_break_class(char32_t c) {
  if (c >= kKeptClassesEnd) return resolve_line_break_class(c);
  std::atomic<std::uint8_t>& entry = kept_resolved_classes[c];
  const std::uint8_t stored = entry.load(std::memory_order_relaxed);
  if (stored != 0) return static_cast<LB>(stored - 1);
  const LB found = resolve_line_break_class(c);
  entry.store(static_cast<std::uint8_t>(static_cast<std::uint8_t>(found) + 1), std::memory_order_relaxed);
  return found;
}

namespace {

// The classes some rule before LB31 decides by more than the pair: what spaces, a neighbour beyond
// the pair or a code point's own properties (quotation marks, East Asian width, the hyphen, the
// dotted circle, unassigned pictographs) say. A pair with neither of them needs only the pair.
constexpr bool needs_context(LB c) {
  return is_one_of<LB::SP, LB::QU, LB::RI, LB::NU, LB::PO, LB::PR, LB::OP, LB::CP, LB::HY, LB::BA, LB::EM, LB::AK,
                   LB::AS, LB::AP, LB::VF, LB::VI>(c);
}

// LB4 to LB7 decide these before any rule looks further than the pair.
constexpr bool decided_by_pair(LB before, LB after) {
  return is_hard_break(before) || is_hard_break(after) || after == LB::SP || after == LB::ZW;
}

constexpr std::uint8_t kByRules = 0xFF;

// The action of every pair that needs no context, found by the pair rules themselves on the two
// units alone; kByRules for the others.
using PairTable = std::array<std::array<std::uint8_t, kLineBreakClassCount>, kLineBreakClassCount>;

const PairTable& pair_table() {
  static const PairTable table = [] {
    PairTable out{};
    std::vector<Unit> pair(2);
    for (int b = 0; b < kLineBreakClassCount; ++b) {
      for (int a = 0; a < kLineBreakClassCount; ++a) {
        const auto before = static_cast<LB>(b);
        const auto after = static_cast<LB>(a);
        if (!decided_by_pair(before, after) && (needs_context(before) || needs_context(after))) {
          out[b][a] = kByRules;
          continue;
        }
        pair[0] = {0, U'a', before};
        pair[1] = {1, U'a', after};
        out[b][a] = PairRules(pair).action_before(1);
      }
    }
    return out;
  }();
  return table;
}

// After a space every rule up to LB18 decides, and what they read besides the unit after the
// spaces is the unit before them, except where a quotation mark's own property or a neighbour
// further out counts: a quotation mark before the spaces (LB15a), a quotation mark or an infix
// separator after them (LB15b, LB15c).
constexpr bool needs_context_beside_spaces(LB before, LB after) {
  return before == LB::SP || before == LB::QU || after == LB::QU || after == LB::IS;
}

// The action before a unit of class [a] that follows spaces after a unit of class [b], found by
// the pair rules on the three units alone, for the classes whose rules need no more; kByRules for
// the others. Text is mostly words between spaces, and the pair rules alone would go through
// every rule up to LB18 for each of them.
const PairTable& after_spaces_table() {
  static const PairTable table = [] {
    PairTable out{};
    std::vector<Unit> triple(3);
    for (int b = 0; b < kLineBreakClassCount; ++b) {
      for (int a = 0; a < kLineBreakClassCount; ++a) {
        const auto before = static_cast<LB>(b);
        const auto after = static_cast<LB>(a);
        if (decided_by_pair(LB::SP, after)) {
          out[b][a] = pair_table()[static_cast<std::size_t>(LB::SP)][a];
          continue;
        }
        if (needs_context_beside_spaces(before, after)) {
          out[b][a] = kByRules;
          continue;
        }
        triple[0] = {0, U'a', before};
        triple[1] = {1, U' ', LB::SP};
        triple[2] = {2, U'a', after};
        out[b][a] = PairRules(triple).action_before(2);
      }
    }
    return out;
  }();
  return table;
}

// Which decisions may be read off the tables: all that they hold, or none (the pair rules alone,
// which the tables must agree with).
enum class Decide : std::uint8_t { with_tables, by_rules };

// The bytes that start a code point.
std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// The units of `text`, each code point handed first to `on_code_point(offset, c, starts_cluster)`;
// a unit's `at` is the index of its code point when `at_entries`, else its byte offset.
template <class OnCodePoint>
std::vector<Unit> collect_units(std::string_view text, bool at_entries, OnCodePoint&& on_code_point) {
  std::vector<Unit> units;
  units.reserve(code_point_count(text));  // a unit per code point at most: the list never regrows
  GraphemeSegmenter clusters;
  std::size_t index = 0;
  for (std::size_t pos = 0; pos < text.size(); ++index) {
    const std::size_t at = pos;
    // ASCII, most of most texts, without a call to the decoder.
    const auto lead = static_cast<unsigned char>(text[pos]);
    const char32_t c = lead < 0x80 ? (++pos, char32_t{lead}) : vesk::next_char(text, pos);
    const LB cls = resolved_line_break_class(c);
    const bool starts = clusters.starts_cluster(c);
    on_code_point(at, c, starts);
    if ((cls == LB::CM || cls == LB::ZWJ) && !units.empty() &&
        !is_one_of<LB::BK, LB::CR, LB::LF, LB::NL, LB::SP, LB::ZW>(units.back().cls)) {
      units.back().ends_with_zwj = cls == LB::ZWJ;  // LB9: it attaches to the unit before
      continue;
    }
    const bool is_zwj = cls == LB::ZWJ;
    units.push_back({at_entries ? index : at, c, cls == LB::CM || is_zwj ? LB::AL : cls, is_zwj, starts});  // LB10
  }
  return units;
}

// Calls `on_action(i, action)` for the position before every unit after the first, in order.
template <Decide kDecide, class OnAction>
void decide_actions(const std::vector<Unit>& units, OnAction&& on_action) {
  if (units.empty()) return;
  const PairRules rules(units);
  const PairTable& pairs = pair_table();
  const PairTable& after_spaces = after_spaces_table();
  // The class of the last unit before the current one that is not a space, as LB8 to LB17 find
  // it by skipping the spaces; SP while the text so far is spaces.
  LB before_spaces = units[0].cls;
  for (std::size_t i = 1; i < units.size(); ++i) {
    const Unit& before = units[i - 1];
    const LB after = units[i].cls;
    std::uint8_t action = kByRules;
    if constexpr (kDecide == Decide::with_tables) {
      const std::size_t a = static_cast<std::size_t>(after);
      action = before.cls == LB::SP ? after_spaces[static_cast<std::size_t>(before_spaces)][a]
                                    : pairs[static_cast<std::size_t>(before.cls)][a];
      // LB8a looks at the joiner only once LB4 to LB7 have not decided.
      if (action != kByRules && before.ends_with_zwj && !decided_by_pair(before.cls, after)) action = kByRules;
    }
    on_action(i, action == kByRules ? rules.action_before(i) : action);
    if (after != LB::SP) before_spaces = after;
  }
}

template <Decide kDecide>
std::vector<BreakOpportunity> opportunities(std::string_view text) {
  const std::vector<Unit> units = collect_units(text, false, [](std::size_t, char32_t, bool) {});
  std::vector<BreakOpportunity> out;
  decide_actions<kDecide>(units, [&](std::size_t i, std::uint8_t action) {
    if (action != kBreakProhibited && units[i].starts_cluster) out.push_back({units[i].at, action});
  });
  out.push_back({text.size(), kBreakMandatory});
  return out;
}

}  // namespace

std::vector<BreakEntry> scan_break_opportunities(std::string_view text) {
  std::vector<BreakEntry> entries;
  entries.reserve(code_point_count(text));
  const std::vector<Unit> units = collect_units(text, true, [&](std::size_t at, char32_t c, bool starts) {
    entries.push_back({at, char_width_class(c), kBreakProhibited, starts});
  });
  decide_actions<Decide::with_tables>(
      units, [&](std::size_t i, std::uint8_t action) { entries[units[i].at].action = action; });
  return entries;
}

std::vector<BreakOpportunity> line_break_opportunities(std::string_view text) {
  return opportunities<Decide::with_tables>(text);
}

std::vector<BreakOpportunity> line_break_opportunities_by_rules(std::string_view text) {
  return opportunities<Decide::by_rules>(text);
}

std::vector<std::string> break_lines(std::string_view text, std::uint32_t max_cells) {
  if (text.empty()) return {std::string()};
  const auto entries = scan_break_opportunities(text);
  constexpr auto u32_max = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> prefix(entries.size() + 1, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint32_t w = entries[i].width_class;
    prefix[i + 1] = prefix[i] > u32_max - w ? u32_max : prefix[i] + w;
  }
  const auto slice = [&](std::size_t from, std::size_t to) {
    return text.substr(entries[from].offset, entries[to].offset - entries[from].offset);
  };
  std::vector<std::string> lines;
  std::size_t line_start = 0;
  std::size_t last_allowed = 0;
  bool has_allowed = false;
  for (std::size_t i = 0; i < entries.size();) {
    const BreakEntry& e = entries[i];
    if (e.action == kBreakMandatory) {
      lines.emplace_back(without_hard_breaks(slice(line_start, i)));
      line_start = i;
      has_allowed = false;
      ++i;
      continue;
    }
    if (e.action == kBreakAllowed && e.starts_cluster) {
      last_allowed = i;
      has_allowed = true;
    }
    const bool hanging_space = text[e.offset] == ' ';
    if (line_start < i && !hanging_space && prefix[i + 1] - prefix[line_start] > max_cells) {
      std::size_t at = line_start;
      if (has_allowed && last_allowed > line_start) {
        at = last_allowed;
      } else {
        for (std::size_t k = i; k > line_start; --k) {
          if (entries[k].starts_cluster) {
            at = k;
            break;
          }
        }
      }
      if (at > line_start) {
        const auto line = slice(line_start, at);
        lines.emplace_back(entries[at].action == kBreakMandatory ? without_hard_breaks(line) : without_spaces(line));
        line_start = at;
        has_allowed = false;
        continue;  // the same entry again, on the new line
      }
    }
    ++i;
  }
  lines.emplace_back(without_hard_breaks(text.substr(entries[line_start].offset)));
  return lines;
}

}  // namespace vesk_text
