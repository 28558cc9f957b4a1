/*
 * Builds the capability entries and collects them into maps keyed by each entry's own id. The
 * window's map starts from the headless one, so a capability added there reaches windows too.
 */
#include "framework/app/product_root/surface_capabilities.h"

#include <string>

#include "framework/identity/blake3_hash.h"
#include "framework/identity/derive.h"

namespace vesk_app {
namespace {

// Ids and digests are derived from fixed names, so they are the same on every run and machine.
SurfaceCapability make_capability(std::string_view name, std::vector<std::uint8_t> encoded) {
  SurfaceCapability capability;
  capability.encoded = std::move(encoded);
  capability.id = CapabilityId{vesk_identity::derive_id128("vesk.surface.capability", {name})};
  // The digest covers the encoded bytes only, while the id comes from the name. The two
  // capabilities here both encode as 0xF5, so they share a digest and differ in id; the digest
  // alone cannot tell them apart.
  const std::string bytes(capability.encoded.begin(), capability.encoded.end());
  capability.digest = vesk_identity::blake3_digest(bytes);
  capability.name = std::string(name);
  return capability;
}

}  // namespace

SurfaceCapability presenter_capability() { return make_capability("presenter", {0xF5}); }

SurfaceCapability window_host_capability() { return make_capability("window-host", {0xF5}); }

CapabilityMap headless_capabilities() {
  CapabilityMap map;
  SurfaceCapability presenter = presenter_capability();
  map.emplace(presenter.id, std::move(presenter));
  return map;
}

CapabilityMap window_capabilities() {
  CapabilityMap map = headless_capabilities();
  SurfaceCapability host = window_host_capability();
  map.emplace(host.id, std::move(host));
  return map;
}

}  // namespace vesk_app
