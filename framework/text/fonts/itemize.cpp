#include "framework/text/fonts/itemize.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>
#include <string>

#include "framework/base/utf8.h"
#include "framework/text/fonts/bidi_runs.h"
#include "framework/text/fonts/face_candidates.h"
#include "framework/text/fonts/face_matching.h"
#include "framework/text/fonts/family_names.h"
#include "framework/text/fonts/grouped_shaping.h"
#include "framework/text/fonts/key_hash.h"
#include "framework/text/fonts/shaping.h"
#include "framework/text/fonts/shaping_font.h"
#include "framework/text/fonts/system_fallback_faces.h"
#include "framework/text/unicode/grapheme.h"
#include "framework/text/unicode/latin_fast_path.h"

namespace vesk_text {
namespace {

// Joiners, variation selectors and controls need no glyph of their own for a face to cover a cluster.
bool ignored_by_coverage(char32_t c) {
  return c == 0x200D || c == 0xFE0E || c == 0xFE0F || c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// What a colour face may lack and still draw the emoji: the joiner, the selectors, the skin tone
// modifiers and the keycap.
bool ignored_by_colour_face(char32_t c) {
  return c == 0x200D || c == 0xFE0E || c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x20E3;
}

bool is_private_use(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

char32_t first_char(std::string_view cluster) {
  std::size_t pos = 0;
  return vesk::next_char(cluster, pos);
}

bool any_face_covers(const FaceList& faces, char32_t code_point) {
  return std::any_of(faces.begin(), faces.end(), [&](const LoadedFace& face) { return face.covers(code_point); });
}

bool any_colour_face(const FaceList& faces) {
  return std::any_of(faces.begin(), faces.end(), [](const LoadedFace& face) { return shaping_font(face)->colour; });
}

struct Segment {
  const FaceList* faces = nullptr;
  std::size_t start = 0;
  std::size_t end = 0;
};

// Past this many glyphs the thread's glyph buffer is let go rather than kept for the next text.
constexpr std::size_t kKeptGlyphs = 64 * 1024;

// Past this size a text's verdict is not kept for a longer one to extend.
constexpr std::size_t kLongestCheckedText = 16 * 1024;

// The thread's last text found to be one left-to-right segment of one face list.
struct SingleFaceVerdict {
  bool valid = false;
  std::uint64_t inputs = 0;
  FontRequest request;             // the size, which chooses nothing, set to 0
  std::string text;
  std::size_t first_cluster_end = 0;
  std::size_t last_cluster = 0;    // where the last cluster starts, which a longer text may extend
};

SingleFaceVerdict& last_single_face() {
  thread_local SingleFaceVerdict verdict;
  return verdict;
}

// One itemisation: the family's lists and the face each list matches, looked up once per list.
class Itemizer {
 public:
  Itemizer(const FontStack& stack, const FontRequest& request)
      : stack_(stack), request_(request), family_(stack.family_face_lists(request.family_key)) {
    if (!family_.face_lists.empty()) {
      primary_ = &family_.face_lists.front();
    } else if (auto faces = faces_for_family(stack, request.family_key)) {
      own_primary_ = std::move(*faces);
      primary_ = &*own_primary_;
    }
    fallbacks_ = fallbacks_in_pass_order(stack);
  }

  bool has_faces() const { return primary_ != nullptr; }

  std::vector<FontRun> run(std::string_view text, bool share_shapings, SegmentShapingStats& stats) {
    std::vector<Segment> segments;
    std::vector<SegmentToShape> to_shape;
    std::vector<const LoadedFace*> faces;
    for (const LevelRun& level_run : bidi_level_runs(text)) {
      segments.clear();
      segment_level_run(text, level_run, segments);
      if (level_run.right_to_left()) std::reverse(segments.begin(), segments.end());
      for (const Segment& segment : segments) {
        const Matched& match = matched(*segment.faces);
        // Shaped in the level run's direction and in the context of the whole text: alone, a
        // segment of neutrals would lose the run's direction and its edges their joining forms.
        to_shape.push_back({match.face, match.font.get(), segment.start, segment.end, level_run.right_to_left()});
        faces.push_back(match.face);
      }
    }
    // Every segment's glyphs go to one buffer first, so the runs are allocated once at their exact
    // count. The buffer stays with the thread, so that a paragraph
    // after paragraph reuses its memory.
    thread_local std::vector<ShapedGlyph> glyphs;
    glyphs.clear();
    std::vector<std::size_t> ends;
    ends.reserve(to_shape.size());
    stats = shape_segments(text, to_shape, request_.tabular != 0, glyphs, ends, share_shapings);
    std::vector<FontRun> runs;
    runs.reserve(glyphs.size());
    std::size_t first = 0;
    for (std::size_t s = 0; s < faces.size(); ++s) {
      for (std::size_t g = first; g < ends[s]; ++g) {
        const ShapedGlyph& glyph = glyphs[g];
        runs.emplace_back(*faces[s], glyph.glyph, glyph.x_advance, glyph.x_offset, glyph.y_offset, glyph.cluster);
      }
      first = ends[s];
    }
    if (glyphs.capacity() > kKeptGlyphs) std::vector<ShapedGlyph>().swap(glyphs);
    return runs;
  }

  // What choosing a cluster's face list depends on besides the request: equal for two
  // itemisations, they choose alike.
  std::uint64_t choice_inputs() const {
    std::uint64_t h = mix_key_hash(kKeyHashBasis, family_.found ? 1 : 0);
    h = mix_key_hash(h, family_.face_lists.size());
    for (const FaceList& faces : family_.face_lists) h = mix_key_hash(h, face_list_hash(faces));
    h = mix_key_hash(h, primary_ != nullptr ? face_list_hash(*primary_) : 0);
    h = mix_key_hash(h, fallbacks_.size());
    for (const FallbackEntry* entry : fallbacks_) h = mix_key_hash(h, face_list_hash(entry->faces));
    h = mix_key_hash(h, static_cast<std::uint8_t>(stack_.cjk_class + 1));
    return mix_key_hash(h, stack_.system_ui_fallback ? 1 : 0);
  }

  // A text that extends the one checked last on the thread, with the same choice inputs, checks
  // only its clusters from the last one of that text on: the earlier ones choose as they did.
  std::optional<SegmentFace> single_face(std::string_view text) {
    const std::vector<LevelRun> level_runs = bidi_level_runs(text);
    if (level_runs.size() != 1 || level_runs.front().right_to_left()) return std::nullopt;
    SingleFaceVerdict& last = last_single_face();
    const std::uint64_t inputs = choice_inputs();
    FontRequest request = request_;
    request.size = 0;
    std::size_t from = 0;
    const FaceList* only = nullptr;
    if (last.valid && last.inputs == inputs && last.request == request && last.last_cluster > 0 &&
        text.starts_with(last.text)) {
      only = choose_memoised(text.substr(0, last.first_cluster_end));
      from = last.last_cluster;
    }
    last.valid = false;
    bool single = true;
    std::size_t last_cluster = from;
    std::size_t first_cluster_end = last.first_cluster_end;
    const std::size_t kept_end = from > 0 ? last.text.size() : 0;
    for_each_grapheme(text.substr(from), [&](std::size_t start, std::size_t end) {
      if (!single) return;
      last_cluster = from + start;
      // The kept text's last cluster, unchanged, chose as the rest of it did.
      if (start == 0 && from > 0 && from + end == kept_end) return;
      const FaceList* choice = choose_memoised(text.substr(from + start, end - start));
      if (only == nullptr) {
        only = choice;
        first_cluster_end = end;
      }
      single = choice == only;
    });
    if (!single || only == nullptr) return std::nullopt;
    if (text.size() <= kLongestCheckedText) {
      last.text.assign(text);
      last.inputs = inputs;
      last.request = request;
      last.last_cluster = last_cluster;
      last.first_cluster_end = first_cluster_end;
      last.valid = true;
    }
    const Matched& match = matched(*only);
    return SegmentFace{*match.face, match.font};
  }

 private:
  // The face is the one the stack's face cache keeps, which the runs refer to.
  struct Matched {
    const LoadedFace* face = nullptr;
    std::shared_ptr<const ShapingFont> font;
  };

  // The level run's clusters in text order, neighbours with one choice joined into a segment.
  // Each code point is decoded once, for the cluster boundary and for the choice alike.
  void segment_level_run(std::string_view text, const LevelRun& level_run, std::vector<Segment>& segments) {
    const std::string_view part = text.substr(level_run.start, level_run.end - level_run.start);
    const auto add_cluster = [&](std::size_t start, std::size_t end, char32_t first) {
      const FaceList* choice = choose_decoded(part.substr(start, end - start), first);
      if (!segments.empty() && segments.back().faces == choice) {
        segments.back().end = level_run.start + end;
      } else {
        segments.push_back({choice, level_run.start + start, level_run.start + end});
      }
    };
    GraphemeSegmenter segmenter;
    std::size_t start = 0;
    char32_t first = 0;
    for (std::size_t pos = 0; pos < part.size();) {
      const std::size_t at = pos;
      const auto lead = static_cast<unsigned char>(part[pos]);
      char32_t c = lead;
      if (lead < 0x80) {
        ++pos;
      } else {
        c = vesk::next_char(part, pos);
      }
      if (segmenter.starts_cluster(c)) {
        if (at > 0) add_cluster(start, at, first);
        start = at;
        first = c;
      }
    }
    if (!part.empty()) add_cluster(start, part.size(), first);
  }

  // The reference lasts until the next list is matched; the face and font it names stay.
  const Matched& matched(const FaceList& faces) {
    // An itemisation meets a handful of lists: a look along them costs less than a hash.
    for (const auto& [list, match] : matched_) {
      if (list == &faces) return match;
    }
    const LoadedFace& face = kept_family_face(stack_, faces, request_);
    matched_.emplace_back(&faces, Matched{&face, shaping_font(face)});
    return matched_.back().second;
  }

  // The face matching picks from the list covers every code point but the ignored ones.
  bool covers(const FaceList& faces, std::string_view cluster) {
    const ShapingFont& font = *matched(faces).font;
    for (std::size_t pos = 0; pos < cluster.size();) {
      const char32_t c = vesk::next_char(cluster, pos);
      if (!ignored_by_coverage(c) && !font.covers(c)) return false;
    }
    return true;
  }

  // For a family the stack does not know: the face covers the emoji's first code point and all
  // the others a colour face may lack.
  bool covers_emoji(const FaceList& faces, std::string_view cluster) {
    const ShapingFont& font = *matched(faces).font;
    std::size_t pos = 0;
    if (!font.covers(vesk::next_char(cluster, pos))) return false;
    while (pos < cluster.size()) {
      const char32_t c = vesk::next_char(cluster, pos);
      if (!ignored_by_colour_face(c) && !font.covers(c)) return false;
    }
    return true;
  }

  bool colour_qualifies(const FaceList& faces, std::string_view cluster) {
    if (faces.empty() || !any_colour_face(faces)) return false;
    return covers(faces, cluster) || (!family_.found && covers_emoji(faces, cluster));
  }

  template <class Accept>
  const FaceList* first_candidate(Accept&& accept) {
    for (const FallbackEntry* entry : fallbacks_) {
      if (!entry->faces.empty() && accept(entry->faces)) return &entry->faces;
    }
    if (!stack_.system_ui_fallback) return nullptr;
    for (const FaceCandidate& candidate : system_fallback_chain(stack_.cjk_class)) {
      const auto& faces = load_candidate_faces(candidate);
      if (faces && !faces->empty() && accept(*faces)) return &*faces;
    }
    return nullptr;
  }

  const FaceList* colour_fallback(std::string_view cluster) {
    return first_candidate([&](const FaceList& faces) { return colour_qualifies(faces, cluster); });
  }

  // Scripts the fallback chain leaves out (Indic, Thai, Ethiopic, ...) are installed all the same:
  // fontconfig names the face, before the primary faces would draw the cluster as boxes.
  const FaceList* system_fallback(std::string_view cluster) {
    if (!stack_.system_ui_fallback) return nullptr;
    std::u32string characters;
    for (std::size_t pos = 0; pos < cluster.size();) {
      const char32_t c = vesk::next_char(cluster, pos);
      if (!ignored_by_coverage(c) && characters.find(c) == std::u32string::npos) characters.push_back(c);
    }
    if (!fallback_style_) {
      fallback_style_ = SystemFallbackStyle{read_family_names(*matched(*primary_).face).value_or(std::string()),
                                            request_.weight, request_.italic != 0};
    }
    const FaceList* faces = system_fallback_faces(characters, *fallback_style_);
    return faces != nullptr && !faces->empty() && covers(*faces, cluster) ? faces : nullptr;
  }

  const FaceList* choose_memoised(std::string_view cluster) { return choose_decoded(cluster, first_char(cluster)); }

  // A cluster of one code point chooses by that code point alone, so each is decided once per
  // itemisation: ASCII from a table, the rest from a small table indexed by the code point, where
  // a code point that meets another one's slot is chosen again each time. `first` is the cluster's
  // first code point.
  const FaceList* choose_decoded(std::string_view cluster, char32_t first) {
    const auto lead = static_cast<unsigned char>(cluster.front());
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length != cluster.size()) return choose(cluster);
    if (lead < 0x80) {
      if (!ascii_known_[lead]) {
        ascii_choice_[lead] = choose(cluster);
        ascii_known_.set(lead);
      }
      return ascii_choice_[lead];
    }
    const std::size_t at = (first ^ (first >> 7)) % kCharSlots;
    if (char_taken_[at] && char_choice_[at].code_point == first) return char_choice_[at].choice;
    const FaceList* choice = choose(cluster);
    if (!char_taken_[at]) {
      char_choice_[at] = {first, choice};
      char_taken_.set(at);
    }
    return choice;
  }

  const FaceList* choose(std::string_view cluster) {
    const bool private_use = is_private_use(first_char(cluster));
    const bool emoji = cluster_presentation(cluster) == Presentation::emoji;
    const FaceList* family_choice = nullptr;
    for (const FaceList& faces : family_.face_lists) {
      if (!faces.empty() && covers(faces, cluster)) {
        family_choice = &faces;
        break;
      }
    }
    const FaceList* choice = nullptr;
    if (family_.found) {
      choice = family_choice;
      if (choice == nullptr && emoji && !private_use) choice = colour_fallback(cluster);
    } else {
      if (emoji) choice = colour_fallback(cluster);
      if (choice == nullptr) choice = family_choice;
    }
    if (choice == nullptr && !private_use) {
      choice = first_candidate([&](const FaceList& faces) { return covers(faces, cluster); });
      if (choice == nullptr) choice = system_fallback(cluster);
    }
    return choice != nullptr ? choice : primary_;
  }

  const FontStack& stack_;
  const FontRequest& request_;
  FamilyFaceLists family_;
  std::optional<FaceList> own_primary_;
  const FaceList* primary_ = nullptr;
  std::vector<const FallbackEntry*> fallbacks_;
  std::optional<SystemFallbackStyle> fallback_style_;
  std::vector<std::pair<const FaceList*, Matched>> matched_;
  // The tables are read only where their bit is set, so that an itemisation of a word does not
  // first clear kilobytes of them.
  std::bitset<0x80> ascii_known_;
  std::array<const FaceList*, 0x80> ascii_choice_;
  struct CharChoice {
    char32_t code_point;
    const FaceList* choice;
  };
  static constexpr std::size_t kCharSlots = 256;
  std::bitset<kCharSlots> char_taken_;
  std::array<CharChoice, kCharSlots> char_choice_;
};

}  // namespace

std::optional<std::vector<FontRun>> itemize_font_runs(const FontStack& stack, std::string_view text,
                                                      const FontRequest& request) {
  SegmentShapingStats stats;
  return itemize_font_runs(stack, text, request, stats);
}

std::optional<std::vector<FontRun>> itemize_font_runs(const FontStack& stack, std::string_view text,
                                                      const FontRequest& request, SegmentShapingStats& stats) {
  Itemizer itemizer(stack, request);
  if (!itemizer.has_faces()) return std::nullopt;
  return itemizer.run(text, true, stats);
}

std::optional<std::vector<FontRun>> itemize_font_runs_segment_by_segment(const FontStack& stack, std::string_view text,
                                                                         const FontRequest& request) {
  Itemizer itemizer(stack, request);
  if (!itemizer.has_faces()) return std::nullopt;
  SegmentShapingStats stats;
  return itemizer.run(text, false, stats);
}

std::optional<SegmentFace> single_segment_face(const FontStack& stack, std::string_view text,
                                               const FontRequest& request) {
  if (text.empty()) return std::nullopt;
  Itemizer itemizer(stack, request);
  if (!itemizer.has_faces()) return std::nullopt;
  return itemizer.single_face(text);
}

const FallbackEntry* fallback_entry_for_char(const FontStack& stack, char32_t code_point) {
  for (const FallbackEntry* entry : fallbacks_in_pass_order(stack)) {
    if (any_face_covers(entry->faces, code_point)) return entry;
  }
  return nullptr;
}

const FallbackEntry* colour_fallback_entry_for_char(const FontStack& stack, char32_t code_point) {
  for (const FallbackEntry* entry : fallbacks_in_pass_order(stack)) {
    if (any_colour_face(entry->faces) && any_face_covers(entry->faces, code_point)) return entry;
  }
  return nullptr;
}

}  // namespace vesk_text
