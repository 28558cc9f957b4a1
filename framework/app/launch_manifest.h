#pragma once
// The launch manifest check: the manifest fields of a `LaunchSpec` validated, its providers
// ordered, and its launch digest computed over the canonical manifest document.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/app/launch_description.h"

namespace vesk_app {

struct GatheredCapability {
  CapabilityDecl capability;
  std::string app_name;
  std::uint64_t sequence = 0;  // from the process-wide counter: 1 first, never reset
};

struct ProviderEntry {
  std::string name;
  std::string implementation;  // the backend for a surface
  std::string kind;            // "surface", "port", "asset" or "extension"
  std::size_t index = 0;       // across surfaces, ports, assets and extensions, from 0
};

struct ValidatedManifest {
  std::string launch_digest;  // 64 lowercase hex digits
  std::string manifest_hash;  // 64 lowercase hex digits
  std::string app_name;
  std::optional<std::string> secondary_name;  // set when given and not blank
  std::vector<std::string> capability_names;  // launch order
  std::vector<GatheredCapability> capabilities;  // by name, in first-appearance order
  std::vector<ProviderEntry> surfaces;
  std::vector<ProviderEntry> ports;  // dependency order
  std::vector<ProviderEntry> assets;
  std::vector<ProviderEntry> extensions;
  std::vector<std::string> provider_ids;  // "port:name" ..., the provider order reversed
};

// The whole launch check, including the window, tray, menu and scene-id checks; the first failure.
std::variant<ValidatedManifest, LaunchSpecError> validate_launch_spec(const LaunchSpec& spec);

// `["generic", "native"]`: each host quoted with backslash escapes, comma-and-space separated.
std::string supported_hosts_text(const std::vector<std::string>& hosts);

}  // namespace vesk_app
