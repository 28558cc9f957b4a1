/*
 * Validates a launch spec from end to end and turns it into a manifest. Names and declarations are
 * checked first; then the ports are treated as a graph, in which required and dependent names must
 * exist, cycles are refused and an order is worked out. Only then are capabilities and providers
 * gathered and the manifest document hashed. Later steps lean on earlier ones, since the graph
 * helpers expect unique names and known dependencies. The first failure ends the check, and the
 * one state kept between calls is the capability counter.
 */
#include "framework/app/launch_manifest.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <set>

#include <fmt/format.h>

#include "framework/app/blank_text.h"
#include "framework/app/canonical_json.h"
#include "framework/identity/blake3_hash.h"
#include "framework/json/json.h"

namespace vesk_app {
namespace {

// Atomic, so checks running on several threads draw distinct numbers. A check that fails after
// gathering its capabilities has still used its numbers up, so gaps are normal.
std::atomic<std::uint64_t> capability_sequence{1};

LaunchSpecError fail(std::string message, std::string_view code) { return LaunchSpecError{std::move(message), code}; }

std::string hex_of(const vesk_identity::Blake3Digest& digest) {
  std::string out;
  out.reserve(64);
  // The width of two keeps the leading zero: byte 10 becomes "0a", not "a".
  for (auto byte : digest) out += fmt::format("{:02x}", byte);
  return out;
}

bool scene_id_valid(std::string_view id) {
  // all_of is true for an empty range, so the empty id needs its own refusal.
  if (id.empty()) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

std::optional<LaunchSpecError> check_scene_ids(const std::vector<std::string>& ids) {
  std::set<std::string, std::less<>> seen;
  for (const auto& id : ids) {
    if (!scene_id_valid(id)) {
      return fail(fmt::format("scene id `{}` must be non-empty ASCII letters, digits, `-`, `_` or `.`", id),
                  "invalid_scene_id");
    }
    if (!seen.insert(id).second) return fail(fmt::format("scene id `{}` is registered twice; ids must be unique", id), "duplicate_scene_id");
  }
  return std::nullopt;
}

// Only port names and asset names must be unique. Surfaces, extensions and capabilities may repeat
// a name; a repeated capability is merged when the manifest is built.
std::optional<LaunchSpecError> check_providers(const LaunchSpec& spec) {
  std::set<std::string, std::less<>> ports;
  for (const auto& port : spec.port_providers) {
    if (is_blank(port.name)) return fail("port provider name must be non-empty", "empty_port_name");
    if (is_blank(port.implementation)) {
      return fail(fmt::format("port provider implementation for '{}' must be non-empty", port.name),
                  "empty_port_provider");
    }
    if (!ports.insert(port.name).second) {
      return fail(fmt::format("duplicate port provider '{}'", port.name), "duplicate_provider");
    }
  }
  std::set<std::string, std::less<>> assets;
  for (const auto& asset : spec.asset_providers) {
    if (is_blank(asset.name)) return fail("asset provider name must be non-empty", "empty_asset_name");
    if (is_blank(asset.implementation)) {
      return fail(fmt::format("asset provider implementation for '{}' must be non-empty", asset.name),
                  "empty_asset_provider");
    }
    if (!assets.insert(asset.name).second) {
      return fail(fmt::format("duplicate asset provider '{}'", asset.name), "duplicate_provider");
    }
    // The set of ports is complete by now, so a clash is found wherever the two entries stand in
    // their lists.
    if (ports.contains(asset.name)) {
      return fail(fmt::format("provider '{}' cannot be both port and asset (namespace collision)", asset.name),
                  "provider_namespace_collision");
    }
  }
  for (const auto& surface : spec.surfaces) {
    if (is_blank(surface.name) || is_blank(surface.backend)) return fail("surface name/backend must be non-empty", "invalid_surface");
  }
  for (const auto& extension : spec.extensions) {
    if (is_blank(extension.name) || is_blank(extension.implementation)) {
      return fail("extension name/implementation must be non-empty", "invalid_extension");
    }
  }
  for (const auto& capability : spec.capabilities) {
    if (is_blank(capability.name)) return fail("capability entries must be non-empty", "empty_capability");
  }
  return std::nullopt;
}

using PortGraph = std::map<std::string, const PortProviderDecl*, std::less<>>;

// Depth first in name order; meeting a port that is still being visited is a cycle through it.
std::optional<std::string> find_cycle(const PortGraph& graph) {
  // `visiting` holds the ports on the current path, `finished` those explored without meeting a
  // cycle. With one set alone, a dependency shared by two ports would look like a cycle.
  std::set<std::string, std::less<>> visiting;
  std::set<std::string, std::less<>> finished;
  std::function<std::optional<std::string>(const std::string&)> visit = [&](const std::string& name) -> std::optional<std::string> {
    if (finished.contains(name)) return std::nullopt;
    if (!visiting.insert(name).second) return name;
    // `at` throws for a name that is not in the graph, so the caller must have refused unknown
    // dependencies before.
    for (const auto& dependency : graph.at(name)->dependencies) {
      // The name passed up is the port met twice, not the one the walk began at: with a needing b,
      // b needing c and c needing b, the walk from a returns b.
      if (auto cycle = visit(dependency)) return cycle;
    }
    visiting.erase(name);
    finished.insert(name);
    return std::nullopt;
  };
  for (const auto& [name, port] : graph) {
    if (auto cycle = visit(name)) return cycle;
  }
  return std::nullopt;
}

// Passes: each places, in name order, the ports whose dependencies were all placed before it began.
std::optional<std::vector<const PortProviderDecl*>> order_ports(const PortGraph& graph) {
  std::vector<const PortProviderDecl*> order;
  std::set<std::string, std::less<>> placed;
  while (placed.size() < graph.size()) {
    std::vector<const PortProviderDecl*> pass;
    // `placed` stays unchanged during this scan, which is what separates the passes. If a needs b
    // while b and c need nothing, the first pass takes b and c, the second a, and the order is b,
    // c, a.
    for (const auto& [name, port] : graph) {
      if (placed.contains(name)) continue;
      const bool ready = std::all_of(port->dependencies.begin(), port->dependencies.end(),
                                     [&](const std::string& d) { return placed.contains(d); });
      if (ready) pass.push_back(port);
    }
    // Nothing ready means that the remaining ports wait for each other or for an unknown one;
    // without this return the loop would never end.
    if (pass.empty()) return std::nullopt;
    for (const auto* port : pass) {
      placed.insert(port->name);
      order.push_back(port);
    }
  }
  return order;
}

}  // namespace

// An empty list gives `[]`.
std::string supported_hosts_text(const std::vector<std::string>& hosts) {
  std::string out = "[";
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (i > 0) out += ", ";
    vesk_json::append_quoted(out, hosts[i]);
  }
  out += "]";
  return out;
}

std::variant<ValidatedManifest, LaunchSpecError> validate_launch_spec(const LaunchSpec& spec) {
  if (is_blank(spec.app_name)) return fail("LaunchSpec.app_name must be non-empty", "empty_app_name");
  // The host class must match an entry exactly, so an empty list of supported hosts refuses every
  // class.
  if (std::find(spec.supported_hosts.begin(), spec.supported_hosts.end(), spec.host_class) ==
      spec.supported_hosts.end()) {
    return fail(fmt::format("host_class '{}' not in supported_hosts {}", spec.host_class,
                            supported_hosts_text(spec.supported_hosts)),
                "unsupported_host");
  }
  if (is_blank(spec.foundation_contract_digest) || is_blank(spec.source_digest)) {
    return fail("foundation_contract_digest and source_digest must be non-empty", "invalid_manifest");
  }
  // Must run before the graph is built: `emplace` keeps the first entry of a name, so a duplicate
  // port would otherwise vanish without an error.
  if (auto error = check_providers(spec)) return *error;
  if (auto error = check_windows_tray_menus(spec)) return *error;
  // The scene ids belong to start-up as well, so they are checked with the rest of the description.
  if (auto error = check_scene_ids(spec.scene_ids)) return *error;

  PortGraph graph;
  // The graph points into the spec's own port list, so it lives only within this call; the
  // manifest receives copies of the strings.
  for (const auto& port : spec.port_providers) graph.emplace(port.name, &port);
  for (const auto& required : spec.required_ports) {
    if (!graph.contains(required)) {
      return fail(fmt::format("required Port '{}' is not installed in LaunchSpec", required), "missing_required_port");
    }
  }
  // Unknown dependencies are refused before find_cycle, which looks each one up without a test.
  // They share the code of a real cycle.
  for (const auto& port : spec.port_providers) {
    for (const auto& dependency : port.dependencies) {
      if (!graph.contains(dependency)) {
        return fail(fmt::format("port '{}' depends on unknown port '{}'", port.name, dependency), "provider_cycle");
      }
    }
  }
  // A port that lists itself as a dependency is caught here too.
  if (auto cycle = find_cycle(graph)) {
    return fail(fmt::format("provider dependency cycle involving '{}'", *cycle), "provider_cycle");
  }
  auto port_order = order_ports(graph);
  if (!port_order) return fail("unresolvable port dependency graph", "provider_cycle");

  ValidatedManifest manifest;
  manifest.app_name = spec.app_name;
  // A blank secondary name is dropped, not refused.
  if (spec.secondary_name && !is_blank(*spec.secondary_name)) manifest.secondary_name = spec.secondary_name;
  // Maps a capability name to its slot in `manifest.capabilities`. Declaring x, y, x gives the
  // names x, y, x but two capabilities: x in slot 0, holding the third declaration and its
  // sequence number, and y in slot 1.
  std::map<std::string, std::size_t, std::less<>> gathered_at;
  for (const auto& capability : spec.capabilities) {
    manifest.capability_names.push_back(capability.name);
    GatheredCapability gathered{capability, spec.app_name, capability_sequence.fetch_add(1)};
    if (auto found = gathered_at.find(capability.name); found != gathered_at.end()) {
      manifest.capabilities[found->second] = std::move(gathered);
    } else {
      gathered_at.emplace(capability.name, manifest.capabilities.size());
      manifest.capabilities.push_back(std::move(gathered));
    }
  }
  std::size_t index = 0;
  std::vector<std::string> ids;
  // One index runs through all four lists, so the order of the calls below fixes the numbers:
  // after two surfaces the first port gets index 2.
  auto add = [&](std::vector<ProviderEntry>& list, const std::string& name, const std::string& implementation,
                 std::string_view kind) {
    list.push_back(ProviderEntry{name, implementation, std::string(kind), index++});
    ids.push_back(fmt::format("{}:{}", kind, name));
  };
  for (const auto& surface : spec.surfaces) add(manifest.surfaces, surface.name, surface.backend, "surface");
  for (const auto* port : *port_order) add(manifest.ports, port->name, port->implementation, "port");
  for (const auto& asset : spec.asset_providers) add(manifest.assets, asset.name, asset.implementation, "asset");
  for (const auto& extension : spec.extensions) add(manifest.extensions, extension.name, extension.implementation, "extension");
  // Reversed, a port comes before the ports it depends on. Surface s followed by port p gives
  // "port:p", "surface:s".
  manifest.provider_ids.assign(ids.rbegin(), ids.rend());

  std::string document;
  if (spec.manifest_json) {
    document = *spec.manifest_json;
  } else {
    // Without a given document the app name alone makes one: an app called demo yields
    // {"app":"demo"}. The name goes through the quoting helper so that quotes or backslashes in it
    // keep the JSON valid.
    document = "{\"app\":";
    vesk_json::append_quoted(document, spec.app_name);
    document += "}";
  }
  // Even the document built above is parsed, so both kinds take the same path to the hash and the
  // whitespace of a given text does not affect it.
  auto tree = vesk_json::parse_tree(document);
  if (!tree) return fail("manifest JSON parse failed: " + vesk_json::to_string(tree.error()), "invalid_manifest");
  // The compact writer already writes the canonical scalar forms: integers as integers, other
  // numbers in their shortest round-trip text with a fraction or exponent, the short escapes and
  // lowercase \u00xx for the remaining control characters, all else as raw UTF-8.
  vesk_json::JsonWriter writer(vesk_json::Layout::compact);
  writer.value(canonical_json(*tree));
  const std::string canonical = writer.take();

  // This hash covers the canonical document alone. The launch digest below also takes in the
  // source and foundation digests, so a change to either alters it and leaves this hash as it was.
  manifest.manifest_hash = hex_of(vesk_identity::blake3_digest(canonical));
  manifest.launch_digest = hex_of(vesk_identity::blake3_digest(
      "manifest:" + manifest.manifest_hash + "|source:" + spec.source_digest +
      "|foundation:" + spec.foundation_contract_digest));
  return manifest;
}

}  // namespace vesk_app
