#include "framework/text/fonts/grouped_shaping.h"

#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "framework/base/utf8.h"
#include "framework/text/fonts/key_hash.h"

namespace vesk_text {
namespace grouped_shaping {
namespace {

// A shared shaping pays where no two of its segments are further apart than a few characters: the
// characters between them are shaped too, into glyphs no segment reads, and a face shapes the
// characters it lacks about as fast as its own, while a call of its own costs a face what a dozen
// characters do (Hebrew words between Latin ones cost the Latin face more than the Latin words'
// own calls do).
constexpr std::size_t kLongestGap = 8;

// Past this many glyphs a span's shaping is let go rather than kept for the thread's next text.
constexpr std::size_t kKeptGlyphs = 64 * 1024;

// The script HarfBuzz guesses for text[start, end): that of its first character with a script
// besides the common ones, else none.
hb_script_t guessed_script(std::string_view text, std::size_t start, std::size_t end) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  for (std::size_t pos = start; pos < end;) {
    const hb_script_t script = hb_unicode_script(unicode, vesk::next_char(text, pos));
    if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) return script;
  }
  return HB_SCRIPT_INVALID;
}

// Whether text[start, end) holds a decimal digit or a regional indicator (half a flag) and no
// letter. HarfBuzz reads this off the whole of a run whose script is written right to left but
// which is set left to right: such a run it keeps in its order, any other it shapes with its
// graphemes reversed, as the script runs. A segment cut out of a span must read as the span does,
// or its glyphs come in another order than alone (a mark on a comma, a digit or a flag before its
// base rather than after it).
bool digits_without_letters(std::string_view text, std::size_t start, std::size_t end) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  bool digit = false;
  for (std::size_t pos = start; pos < end;) {
    const char32_t c = vesk::next_char(text, pos);
    const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
    if (category == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER || (c >= 0x1F1E6 && c <= 0x1F1FF)) {
      digit = true;
    } else if (category == HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER ||
               category == HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER ||
               category == HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER ||
               category == HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER ||
               category == HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER) {
      return false;
    }
  }
  return digit;
}

// Segments shaped alike: one face, one direction and the one script each would be shaped in alone.
struct Group {
  const LoadedFace* face = nullptr;
  const ShapingFont* font = nullptr;
  bool right_to_left = false;
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<std::size_t> members;
  hb_script_t script = HB_SCRIPT_INVALID;
};

// The glyph range of a segment within its group's shaping.
struct Taken {
  const std::vector<ShapedGlyph>* glyphs = nullptr;
  std::size_t first = 0;
  std::size_t last = 0;
};

// One shaping of a group's span, with HarfBuzz's unsafe-to-break flag per glyph.
struct SpanShaping {
  std::vector<ShapedGlyph> glyphs;
  std::vector<std::uint8_t> unsafe;
};

// Left to right the clusters never fall, right to left they never rise; a shaping that breaks
// this is not one a segment's glyphs can be cut out of.
bool monotone(const std::vector<ShapedGlyph>& glyphs, bool right_to_left) {
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    if (right_to_left ? glyphs[i].cluster > glyphs[i - 1].cluster : glyphs[i].cluster < glyphs[i - 1].cluster) {
      return false;
    }
  }
  return true;
}

// Whether the glyphs of the cluster at `cluster` start at `from` and run on in `step` (1 left to
// right, -1 right to left), at least one of them, and none is unsafe to break before.
bool safe_cut(const SpanShaping& span, std::size_t from, int step, std::uint32_t cluster) {
  if (from >= span.glyphs.size() || span.glyphs[from].cluster != cluster) return false;
  for (std::size_t i = from; i < span.glyphs.size() && span.glyphs[i].cluster == cluster;
       i += static_cast<std::size_t>(step)) {
    if (span.unsafe[i] != 0) return false;
    if (step < 0 && i == 0) break;
  }
  return true;
}

