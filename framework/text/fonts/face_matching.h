#pragma once
// Picking the face of a family that CSS font matching would pick for a weight and a style, and
// adapting it: a variable font's axes are set to the request, and where the family has no face
// that gives the weight or the slant, emboldening or a slant is synthesised. Every adapted face
// gets a new identity, and the stack's face cache keeps it, so painters find it again by key.
//
// Decisions this code rests on:
// - A face declares its weight by OS/2 usWeightClass; it declares itself italic when OS/2
//   fsSelection has the italic or the oblique bit, or, without an OS/2 table, when head macStyle
//   has the italic bit. Axis values come from fvar. Every table is read through HarfBuzz.
// - An axis whose minimum lies above its maximum, or whose bounds are not numbers, cannot be
//   clamped into and counts as absent, like an axis that cannot be read.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/text/font_request.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

using AxisTag = std::array<char, 4>;
inline constexpr AxisTag kWeightAxis = {'w', 'g', 'h', 't'};
inline constexpr AxisTag kItalicAxis = {'i', 't', 'a', 'l'};
inline constexpr AxisTag kSlantAxis = {'s', 'l', 'n', 't'};

struct AxisRange {
  float minimum = 0;
  float default_value = 0;
  float maximum = 0;
  bool operator==(const AxisRange&) const = default;
};

// The first fvar record of the axis; nothing without fvar or without that axis.
std::optional<AxisRange> fvar_axis(const LoadedFace& face, AxisTag tag);

// The face's "wght" variation, else its declared weight, else 400.
float face_weight(const LoadedFace& face);
// A variable face not yet set to a weight spans its wght axis; any other face its one weight.
std::pair<float, float> face_weight_range(const LoadedFace& face);
bool face_is_italic(const LoadedFace& face);
// Italic is served by an italic face and by any face with an ital or slnt axis to set.
bool face_matches_style(const LoadedFace& face, bool italic);

// Synthesis constants: emboldening of one 56th of the em, and the horizontal shear of a slant.
inline constexpr float kEmboldenPerUnitsPerEm = 0.017857144f;
inline constexpr float kSyntheticSlant = 0.249f;

// The face of `faces` (not empty) for the request's weight, style and figures, from the stack's
// face cache when it was matched before. The cache lock is held from the lookup to the store, and
// no other lock is taken.
LoadedFace match_family_face(const FontStack& stack, const FaceList& faces, const FontRequest& request);
// The same face as the one the stack's face cache keeps, which stays where it is, unchanged, for
// the life of the cache (the stack's and its copies').
const LoadedFace& kept_family_face(const FontStack& stack, const FaceList& faces, const FontRequest& request);

// The number of subtags of `candidate` when that locale applies to `wanted` (ASCII case and "_"
// ignored): the languages equal, every further candidate subtag among the wanted ones, where a
// Chinese "hant" is also met by tw, hk or mo and "hans" by cn or sg. Nothing otherwise.
std::optional<std::size_t> locale_match_specificity(std::string_view wanted, std::string_view candidate);

template <class Value>
struct LocaleMatch {
  std::string tag;  // the candidate, as passed in
  std::size_t specificity = 0;
  Value value;
};

// The match of a locale-specific entry; callers prefer the one with the most subtags.
template <class Value>
std::optional<LocaleMatch<Value>> locale_matches(std::string_view wanted, std::string_view candidate, Value value) {
  const auto specificity = locale_match_specificity(wanted, candidate);
  if (!specificity) return std::nullopt;
  return LocaleMatch<Value>{std::string(candidate), *specificity, std::move(value)};
}

}  // namespace vesk_text
