#pragma once
// The work a Runtime View wants on its surface, as a small declarative graph: resources (byte
// ranges with a payload kind, an optional lifetime and an optional capability requirement) and
// passes (named steps that access ranges of resources and depend on other passes). The host merges
// the graphs of all views of a tree into one, renumbering ids so that views cannot collide, and
// checks the result structurally and against the bound surface profile.
//
// The records hold only values (texts, lists, optionals), so a copy of a graph, or of its resource
// or pass list, is a deep copy: a cached graph never shares a text or a list with the one it was
// taken from.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/view_surface/graph_error.h"
#include "framework/app/view_surface/surface_identity.h"

namespace vesk_app {

struct CapabilityRequirement {
  std::string name;
  CapabilityId capability;
  vesk_identity::Blake3Digest digest{};
  bool operator==(const CapabilityRequirement&) const = default;
};

// The first and the last pass allowed to access a resource.
struct PassLifetime {
  PassId first;
  PassId last;
  bool operator==(const PassLifetime&) const = default;
};

struct SurfaceResource {
  std::string name;  // a label for diagnostics
  std::optional<CapabilityRequirement> capability;
  std::uint32_t payload_kind = 0;    // 0..4; must fit the resource class
  std::uint32_t element_stride = 0;  // element size in bytes, for payload kind 3
  std::uint64_t size = 0;            // in bytes; never zero
  std::optional<PassLifetime> lifetime;
  ResourceId id;
  std::uint8_t resource_class = 0;  // 0..3; class 3 is never written
  bool operator==(const SurfaceResource&) const = default;
};

struct PassAccess {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // exclusive
  ResourceId resource;
  std::uint8_t usage = 0;  // carried for the renderer; validation does not examine it
  std::uint8_t write = 0;  // non-zero: the access writes
  bool operator==(const PassAccess&) const = default;
};

struct SurfacePass {
  std::string name;
  std::vector<PassAccess> accesses;
  std::vector<PassId> dependencies;  // passes that must run before this one
  PassId id;
  bool operator==(const SurfacePass&) const = default;
};

struct ViewSurfaceGraph {
  std::vector<SurfaceResource> resources;
  std::vector<SurfacePass> passes;
  GraphStamp stamp;
  bool operator==(const ViewSurfaceGraph&) const = default;
};

// Whether a resource of `resource_class` may carry `payload_kind`: class 0 takes kind 0 or 1,
// class 1 kind 2, class 2 kind 3 (which also needs a non-zero element stride), class 3 kind 4.
bool class_accepts_payload_kind(std::uint8_t resource_class, std::uint32_t payload_kind);

// The structural rules, in a fixed order so that the first error found is always the same one.
// Capability requirements are checked only when `profile` is given.
std::expected<void, ViewGraphError> validate_view_graph(const ViewSurfaceGraph& graph,
                                                        const SurfaceProfile* profile = nullptr);

// The stamp (all but its epoch) must name `profile` exactly, else StalePlan; then the rules with
// the profile's capabilities.
std::expected<void, ViewGraphError> validate_against_profile(const ViewSurfaceGraph& graph,
                                                             const SurfaceProfile& profile);

// Appends `view` to `accumulated` with its resource and pass ids renumbered after the largest ids
// already there (from 1 when there are none). The stamps, epoch included, must be equal, and
// `view` must be valid on its own. On any error `accumulated` is left as it was.
std::expected<void, ViewGraphError> merge_view_plan(ViewSurfaceGraph& accumulated, const ViewSurfaceGraph& view);

}  // namespace vesk_app