// The glyphs of text[start, end) in the span's shaping, when both cuts are safe there.
bool take(const SpanShaping& span, const Group& group, std::size_t start, std::size_t end, Taken& taken) {
  const auto& glyphs = span.glyphs;
  std::size_t first = 0;
  std::size_t last = 0;
  if (!group.right_to_left) {
    first = static_cast<std::size_t>(std::partition_point(glyphs.begin(), glyphs.end(), [&](const ShapedGlyph& g) {
                                       return g.cluster < start;
                                     }) - glyphs.begin());
    last = static_cast<std::size_t>(std::partition_point(glyphs.begin(), glyphs.end(), [&](const ShapedGlyph& g) {
                                      return g.cluster < end;
                                    }) - glyphs.begin());
  } else {
    first = static_cast<std::size_t>(std::partition_point(glyphs.begin(), glyphs.end(), [&](const ShapedGlyph& g) {
                                       return g.cluster >= end;
                                     }) - glyphs.begin());
    last = static_cast<std::size_t>(std::partition_point(glyphs.begin(), glyphs.end(), [&](const ShapedGlyph& g) {
                                      return g.cluster >= start;
                                    }) - glyphs.begin());
  }
  if (first >= last) return false;
  const auto start_cluster = static_cast<std::uint32_t>(start);
  const auto end_cluster = static_cast<std::uint32_t>(end);
  // Where the segment starts, a cluster of its own must start; its glyphs lead the range left to
  // right and close it right to left.
  const std::size_t at_start = group.right_to_left ? last - 1 : first;
  const int inward = group.right_to_left ? -1 : 1;
  if (glyphs[at_start].cluster != start_cluster) return false;
  if (start != group.start && !safe_cut(span, at_start, inward, start_cluster)) return false;
  if (end != group.end) {
    // The cluster after the segment, just outside the range.
    if (group.right_to_left ? first == 0 : last >= glyphs.size()) return false;
    const std::size_t after = group.right_to_left ? first - 1 : last;
    if (!safe_cut(span, after, inward, end_cluster)) return false;
  }
  taken = {&span.glyphs, first, last};
  return true;
}

// Each group's segments in text order, cut into chains where the text between two of them is
// longer than kLongestGap; the chains of two segments or more.
std::vector<Group> chains_of(std::vector<Group>& groups, std::span<const SegmentToShape> segments) {
  std::vector<Group> chains;
  const auto keep = [&](Group& chain) {
    if (chain.members.size() >= 2) chains.push_back(std::move(chain));
  };
  for (Group& group : groups) {
    std::sort(group.members.begin(), group.members.end(),
              [&](std::size_t a, std::size_t b) { return segments[a].start < segments[b].start; });
    Group chain{group.face, group.font, group.right_to_left, 0, 0, {}, group.script};
    for (std::size_t member : group.members) {
      const SegmentToShape& segment = segments[member];
      if (!chain.members.empty() && segment.start > chain.end + kLongestGap) {
        keep(chain);
        chain = Group{group.face, group.font, group.right_to_left, 0, 0, {}, group.script};
      }
      if (chain.members.empty()) chain.start = segment.start;
      chain.end = std::max(chain.end, segment.end);
      chain.members.push_back(member);
    }
    keep(chain);
  }
  return chains;
}

// HarfBuzz reads five code points either side of a piece as its context (lookups and joining
// that look across the piece's edges). A few more are compared, so that two windows found equal
// are equal over all a shaper could read.
constexpr std::size_t kContextChars = 8;

// Past this many pieces the thread's table of them is let go rather than kept for the next text.
constexpr std::size_t kKeptPieces = 4096;

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How a piece is shaped: alone, guessing its own script, or as a span in a given script with the
// unsafe-to-break flags.
enum class PieceKind : std::uint8_t { alone, span };

// A piece of the text with all that its shaping depends on: the face, the direction, how it is
// shaped and the window of text around it that HarfBuzz reads. Two pieces with equal keys and equal
// window bytes are shaped into the same glyphs, clusters moved by the distance between them: the
// shaper only compares and merges cluster values, never reads them as positions.
struct PieceKey {
  const LoadedFace* face = nullptr;
  bool right_to_left = false;
  PieceKind kind = PieceKind::alone;
  hb_script_t script = HB_SCRIPT_INVALID;
  std::size_t window_start = 0;
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t window_end = 0;
};

// The key of text[start, end); nothing where the window is not valid UTF-8, which HarfBuzz may
// decode across the window's edge. Every window of a valid text is valid.
std::optional<PieceKey> piece_key(std::string_view text, bool text_valid, const LoadedFace* face, bool right_to_left,
                                  PieceKind kind, hb_script_t script, std::size_t start, std::size_t end) {
  std::size_t window_start = start;
  for (std::size_t n = 0; n < kContextChars && window_start > 0; ++n) {
    --window_start;
    while (window_start > 0 && continuation_byte(text[window_start])) --window_start;
  }
  std::size_t window_end = end;
  for (std::size_t n = 0; n < kContextChars && window_end < text.size(); ++n) {
    ++window_end;
    while (window_end < text.size() && continuation_byte(text[window_end])) ++window_end;
  }
  if (!text_valid && !vesk::is_valid_utf8(text.substr(window_start, window_end - window_start))) return std::nullopt;
  return PieceKey{face, right_to_left, kind, script, window_start, start, end, window_end};
}

