/*
 * Translates between the mode and filter enumerators and their two spellings. The upper-case texts
 * go through lookup tables on the way in, while the names for messages come from switches, so the
 * two spellings never mix. A new enumerator needs both a table row and a switch case.
 */
#include "framework/assets/meshopt/view_kind.h"

#include <array>
#include <utility>

namespace vesk_assets::meshopt {
namespace {

constexpr std::array<std::pair<std::string_view, MeshoptMode>, 3> kModeTexts{{
    {"ATTRIBUTES", MeshoptMode::Attributes},
    {"TRIANGLES", MeshoptMode::Triangles},
    {"INDICES", MeshoptMode::Indices},
}};

constexpr std::array<std::pair<std::string_view, MeshoptFilter>, 5> kFilterTexts{{
    {"NONE", MeshoptFilter::None},
    {"OCTAHEDRAL", MeshoptFilter::Octahedral},
    {"QUATERNION", MeshoptFilter::Quaternion},
    {"EXPONENTIAL", MeshoptFilter::Exponential},
    {"COLOR", MeshoptFilter::Color},
}};

}  // namespace

std::string_view mode_name(MeshoptMode mode) {
  switch (mode) {
    case MeshoptMode::Attributes: return "Attributes";
    case MeshoptMode::Triangles: return "Triangles";
    case MeshoptMode::Indices: return "Indices";
  }
  // Reached only by a value outside the enumerators, since each case above returns; the function
  // then still yields a printable name.
  return "Attributes";
}

std::string_view filter_name(MeshoptFilter filter) {
  switch (filter) {
    case MeshoptFilter::None: return "None";
    case MeshoptFilter::Octahedral: return "Octahedral";
    case MeshoptFilter::Quaternion: return "Quaternion";
    case MeshoptFilter::Exponential: return "Exponential";
    case MeshoptFilter::Color: return "Color";
  }
  return "None";
}

// The first exact match wins, so "Triangles" gives nullopt although "TRIANGLES" is found.
std::optional<MeshoptMode> mode_from_text(std::string_view text) {
  for (const auto& [name, mode] : kModeTexts) {
    if (name == text) return mode;
  }
  return std::nullopt;
}

std::optional<MeshoptFilter> filter_from_text(std::string_view text) {
  for (const auto& [name, filter] : kFilterTexts) {
    if (name == text) return filter;
  }
  return std::nullopt;
}

}  // namespace vesk_assets::meshopt
