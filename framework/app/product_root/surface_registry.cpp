/*
 * Hands out view surfaces by label and makes sure that one driver at a time holds each. Creating a
 * surface registers or recovers its label's entry, leases it and computes the profile digest;
 * releasing marks the entry lost and frees the lease. An entry keeps its index for good and gets a
 * higher generation on recovery, which is how older ids are recognised. Changes to the entries go
 * through a Borrow, and only one may exist per registry at a time.
 */
#include "framework/app/product_root/surface_registry.h"

#include <limits>
#include <utility>

#include "framework/base/fatal.h"
#include "framework/identity/blake3_hash.h"

namespace vesk_app {
namespace {

// Reaching this value counts as exhausted for both indexes and generations, so the increments
// never wrap to 0 and no index or generation is used twice.
constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();

std::unexpected<SurfaceError> authority(std::string message) {
  return std::unexpected(SurfaceError{surface_error::RegistryAuthority{std::move(message)}});
}

// Writes the lowest byte first whatever the machine's byte order, so digests agree everywhere: 258
// becomes 02 01 and then six zero bytes.
void append_u64(std::string& bytes, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

template <std::size_t N>
void append_bytes(std::string& bytes, const std::array<std::uint8_t, N>& data) {
  bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
}

// The checks that every use of an identity makes, in their fixed order; the entry when they pass.
std::expected<SurfaceEntry*, SurfaceError> matching_entry(const SurfaceRegistry::Borrow& borrow, const SurfaceId& id) {
  // The coordinator is compared first because an index has meaning only within its own registry; a
  // foreign id could otherwise hit an unrelated entry with the same index.
  if (id.coordinator != borrow.coordinator()) return authority("cross-Coordinator SurfaceId forbidden");
  const auto found = borrow.entries().find(id.index);
  if (found == borrow.entries().end()) return authority("unknown surface");
  SurfaceEntry& entry = found->second;
  if (entry.index != id.index || entry.generation != id.generation || entry.coordinator != id.coordinator) {
    return authority("stale SurfaceId generation");
  }
  return &entry;
}

// The lease bit allows one driver per entry. It is set only after all checks pass, so a refused
// attach changes nothing.
std::expected<void, SurfaceError> attach_driver(const SurfaceRegistry::Borrow& borrow, const SurfaceId& id) {
  auto entry = matching_entry(borrow, id);
  if (!entry) return std::unexpected(entry.error());
  if ((*entry)->lost) return authority("cannot attach a driver to a lost Surface");
  if ((*entry)->driver_leased) return authority("Surface already has a concrete driver");
  (*entry)->driver_leased = true;
  return {};
}

// A lost entry brought back under the next generation.
std::expected<SurfaceId, SurfaceError> recover(const SurfaceRegistry::Borrow& borrow, const SurfaceEntry& lost) {
  if (lost.coordinator != borrow.coordinator()) return authority("cross-Coordinator SurfaceId forbidden");
  // `lost` refers to the very entry that is looked up here, so the increment below changes it as
  // well; the returned id is therefore read after the update.
  auto entry = matching_entry(borrow, SurfaceId{lost.coordinator, lost.index, lost.generation});
  if (!entry) return std::unexpected(entry.error());
  if (!(*entry)->lost) return authority("cannot recover a live Surface");
  // Recovery turns generation 1 into 2, after which an id holding generation 1 fails as stale. The
  // lease bit is not touched here.
  if ((*entry)->generation == kLast) return authority("Surface generation exhausted");
  (*entry)->generation += 1;
  (*entry)->lost = false;
  return SurfaceId{(*entry)->coordinator, (*entry)->index, (*entry)->generation};
}

std::expected<SurfaceId, SurfaceError> register_label(const SurfaceRegistry::Borrow& borrow, const std::string& label) {
  // A label keeps its index once registered. A live label yields its current id without an error,
  // so a second creation under it is refused later, by attach_driver, if the lease is still held.
  const auto known = borrow.labels().find(label);
  if (known == borrow.labels().end()) {
    const std::uint64_t index = borrow.next_index();
    if (index == kLast) return authority("SurfaceId space exhausted");
    borrow.next_index() += 1;
    borrow.entries().emplace(index, SurfaceEntry{label, borrow.coordinator(), index, 1, false, false});
    // Both maps must gain the entry together; a label whose index has no entry is reported as
    // corrupt.
    borrow.labels().emplace(label, index);
    return SurfaceId{borrow.coordinator(), index, 1};
  }
  const auto found = borrow.entries().find(known->second);
  if (found == borrow.entries().end()) return authority("Surface label index is corrupt");
  const SurfaceEntry& entry = found->second;
  if (!entry.lost) return SurfaceId{entry.coordinator, entry.index, entry.generation};
  return recover(borrow, entry);
}

}  // namespace

// A nested borrow ends the program, so code holding one must not call create_view_surface or
// release_view_surface on the same registry.
SurfaceRegistry::Borrow::Borrow(SurfaceRegistry& registry) : registry_(registry) {
  if (registry_.borrowed_) vesk::fatal("SurfaceRegistry already borrowed");
  registry_.borrowed_ = true;
}

SurfaceRegistry::Borrow::~Borrow() { registry_.borrowed_ = false; }

// Reads the entries without a Borrow, so it can be called while one is held.
bool SurfaceRegistry::is_live(const SurfaceId& id) const {
  if (id.coordinator != coordinator_) return false;
  const auto found = entries_.find(id.index);
  if (found == entries_.end()) return false;
  const SurfaceEntry& entry = found->second;
  return entry.generation == id.generation && entry.coordinator == id.coordinator && !entry.lost;
}

vesk_identity::Blake3Digest surface_profile_digest(const SurfaceId& identity, std::uint64_t revision,
                                                   const CapabilityMap& capabilities) {
  // sizeof counts the terminating zero, so the prefix put into the hash ends with a zero byte.
  // Dropping it would change every digest.
  std::string capability_bytes("vesk.surface.capabilities.v1", sizeof("vesk.surface.capabilities.v1"));
  for (const auto& [key, capability] : capabilities) {
    append_bytes(capability_bytes, capability.id.id.bytes);
    append_bytes(capability_bytes, capability.digest);
    // The length goes before the variable-sized bytes so that neighbouring entries cannot run
    // together: a one-byte value is written as 01, seven zero bytes, then the byte. Ids and
    // digests have fixed sizes and need no length.
    append_u64(capability_bytes, capability.encoded.size());
    capability_bytes.append(capability.encoded.begin(), capability.encoded.end());
  }
  const vesk_identity::Blake3Digest capabilities_digest = vesk_identity::blake3_digest(capability_bytes);

  std::string profile_bytes("vesk.surface.profile.v1", sizeof("vesk.surface.profile.v1"));
  append_bytes(profile_bytes, identity.coordinator.id.bytes);
  append_u64(profile_bytes, identity.index);
  append_u64(profile_bytes, identity.generation);
  append_u64(profile_bytes, revision);
  append_bytes(profile_bytes, capabilities_digest);
  return vesk_identity::blake3_digest(profile_bytes);
}

std::expected<ViewSurface, SurfaceError> create_view_surface(std::shared_ptr<SurfaceRegistry> registry,
                                                             std::string_view label, CapabilityMap capabilities) {
  std::string owned_label(label);
  SurfaceId identity;
  {
    // The inner block ends the borrow before `registry` is moved into the surface; registering and
    // attaching happen under the same borrow.
    const SurfaceRegistry::Borrow borrow(*registry);
    auto registered = register_label(borrow, owned_label);
    if (!registered) return std::unexpected(registered.error());
    identity = *registered;
    auto attached = attach_driver(borrow, identity);
    if (!attached) return std::unexpected(attached.error());
  }
  ViewSurface surface;
  surface.label = std::move(owned_label);
  surface.registry = std::move(registry);
  surface.profile.identity = identity;
  surface.profile.revision = 1;
  surface.profile.digest = surface_profile_digest(identity, 1, capabilities);
  surface.profile.capabilities = std::move(capabilities);
  return surface;
}

// Takes the surface by value, so its resources go even when it is detached or has no registry and
// the entry is left alone. After a normal release of index 0, generation 1, creating the same
// label again gives index 0, generation 2.
void release_view_surface(ViewSurface surface) {
  if (!surface.detached && surface.registry) {
    const SurfaceRegistry::Borrow borrow(*surface.registry);
    const SurfaceId& id = surface.profile.identity;
    if (auto entry = matching_entry(borrow, id); entry && !(*entry)->lost) (*entry)->lost = true;
    // The lease is cleared whether or not the entry was live; an entry without a lease, or one
    // that no longer matches, is left alone.
    if (auto entry = matching_entry(borrow, id); entry && (*entry)->driver_leased) (*entry)->driver_leased = false;
  }
  // The label, the registry reference, the capabilities and the frames in flight go with `surface`.
}

}  // namespace vesk_app