// The pieces of one text shaped so far, each with where its glyphs lie in its store: a text that
// repeats a word in the same surroundings (a space between two words of another face, an emoji
// after the same word) is shaped there once.
class RepeatedPieces {
 public:
  explicit RepeatedPieces(std::string_view text) : text_(text) {
    // Clearing zero-fills the whole bucket array, as long as the longest text kept it: a run of
    // short texts after a long one would each pay for it, so an empty index is left as it is.
    if (!index_.empty()) index_.clear();
    entries().clear();
  }
  RepeatedPieces(const RepeatedPieces&) = delete;
  RepeatedPieces& operator=(const RepeatedPieces&) = delete;
  ~RepeatedPieces() {
    if (entries().capacity() > kKeptPieces) {
      std::vector<Entry>().swap(entries());
      std::unordered_map<std::uint64_t, std::size_t>().swap(index_);
    }
  }

  struct Shaped {
    std::size_t start = 0;  // where the earlier piece starts in the text
    std::size_t store = 0;  // its span, or its first glyph in the output
    std::size_t count = 0;  // its glyphs
  };

  const Shaped* find(const PieceKey& key) const {
    const auto found = index_.find(hash(key));
    if (found == index_.end()) return nullptr;
    const Entry& entry = entries()[found->second];
    return same(entry.key, key) ? &entry.shaped : nullptr;
  }

  // The first piece of a hash stays: a later one with other bytes is shaped each time.
  void add(const PieceKey& key, const Shaped& shaped) {
    if (index_.try_emplace(hash(key), entries().size()).second) entries().push_back({key, shaped});
  }

 private:
  struct Entry {
    PieceKey key;
    Shaped shaped;
  };

  // Kept for the thread, so that a paragraph's pieces allocate nothing once the first has run.
  static std::vector<Entry>& entries() {
    thread_local std::vector<Entry> kept;
    return kept;
  }

  std::string_view window(const PieceKey& key) const {
    return text_.substr(key.window_start, key.window_end - key.window_start);
  }

  std::uint64_t hash(const PieceKey& key) const {
    std::uint64_t h = mix_key_hash(kKeyHashBasis, reinterpret_cast<std::uintptr_t>(key.face));
    h = mix_key_hash(h, (key.right_to_left ? 1u : 0u) | (static_cast<unsigned>(key.kind) << 1));
    h = mix_key_hash(h, static_cast<std::uint32_t>(key.script));
    h = mix_key_hash(h, key.start - key.window_start);
    h = mix_key_hash(h, key.end - key.start);
    return mix_key_hash(h, std::hash<std::string_view>{}(window(key)));
  }

  bool same(const PieceKey& a, const PieceKey& b) const {
    return a.face == b.face && a.right_to_left == b.right_to_left && a.kind == b.kind && a.script == b.script &&
           a.start - a.window_start == b.start - b.window_start && a.end - a.start == b.end - b.start &&
           window(a) == window(b);
  }

  std::string_view text_;
  std::unordered_map<std::uint64_t, std::size_t>& index_ = kept_index();

  static std::unordered_map<std::uint64_t, std::size_t>& kept_index() {
    thread_local std::unordered_map<std::uint64_t, std::size_t> kept;
    return kept;
  }
};

// Appends source[first, first + count), shaped for a piece at `from`, as the glyphs of the equal
// piece at `to`; `source` may be `glyphs` itself.
void append_moved(const std::vector<ShapedGlyph>& source, std::size_t first, std::size_t count, std::size_t from,
                  std::size_t to, std::vector<ShapedGlyph>& glyphs) {
  const auto shift = static_cast<std::uint32_t>(to - from);
  glyphs.reserve(glyphs.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    ShapedGlyph glyph = source[first + i];
    glyph.cluster += shift;
    glyphs.push_back(glyph);
  }
}

}  // namespace
}  // namespace grouped_shaping

