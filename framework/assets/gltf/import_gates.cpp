/*
 * Decides from the parsed root alone whether an import may go on, and lists the used extensions
 * that will have no effect. Both version tests share one strict number parser, and the gate
 * function runs them ahead of the required extensions, so a document failing several gates reports
 * the first. Nothing here keeps state or changes the root.
 */
#include "framework/assets/gltf/import_gates.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "framework/assets/gltf/data_extension_map.h"

namespace vesk_assets::gltf {

namespace import_gates_detail {

std::optional<std::uint32_t> parse_version_number(std::string_view text) {
  // std::from_chars takes no leading plus, so one is removed here; the digit loop below then turns
  // down "++2", "-2" and " 2".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint32_t value = 0;
  // Digits alone can still exceed 32 bits: "4294967296" comes back as out of range and yields no
  // number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace import_gates_detail

bool is_version_2(std::string_view version) {
  const std::string_view major = version.substr(0, version.find('.'));
  // An empty optional never equals 2u, so text that does not parse fails without a separate check.
  return import_gates_detail::parse_version_number(major) == 2u;
}

bool is_min_version_2_0(std::string_view min_version) {
  const std::size_t dot = min_version.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view rest = min_version.substr(dot + 1);
  const std::string_view minor = rest.substr(0, rest.find('.'));
  return import_gates_detail::parse_version_number(min_version.substr(0, dot)) == 2u &&
         import_gates_detail::parse_version_number(minor) == 0u;
}

std::expected<void, GltfError> check_document_gates(const Root& root) {
  if (!is_version_2(root.asset.version)) return std::unexpected(GltfError{errors::Version{root.asset.version}});
  if (root.asset.min_version && !is_min_version_2_0(*root.asset.min_version)) {
    return std::unexpected(GltfError{errors::Version{*root.asset.min_version}});
  }
  for (const std::string& name : root.extensions_required) {
    if (!is_supported_extension(name)) return std::unexpected(GltfError{errors::RequiredExtension{name}});
  }
  return {};
}

std::vector<std::string> ignored_extensions(const Root& root) {
  return filter_unsupported_extensions(root.extensions_used);
}

}  // namespace vesk_assets::gltf
