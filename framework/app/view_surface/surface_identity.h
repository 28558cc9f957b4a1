#pragma once
// The records that name a view surface: the Coordinator that owns it, its identity, the
// capabilities it offers and the profile it presents itself as, and the stamp a graph or a frame
// carries so that work made for one profile is never taken for another.
#include <any>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/identity/blake3_hash.h"
#include "framework/identity/id128.h"

namespace vesk_app {

// Names a product root's Coordinator; every surface of that root is registered under it.
struct CoordinatorId {
  vesk_identity::Id128 id;
  bool operator==(const CoordinatorId&) const = default;
  auto operator<=>(const CoordinatorId&) const = default;
};

// One registered surface. The generation grows each time a lost surface is brought back, so an
// identity kept from an earlier lease no longer matches.
struct SurfaceId {
  CoordinatorId coordinator;
  std::uint64_t index = 0;
  std::uint64_t generation = 0;
  bool operator==(const SurfaceId&) const = default;
  auto operator<=>(const SurfaceId&) const = default;
};

// A frame epoch of a view surface.
struct Epoch {
  std::uint64_t value = 0;
  bool operator==(const Epoch&) const = default;
  auto operator<=>(const Epoch&) const = default;
};

// Names one surface capability; capability maps are ordered by it.
struct CapabilityId {
  vesk_identity::Id128 id;
  bool operator==(const CapabilityId&) const = default;
  auto operator<=>(const CapabilityId&) const = default;
};

// One capability a surface offers.
//
// `name` is not part of the profile digest's input (that hashes the id, the digest and the encoded
// value only). It is carried because a graph's capability requirement names the capability it
// needs, and the requirement is met only by an entry whose name matches byte for byte; without a
// name on the entry that comparison could never run.
struct SurfaceCapability {
  std::vector<std::uint8_t> encoded;
  CapabilityId id;
  vesk_identity::Blake3Digest digest{};
  std::string name;
  // The decoded form of `encoded`, shared by every copy of the profile; never changed once made.
  std::shared_ptr<const std::any> typed_value;

  // The typed value is a reading of the encoded bytes, which are compared; its handle is not, so
  // that two profiles built from the same constants compare equal.
  bool operator==(const SurfaceCapability& other) const {
    return encoded == other.encoded && id == other.id && digest == other.digest && name == other.name;
  }
};

using CapabilityMap = std::map<CapabilityId, SurfaceCapability>;

// What a view surface presents itself as. Copying a profile copies its capability map (the typed
// values stay shared, being immutable); equality compares every field, the map entry by entry.
struct SurfaceProfile {
  SurfaceId identity;
  vesk_identity::Blake3Digest digest{};
  std::uint64_t revision = 1;
  CapabilityMap capabilities;
  bool operator==(const SurfaceProfile&) const = default;
};

// The part of a profile that work made for it carries: everything but the capabilities.
struct ProfileStamp {
  SurfaceId identity;
  vesk_identity::Blake3Digest digest{};
  std::uint64_t revision = 0;
  bool operator==(const ProfileStamp&) const = default;
};

ProfileStamp profile_stamp(const SurfaceProfile& profile);

// A graph's stamp: the epoch it was made for, then the profile stamp.
struct GraphStamp {
  std::uint64_t epoch = 0;
  ProfileStamp profile;
  bool operator==(const GraphStamp&) const = default;
};

}  // namespace vesk_app