SegmentShapingStats shape_segments(std::string_view text, std::span<const SegmentToShape> segments, bool tabular,
                                   std::vector<ShapedGlyph>& glyphs, std::vector<std::size_t>& ends,
                                   bool share_shapings) {
  using namespace grouped_shaping;
  SegmentShapingStats stats;
  std::vector<Taken> taken(segments.size());
  std::vector<Group> groups;
  // Kept for the thread, glyphs and all, so that shaping a paragraph allocates nothing here.
  thread_local std::vector<SpanShaping> spans;
  std::size_t spans_used = 0;
  RepeatedPieces repeated(text);
  // A text of a segment or two repeats none: it is spared the keys.
  const bool reuse = share_shapings && segments.size() > 2;
  // Checked once for every span and window cut out of it.
  const bool text_valid = reuse && vesk::is_valid_utf8(text);
  if (reuse) {
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const SegmentToShape& segment = segments[i];
      if (segment.start >= segment.end || segment.end > text.size()) continue;
      const hb_script_t script = guessed_script(text, segment.start, segment.end);
      auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
        return g.face == segment.face && g.right_to_left == segment.right_to_left && g.script == script;
      });
      if (group == groups.end()) {
        groups.push_back({segment.face, segment.font, segment.right_to_left, 0, 0, {}, script});
        group = groups.end() - 1;
      }
      group->members.push_back(i);
    }
    groups = chains_of(groups, segments);
    // Sized before any range points into them.
    if (spans.size() < groups.size()) spans.resize(groups.size());
    for (const Group& group : groups) {
      const std::string_view span_text = text.substr(group.start, group.end - group.start);
      // HarfBuzz reads invalid UTF-8 otherwise than the script guess here does.
      if (!text_valid && !vesk::is_valid_utf8(span_text)) continue;
      const std::size_t span_index = spans_used++;
      SpanShaping& span = spans[span_index];
      span.glyphs.clear();
      span.unsafe.clear();
      const auto key = piece_key(text, text_valid, group.face, group.right_to_left, PieceKind::span, group.script, group.start,
                                 group.end);
      const RepeatedPieces::Shaped* earlier = key ? repeated.find(*key) : nullptr;
      if (earlier != nullptr) {
        const SpanShaping& shaped = spans[earlier->store];
        append_moved(shaped.glyphs, 0, shaped.glyphs.size(), earlier->start, group.start, span.glyphs);
        span.unsafe = shaped.unsafe;
        ++stats.pieces_repeated;
      } else {
        // In the members' own script, whatever the text between them is written in: the script is
        // part of what HarfBuzz shapes with, and each member alone would be shaped in it.
        shape_level_run_breakable(*group.face, *group.font, text, group.start, group.end, group.right_to_left,
                                  tabular, span.glyphs, span.unsafe, static_cast<std::uint32_t>(group.script));
        ++stats.shaper_calls;
        if (key) repeated.add(*key, {group.start, span_index, span.glyphs.size()});
      }
      ++stats.shared_shapings;
      if (span.glyphs.size() != span.unsafe.size() || !monotone(span.glyphs, group.right_to_left)) continue;
      const bool reads_digits =
          !group.right_to_left && hb_script_get_horizontal_direction(group.script) == HB_DIRECTION_RTL;
      const bool span_digits = reads_digits && digits_without_letters(text, group.start, group.end);
      for (std::size_t member : group.members) {
        const SegmentToShape& segment = segments[member];
        if (reads_digits && digits_without_letters(text, segment.start, segment.end) != span_digits) continue;
        if (take(span, group, segment.start, segment.end, taken[member])) ++stats.segments_taken;
      }
    }
  }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const SegmentToShape& segment = segments[i];
    if (taken[i].glyphs != nullptr) {
      glyphs.insert(glyphs.end(), taken[i].glyphs->begin() + static_cast<std::ptrdiff_t>(taken[i].first),
                    taken[i].glyphs->begin() + static_cast<std::ptrdiff_t>(taken[i].last));
    } else {
      const auto key = reuse && segment.start < segment.end && segment.end <= text.size()
                           ? piece_key(text, text_valid, segment.face, segment.right_to_left, PieceKind::alone,
                                       HB_SCRIPT_INVALID, segment.start, segment.end)
                           : std::nullopt;
      const RepeatedPieces::Shaped* earlier = key ? repeated.find(*key) : nullptr;
      if (earlier != nullptr) {
        append_moved(glyphs, earlier->store, earlier->count, earlier->start, segment.start, glyphs);
        ++stats.pieces_repeated;
      } else {
        const std::size_t first = glyphs.size();
        shape_level_run_into(*segment.face, *segment.font, text, segment.start, segment.end, segment.right_to_left,
                             tabular, glyphs);
        ++stats.shaper_calls;
        if (key) repeated.add(*key, {segment.start, first, glyphs.size() - first});
      }
    }
    ends.push_back(glyphs.size());
  }
  for (std::size_t i = 0; i < spans_used; ++i) {
    if (spans[i].glyphs.capacity() > kKeptGlyphs) spans[i] = SpanShaping{};
  }
  return stats;
}

}  // namespace vesk_text
