#include "framework/text/fonts/shaping.h"

#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>

#include "framework/base/saturating.h"
#include "framework/text/fonts/bidi_runs.h"
#include "framework/text/fonts/shaping_font.h"

namespace vesk_text {
namespace {

struct HbBufferDeleter {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};
using HbBuffer = std::unique_ptr<hb_buffer_t, HbBufferDeleter>;

constexpr hb_feature_t feature(const char (&tag)[5]) {
  return {HB_TAG(tag[0], tag[1], tag[2], tag[3]), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
}
constexpr std::array<hb_feature_t, 4> kFeatures = {feature("kern"), feature("liga"), feature("calt"), feature("tnum")};

unsigned feature_count(bool tabular) { return tabular ? 4 : 3; }

// Shapes text[start, end) in the context of the whole text; clusters are byte offsets into it. The
// direction comes from the bidi level: guessed from the script, Arabic digits at an even level
// would come out reversed and a neutral run at an odd level unmirrored. A given script replaces
// the guessed one, with the language the guess would give.
void shape_into(hb_font_t* font, hb_buffer_t* buffer, std::string_view text, std::size_t start, std::size_t end,
                bool right_to_left, bool tabular, bool concat_flags = false,
                std::optional<std::uint32_t> script = std::nullopt) {
  hb_buffer_clear_contents(buffer);
  // The buffer serves every call on the thread and keeps its flags across clears.
  hb_buffer_set_flags(buffer, concat_flags ? HB_BUFFER_FLAG_PRODUCE_UNSAFE_TO_CONCAT : HB_BUFFER_FLAG_DEFAULT);
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                     static_cast<int>(end - start));
  hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (script) {
    // Guessing would replace a script of none by the text's.
    hb_buffer_set_script(buffer, static_cast<hb_script_t>(*script));
    hb_buffer_set_language(buffer, hb_language_get_default());
  } else {
    hb_buffer_guess_segment_properties(buffer);
  }
  hb_shape(font, buffer, kFeatures.data(), feature_count(tabular));
}

// The widest advance among the ten digits shaped alone.
std::int32_t widest_digit(hb_font_t* font, hb_buffer_t* buffer) {
  std::int32_t widest = 0;
  static constexpr std::string_view kDigits = "0123456789";
  for (std::size_t d = 0; d < kDigits.size(); ++d) {
    shape_into(font, buffer, kDigits.substr(d, 1), 0, 1, false, true);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) widest = std::max(widest, static_cast<std::int32_t>(positions[i].x_advance));
  }
  return widest;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// One buffer per thread for every shaping call: creating one is an allocation and a reset per
// segment, and a paragraph is many segments.
hb_buffer_t* thread_buffer() {
  thread_local const HbBuffer buffer(hb_buffer_create());
  return hb_buffer_allocation_successful(buffer.get()) != 0 ? buffer.get() : nullptr;
}

// Which of HarfBuzz's glyph flags a caller reads.
enum class CutFlag { unsafe_to_concat, unsafe_to_break };

// Shapes the given pieces of `text`, each one level run or part of one, in the order given, and
// appends their glyphs to `glyphs` and, when asked for, whether each carries the `cut` flag.
void shape_pieces_into(const LoadedFace& face, const ShapingFont& font, std::string_view text,
                       std::span<const LevelRun> pieces, bool tabular, std::vector<ShapedGlyph>& glyphs,
                       std::vector<std::uint8_t>* unsafe_to_concat = nullptr,
                       CutFlag cut = CutFlag::unsafe_to_concat, std::optional<std::uint32_t> script = std::nullopt) {
  if (text.empty() || face.data == nullptr) return;
  if (hb_face_get_glyph_count(font.face.get()) == 0) return;
  hb_font_t* hb_font = font.font.get();
  hb_buffer_t* buffer = thread_buffer();
  if (buffer == nullptr) return;

  const bool tabular_figures = tabular || face.tabular != 0;
  const bool has_digit = tabular_figures && std::any_of(pieces.begin(), pieces.end(), [&](const LevelRun& piece) {
    const std::string_view part = text.substr(piece.start, piece.end - piece.start);
    return std::any_of(part.begin(), part.end(), is_ascii_digit);
  });
  const std::int32_t digit_width = has_digit ? widest_digit(hb_font, buffer) : 0;
  const std::int32_t extra = vesk::saturating_cast<std::int32_t>(std::round(face.embolden * 2.0f));

  for (const LevelRun& piece : pieces) {
    // Unsafe-to-break comes with every shaping; unsafe-to-concat only on request.
    shape_into(hb_font, buffer, text, piece.start, piece.end, piece.right_to_left(), tabular_figures,
               unsafe_to_concat != nullptr && cut == CutFlag::unsafe_to_concat, script);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const auto shaped = [&](unsigned i) {
      return ShapedGlyph{infos[i].codepoint, positions[i].x_advance, positions[i].x_offset, positions[i].y_offset,
                         infos[i].cluster};
    };
    if (digit_width < 1 && extra == 0 && unsafe_to_concat == nullptr) {
      // Nothing to widen or flag, as for most text: the glyphs are sized once and written in
      // place, without a capacity check per glyph in the copy.
      const std::size_t first = glyphs.size();
      glyphs.resize(first + count);
      ShapedGlyph* out = glyphs.data() + first;
      for (unsigned i = 0; i < count; ++i) out[i] = shaped(i);
      continue;
    }
    glyphs.reserve(glyphs.size() + count);
    for (unsigned i = 0; i < count; ++i) {
      ShapedGlyph glyph = shaped(i);
      const std::int32_t advance = glyph.x_advance;
      if (digit_width >= 1 && advance >= 1 && advance < digit_width && glyph.cluster < text.size() &&
          is_ascii_digit(text[glyph.cluster])) {
        glyph.x_advance = digit_width;
        glyph.x_offset += (digit_width - advance) / 2;
      }
      if (advance >= 1 && extra != 0) {
        glyph.x_advance = vesk::saturating_cast<std::int32_t>(static_cast<double>(glyph.x_advance) + extra);
      }
      glyphs.push_back(glyph);
      if (unsafe_to_concat != nullptr) {
        const hb_glyph_flags_t flags = hb_glyph_info_get_glyph_flags(&infos[i]);
        const hb_glyph_flags_t wanted =
            cut == CutFlag::unsafe_to_concat ? HB_GLYPH_FLAG_UNSAFE_TO_CONCAT : HB_GLYPH_FLAG_UNSAFE_TO_BREAK;
        unsafe_to_concat->push_back((flags & wanted) != 0 ? 1 : 0);
      }
    }
  }
}

std::vector<ShapedGlyph> shape_pieces(const LoadedFace& face, std::string_view text, std::span<const LevelRun> pieces,
                                      bool tabular) {
  std::vector<ShapedGlyph> glyphs;
  if (text.empty() || face.data == nullptr) return glyphs;
  shape_pieces_into(face, *shaping_font(face), text, pieces, tabular, glyphs);
  return glyphs;
}

}  // namespace

std::vector<ShapedGlyph> shape_runs(const LoadedFace& face, std::string_view text, bool tabular) {
  return shape_pieces(face, text, bidi_level_runs(text), tabular);
}

std::vector<ShapedGlyph> shape_level_run(const LoadedFace& face, std::string_view text, std::size_t start,
                                         std::size_t end, bool right_to_left, bool tabular) {
  if (start >= end || end > text.size()) return {};
  const LevelRun piece{start, end, static_cast<std::uint8_t>(right_to_left ? 1 : 0)};
  return shape_pieces(face, text, std::span(&piece, 1), tabular);
}

void shape_level_run_into(const LoadedFace& face, const ShapingFont& font, std::string_view text, std::size_t start,
                          std::size_t end, bool right_to_left, bool tabular, std::vector<ShapedGlyph>& glyphs,
                          std::vector<std::uint8_t>* unsafe_to_concat) {
  if (start >= end || end > text.size()) return;
  const LevelRun piece{start, end, static_cast<std::uint8_t>(right_to_left ? 1 : 0)};
  shape_pieces_into(face, font, text, std::span(&piece, 1), tabular, glyphs, unsafe_to_concat);
}

void shape_level_run_breakable(const LoadedFace& face, const ShapingFont& font, std::string_view text,
                               std::size_t start, std::size_t end, bool right_to_left, bool tabular,
                               std::vector<ShapedGlyph>& glyphs, std::vector<std::uint8_t>& unsafe_to_break,
                               std::optional<std::uint32_t> script) {
  if (start >= end || end > text.size()) return;
  const LevelRun piece{start, end, static_cast<std::uint8_t>(right_to_left ? 1 : 0)};
  shape_pieces_into(face, font, text, std::span(&piece, 1), tabular, glyphs, &unsafe_to_break,
                    CutFlag::unsafe_to_break, script);
}

}  // namespace vesk_text
