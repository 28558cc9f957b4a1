/*
 * Picks the face of a family that best fits a requested weight and style, and adapts it where it
 * falls short. A request goes through kept_family_face to the stack's face cache, which is given
 * compute_match to work out the answer. That narrows the faces by style, ranks them by weight,
 * then sets variation axes or, where there are none to use, synthetic emboldening and slant.
 * Weight and style are read from a face's own settings first and from its font tables after that.
 * The locale matching at the end stands apart from this.
 */
#include "framework/text/fonts/face_matching.h"

#include <hb-ot.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "framework/base/saturating.h"
#include "framework/text/fonts/face_tables.h"
#include "framework/text/fonts/key_hash.h"

namespace vesk_text {
namespace {

// Font tables are big-endian. The caller checks that at + 1 lies inside the table.
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// What the font itself says of its weight and style; nothing when the bytes are no font.
struct DeclaredStyle {
  float weight = 400;
  bool italic = false;
};

std::optional<DeclaredStyle> declared_style(const LoadedFace& face) {
  if (face.data == nullptr) return std::nullopt;
  const HbFace hb_face = open_hb_face(face.data, face.index);
  // HarfBuzz gives an empty face, with no glyphs, for bytes it cannot read as a font.
  if (hb_face_get_glyph_count(hb_face.get()) == 0) return std::nullopt;
  DeclaredStyle style;
  const FaceTable os2(hb_face.get(), "OS/2");
  const auto os2_bytes = os2.bytes();
  // The selection flags take bytes 62 and 63, so a table of 64 bytes holds both fields read here.
  if (os2_bytes.size() >= 64) {
    const std::uint16_t weight_class = read_u16(os2_bytes, 4);
    // A weight class of 0 leaves the default of 400.
    if (weight_class != 0) style.weight = weight_class;
    const std::uint16_t selection = read_u16(os2_bytes, 62);
    // Bit 0 marks italic and bit 9 oblique; either counts.
    style.italic = (selection & 0x0001) != 0 || (selection & 0x0200) != 0;
    return style;
  }
  const FaceTable head(hb_face.get(), "head");
  const auto head_bytes = head.bytes();
  // Without a usable OS/2 table the head table's style bits still tell italic, but the weight
  // stays 400.
  if (head_bytes.size() >= 46) style.italic = (read_u16(head_bytes, 44) & 0x0002) != 0;
  return style;
}

const VariationSetting* find_variation(const LoadedFace& face, AxisTag tag) {
  if (face.variations == nullptr) return nullptr;
  for (const VariationSetting& setting : *face.variations) {
    if (setting.tag == tag) return &setting;
  }
  return nullptr;
}

// The axis when it can be clamped into.
std::optional<AxisRange> usable_axis(const LoadedFace& face, AxisTag tag) {
  auto axis = fvar_axis(face, tag);
  // std::clamp needs ordered bounds, and a NaN would slip past the order test alone, so both are
  // ruled out here.
  if (!axis || std::isnan(axis->minimum) || std::isnan(axis->maximum) || axis->minimum > axis->maximum) {
    return std::nullopt;
  }
  return axis;
}

std::uint32_t rounded_distance(float distance) {
  return vesk::saturating_cast<std::uint32_t>(std::round(distance));
}

// A lower rank is a better fit. The tier decides first, and distance only separates faces within
// one tier.
struct WeightRank {
  std::uint8_t tier = 0;
  std::uint32_t distance = 0;
  bool operator<(const WeightRank& other) const {
    return tier != other.tier ? tier < other.tier : distance < other.distance;
  }
};

// CSS font matching's weight order for the requested weight w against a face spanning [lo, hi].
WeightRank weight_rank(float w, float lo, float hi) {
  if (lo <= w && w <= hi) return {0, 0};
  // For 400, a face at 500 ranks {1, 100}, one at 300 {2, 100} and one at 600 {3, 200}: heavier up
  // to 500 first, then lighter, then heavier still.
  if (w >= 400 && w <= 500) {
    if (lo > w && lo <= 500) return {1, rounded_distance(lo - w)};
    if (hi < w) return {2, rounded_distance(w - hi)};
    return {3, rounded_distance(lo - w)};
  }
  // Lighter faces come first however far away: for 300, a face at 100 ranks {1, 200} and beats one
  // at 400 with {2, 100}.
  if (w < 400) {
    if (hi < w) return {1, rounded_distance(w - hi)};
    return {2, rounded_distance(lo - w)};
  }
  // Above 500 heavier faces come first: for 600, a face at 900 beats one at 500.
  if (lo > w) return {1, rounded_distance(lo - w)};
  return {2, rounded_distance(w - hi)};
}

// The id is mixed from the base id and each adaptation, so equal adaptations of one face get equal
// ids. Floats go in by their bits, and the order of the variations matters.
std::uint64_t adapted_face_id(const LoadedFace& base, const std::vector<VariationSetting>& variations, float embolden,
                              float slant, bool tabular) {
  std::uint64_t h = mix_key_hash(kKeyHashBasis, base.id);
  for (const VariationSetting& setting : variations) {
    for (const char byte : setting.tag) h = mix_key_hash(h, static_cast<std::uint8_t>(byte));
    h = mix_key_hash(h, std::bit_cast<std::uint32_t>(setting.value));
  }
  h = mix_key_hash(h, std::bit_cast<std::uint32_t>(embolden));
  h = mix_key_hash(h, std::bit_cast<std::uint32_t>(slant));
  return mix_key_hash(h, tabular ? 1 : 0);
}

LoadedFace compute_match(const FaceList& faces, const FontRequest& request) {
  const bool italic = request.italic != 0;
  const bool tabular = request.tabular != 0;
  const float wanted = request.weight;

  std::vector<const LoadedFace*> candidates;
  for (const LoadedFace& face : faces) {
    if (face_matches_style(face, italic)) candidates.push_back(&face);
  }
  // When no face has the style, all compete on weight, and a missing italic is made up for below.
  if (candidates.empty()) {
    for (const LoadedFace& face : faces) candidates.push_back(&face);
  }

  // The family must hold at least one face.
  const LoadedFace* chosen = candidates.front();
  // The starting tier is worse than any real one, so the first candidate replaces it; after that
  // the strict comparison keeps the earlier face on a tie.
  WeightRank best{std::numeric_limits<std::uint8_t>::max(), 0};
  for (const LoadedFace* face : candidates) {
    const auto [lo, hi] = face_weight_range(*face);
    const WeightRank rank = weight_rank(wanted, lo, hi);
    if (rank < best) {
      best = rank;
      chosen = face;
    }
  }

  std::vector<VariationSetting> variations;
  float effective_weight = 0;
  if (const auto weight_axis = usable_axis(*chosen, kWeightAxis)) {
    // Asking for 900 on an axis from 100 to 700 gives 700.
    effective_weight = std::clamp(wanted, weight_axis->minimum, weight_axis->maximum);
    variations.push_back({kWeightAxis, effective_weight});
  } else {
    effective_weight = face_weight(*chosen);
  }
  bool counts_italic = face_is_italic(*chosen);
  // An upright face can be chosen for an italic request because it has an axis for it, so the axis
  // is set here. The italic axis is preferred to the slant axis.
  if (italic && !counts_italic) {
    if (const auto ital = usable_axis(*chosen, kItalicAxis)) {
      variations.push_back({kItalicAxis, std::min(ital->maximum, 1.0f)});
      counts_italic = true;
    } else if (const auto slnt = usable_axis(*chosen, kSlantAxis)) {
      // Negative slant leans to the right; an axis from -10 to 0 gives -10.
      variations.push_back({kSlantAxis, std::clamp(-14.0f, slnt->minimum, slnt->maximum)});
      counts_italic = true;
    }
  }
  // This tests the weight actually reached: a fixed 400 face asked for 700 is emboldened, while a
  // variable one that reaches 600 is not.
  const float embolden = (effective_weight <= 500 && wanted >= 600)
                             ? static_cast<float>(chosen->units_per_em) * kEmboldenPerUnitsPerEm
                             : 0.0f;
  const float slant = (italic && !counts_italic) ? kSyntheticSlant : 0.0f;

  // A face that needs no change keeps its own id.
  if (variations.empty() && embolden == 0 && slant == 0 && !tabular) return *chosen;
  LoadedFace adapted = *chosen;
  adapted.id = adapted_face_id(*chosen, variations, embolden, slant, tabular);
  adapted.variations = std::make_shared<const std::vector<VariationSetting>>(std::move(variations));
  adapted.embolden = embolden;
  adapted.slant = slant;
  adapted.tabular = tabular ? 1 : 0;
  return adapted;
}

// There is at least one subtag, an empty one for an empty tag, so callers may use front() without
// a test.
std::vector<std::string> locale_subtags(std::string_view tag) {
  std::vector<std::string> subtags(1);
  for (const char c : tag) {
    if (c == '-' || c == '_') {
      subtags.emplace_back();
    } else {
      subtags.back() += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return subtags;
}

}  // namespace

std::optional<AxisRange> fvar_axis(const LoadedFace& face, AxisTag tag) {
  if (face.data == nullptr) return std::nullopt;
  const HbFace hb_face = open_hb_face(face.data, face.index);
  hb_ot_var_axis_info_t info{};
  if (hb_ot_var_find_axis_info(hb_face.get(), HB_TAG(tag[0], tag[1], tag[2], tag[3]), &info) == 0) {
    return std::nullopt;
  }
  return AxisRange{info.min_value, info.default_value, info.max_value};
}

float face_weight(const LoadedFace& face) {
  if (const VariationSetting* weight = find_variation(face, kWeightAxis)) return weight->value;
  const auto declared = declared_style(face);
  return declared ? declared->weight : 400.0f;
}

// The whole axis counts only while the face has no variations set; after that it stands for a
// single weight.
std::pair<float, float> face_weight_range(const LoadedFace& face) {
  const bool unset = face.variations == nullptr || face.variations->empty();
  if (unset) {
    if (const auto axis = fvar_axis(face, kWeightAxis)) return {axis->minimum, axis->maximum};
  }
  const float weight = face_weight(face);
  return {weight, weight};
}

bool face_is_italic(const LoadedFace& face) {
  if (face.slant != 0 || std::isnan(face.slant)) return true;
  if (const VariationSetting* ital = find_variation(face, kItalicAxis); ital != nullptr && ital->value >= 0.5f) {
    return true;
  }
  // A slant setting decides by itself: at 0 the face is upright, whatever its tables declare.
  if (const VariationSetting* slnt = find_variation(face, kSlantAxis)) {
    return slnt->value != 0 || std::isnan(slnt->value);
  }
  const auto declared = declared_style(face);
  return declared && declared->italic;
}

// For italic, having the axis is enough, since compute_match then moves it; for upright, the face
// must be upright as it stands.
bool face_matches_style(const LoadedFace& face, bool italic) {
  if (!italic) return !face_is_italic(face);
  return face_is_italic(face) || fvar_axis(face, kItalicAxis) || fvar_axis(face, kSlantAxis);
}

LoadedFace match_family_face(const FontStack& stack, const FaceList& faces, const FontRequest& request) {
  return kept_family_face(stack, faces, request);
}

const LoadedFace& kept_family_face(const FontStack& stack, const FaceList& faces, const FontRequest& request) {
  const FaceMatchKey key = face_match_key(face_list_hash(faces), request);
  return stack.face_cache->match_or_compute(key, [&] { return compute_match(faces, request); });
}

// Every further subtag of the candidate must be wanted or implied, and the result is the
// candidate's subtag count, so larger is closer. For zh-TW, zh gives 1, zh-Hant gives 2, and
// zh-Hant-HK gives nothing because hk was not asked for.
std::optional<std::size_t> locale_match_specificity(std::string_view wanted, std::string_view candidate) {
  const std::vector<std::string> want = locale_subtags(wanted);
  const std::vector<std::string> have = locale_subtags(candidate);
  if (want.front().empty() || want.front() != have.front()) return std::nullopt;
  const bool chinese = want.front() == "zh";
  const auto wanted_has = [&](std::string_view subtag) {
    return std::find(want.begin() + 1, want.end(), subtag) != want.end();
  };
  for (auto subtag = have.begin() + 1; subtag != have.end(); ++subtag) {
    if (wanted_has(*subtag)) continue;
    // A Chinese region stands in for its script, so a wanted tag need not spell the script out.
    if (chinese && *subtag == "hant" && (wanted_has("tw") || wanted_has("hk") || wanted_has("mo"))) continue;
    if (chinese && *subtag == "hans" && (wanted_has("cn") || wanted_has("sg"))) continue;
    return std::nullopt;
  }
  return have.size();
}

}  // namespace vesk_text
