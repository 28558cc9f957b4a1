#pragma once
// The view-surface layer's error, written in its debug form wherever a present error shows it
// ("Surface: " followed by that form).
#include <optional>
#include <string>
#include <variant>

#include "framework/app/view_surface/graph_error.h"
#include "framework/app/view_surface/surface_identity.h"

namespace vesk_app {

namespace surface_error {

struct LostSurface {
  SurfaceId surface;
  bool operator==(const LostSurface&) const = default;
};
struct StaleSurface {
  SurfaceId expected;
  SurfaceId got;
  bool operator==(const StaleSurface&) const = default;
};
struct StaleProfileRevision {
  std::uint64_t expected = 0;
  std::uint64_t got = 0;
  bool operator==(const StaleProfileRevision&) const = default;
};
struct StaleProfileDigest {
  bool operator==(const StaleProfileDigest&) const = default;
};
struct StalePresentedEpoch {
  std::optional<Epoch> expected;
  std::optional<Epoch> got;
  bool operator==(const StalePresentedEpoch&) const = default;
};
struct EpochRegressed {
  Epoch last_complete;
  Epoch got;
  bool operator==(const EpochRegressed&) const = default;
};
struct OriginEpochMismatch {
  Epoch origin;
  Epoch frame;
  bool operator==(const OriginEpochMismatch&) const = default;
};
struct UnsupportedCapability {
  CapabilityId capability;
  bool operator==(const UnsupportedCapability&) const = default;
};
struct InvalidGraph {
  ViewGraphError error;
  bool operator==(const InvalidGraph&) const = default;
};
// `code` is one of the fixed payload codes ("missing_present_payload", ...).
struct InvalidFramePayload {
  std::string code;
  bool operator==(const InvalidFramePayload&) const = default;
};
struct InvalidProfile {
  std::string message;
  bool operator==(const InvalidProfile&) const = default;
};
struct SubmissionQueueFull {
  bool operator==(const SubmissionQueueFull&) const = default;
};
struct CompletionQueueFull {
  bool operator==(const CompletionQueueFull&) const = default;
};
struct CompletionSinkUnavailable {
  bool operator==(const CompletionSinkUnavailable&) const = default;
};
struct RegistryAuthority {
  std::string message;
  bool operator==(const RegistryAuthority&) const = default;
};
struct Disposed {
  bool operator==(const Disposed&) const = default;
};

}  // namespace surface_error

// The alternatives are in variant order.
using SurfaceError =
    std::variant<surface_error::LostSurface, surface_error::StaleSurface, surface_error::StaleProfileRevision,
                 surface_error::StaleProfileDigest, surface_error::StalePresentedEpoch, surface_error::EpochRegressed,
                 surface_error::OriginEpochMismatch, surface_error::UnsupportedCapability,
                 surface_error::InvalidGraph, surface_error::InvalidFramePayload, surface_error::InvalidProfile,
                 surface_error::SubmissionQueueFull, surface_error::CompletionQueueFull,
                 surface_error::CompletionSinkUnavailable, surface_error::RegistryAuthority,
                 surface_error::Disposed>;

// EpochRegressed { last_complete: Epoch(7), got: Epoch(5) }; texts in double quotes with escapes.
std::string debug_text(const SurfaceError& error);
// The alternate form: one field per line, each followed by a comma.
std::string pretty_debug_text(const SurfaceError& error);
// What a run's message shows: a registry refusal's own fixed message, any other error in its
// debug form.
std::string surface_error_message(const SurfaceError& error);

// The identity records on their own, in the same forms.
std::string debug_text(const SurfaceId& id);
std::string debug_text(const CoordinatorId& id);
std::string debug_text(const Epoch& epoch);
std::string debug_text(const vesk_identity::Id128& id);

}  // namespace vesk_app
