#pragma once
// How a view-surface graph breaks the rules, and the text form it reaches logs in. The form is
// compared by logs, so it is fixed to the byte: see debug_form.h for the layout.
#include <cstdint>
#include <string>
#include <variant>

#include "framework/app/view_surface/surface_identity.h"

namespace vesk_app {

struct ResourceId {
  std::uint32_t value = 0;
  bool operator==(const ResourceId&) const = default;
  auto operator<=>(const ResourceId&) const = default;
};

struct PassId {
  std::uint32_t value = 0;
  bool operator==(const PassId&) const = default;
  auto operator<=>(const PassId&) const = default;
};

namespace view_graph_error {

// The graph's stamp does not match the profile or the accumulated graph.
struct StalePlan {
  bool operator==(const StalePlan&) const = default;
};
// A merge would hand out id 0xFFFFFFFF.
struct IdSpaceExhausted {
  bool operator==(const IdSpaceExhausted&) const = default;
};
struct DuplicateResource {
  ResourceId resource;
  bool operator==(const DuplicateResource&) const = default;
};
struct DuplicatePass {
  PassId pass;
  bool operator==(const DuplicatePass&) const = default;
};
struct UnknownResource {
  PassId pass;
  ResourceId resource;
  bool operator==(const UnknownResource&) const = default;
};
struct UnknownDependency {
  PassId pass;
  PassId dependency;
  bool operator==(const UnknownDependency&) const = default;
};
struct SelfDependency {
  PassId pass;
  bool operator==(const SelfDependency&) const = default;
};
struct DependencyCycle {
  bool operator==(const DependencyCycle&) const = default;
};
// An empty range, or one reaching past the resource's size.
struct InvalidRange {
  PassId pass;
  ResourceId resource;
  bool operator==(const InvalidRange&) const = default;
};
// Class and payload kind do not fit, a bad stride, a zero size, or a write to a class-3 resource.
struct InvalidFormat {
  ResourceId resource;
  bool operator==(const InvalidFormat&) const = default;
};
// The lifetime names a missing pass or runs backwards.
struct InvalidLifetime {
  ResourceId resource;
  bool operator==(const InvalidLifetime&) const = default;
};
struct AccessOutsideLifetime {
  PassId pass;
  ResourceId resource;
  bool operator==(const AccessOutsideLifetime&) const = default;
};
// Overlapping accesses within one pass, one of them a write.
struct IntraPassHazard {
  PassId pass;
  ResourceId resource;
  bool operator==(const IntraPassHazard&) const = default;
};
// Overlapping accesses, one of them a write, by two passes neither of which depends on the other.
struct UnorderedHazard {
  ResourceId resource;
  PassId first;
  PassId second;
  bool operator==(const UnorderedHazard&) const = default;
};
// The profile lacks the capability, or its entry's digest or name differs.
struct UnsupportedCapability {
  ResourceId resource;
  CapabilityId capability;
  bool operator==(const UnsupportedCapability&) const = default;
};

}  // namespace view_graph_error

// The alternatives are in discriminant order: the index of each is its discriminant.
using ViewGraphError =
    std::variant<view_graph_error::StalePlan, view_graph_error::IdSpaceExhausted, view_graph_error::DuplicateResource,
                 view_graph_error::DuplicatePass, view_graph_error::UnknownResource,
                 view_graph_error::UnknownDependency, view_graph_error::SelfDependency,
                 view_graph_error::DependencyCycle, view_graph_error::InvalidRange, view_graph_error::InvalidFormat,
                 view_graph_error::InvalidLifetime, view_graph_error::AccessOutsideLifetime,
                 view_graph_error::IntraPassHazard, view_graph_error::UnorderedHazard,
                 view_graph_error::UnsupportedCapability>;

struct DebugNode;
DebugNode node_of(ResourceId id);
DebugNode node_of(PassId id);
DebugNode node_of(const ViewGraphError& error);

// The one-line form every message uses: UnknownResource { pass: PassId(2), resource: ResourceId(5) }.
std::string to_string(const ViewGraphError& error);
// One field per line, for diagnostics that ask for it.
std::string to_pretty_string(const ViewGraphError& error);

std::string to_string(ResourceId id);
std::string to_string(PassId id);
std::string to_string(const CapabilityId& id);

}  // namespace vesk_app
