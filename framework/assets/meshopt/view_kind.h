#pragma once
// What a compressed buffer view says it holds: the codec that wrote it (mode) and the transform its
// attribute values went through before encoding (filter). Texts are matched exactly, as written in
// the extension record; messages print the variant names.
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace vesk_assets::meshopt {

enum class MeshoptMode { Attributes, Triangles, Indices };
enum class MeshoptFilter { None, Octahedral, Quaternion, Exponential, Color };

// "Attributes", "Triangles", "Indices".
std::string_view mode_name(MeshoptMode mode);
// "None", "Octahedral", "Quaternion", "Exponential", "Color".
std::string_view filter_name(MeshoptFilter filter);

// "ATTRIBUTES", "TRIANGLES", "INDICES"; anything else (other case included) is no mode.
std::optional<MeshoptMode> mode_from_text(std::string_view text);
// "NONE", "OCTAHEDRAL", "QUATERNION", "EXPONENTIAL", "COLOR". Which extension may use COLOR is the
// caller's rule, not this reader's.
std::optional<MeshoptFilter> filter_from_text(std::string_view text);

}  // namespace vesk_assets::meshopt

template <>
struct fmt::formatter<vesk_assets::meshopt::MeshoptMode> : fmt::formatter<std::string_view> {
  auto format(vesk_assets::meshopt::MeshoptMode mode, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_assets::meshopt::mode_name(mode), ctx);
  }
};

template <>
struct fmt::formatter<vesk_assets::meshopt::MeshoptFilter> : fmt::formatter<std::string_view> {
  auto format(vesk_assets::meshopt::MeshoptFilter filter, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_assets::meshopt::filter_name(filter), ctx);
  }
};
