#pragma once
// The registry of one Coordinator's view surfaces, and the driver lease a view surface is.
//
// Entries are never removed and indices never reused: releasing a surface marks its entry lost,
// and creating one with the same label again brings the entry back with the generation one higher,
// so an identity kept from the earlier lease no longer matches. Frame production reads the same
// entries as (key = index, second identity value = generation, retired = lost).
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app/view_surface/surface_error.h"
#include "framework/app/view_surface/surface_identity.h"

namespace vesk_app {

struct SurfaceEntry {
  std::string label;
  CoordinatorId coordinator;
  std::uint64_t index = 0;
  std::uint64_t generation = 0;
  bool lost = false;
  bool driver_leased = false;
};

// Single-threaded and shared by the product root and every view surface of it. Every operation
// holds one exclusive borrow; a second one while it is held is a programming error and stops the
// program.
class SurfaceRegistry {
 public:
  explicit SurfaceRegistry(CoordinatorId coordinator) : coordinator_(coordinator) {}

  // The exclusive borrow of one operation.
  class Borrow {
   public:
    explicit Borrow(SurfaceRegistry& registry);
    ~Borrow();
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    const CoordinatorId& coordinator() const { return registry_.coordinator_; }
    std::uint64_t& next_index() const { return registry_.next_index_; }
    std::map<std::uint64_t, SurfaceEntry>& entries() const { return registry_.entries_; }
    std::map<std::string, std::uint64_t, std::less<>>& labels() const { return registry_.labels_; }

   private:
    SurfaceRegistry& registry_;
  };

  const CoordinatorId& coordinator() const { return coordinator_; }
  std::uint64_t next_index() const { return next_index_; }
  const std::map<std::uint64_t, SurfaceEntry>& entries() const { return entries_; }
  const std::map<std::string, std::uint64_t, std::less<>>& labels() const { return labels_; }
  // The entry at the identity's index when it is there and live under that identity.
  bool is_live(const SurfaceId& id) const;

 private:
  friend class Borrow;

  CoordinatorId coordinator_;
  std::uint64_t next_index_ = 1;
  std::map<std::uint64_t, SurfaceEntry> entries_;
  std::map<std::string, std::uint64_t, std::less<>> labels_;
  bool borrowed_ = false;
};

// One frame record in flight; frame production fills it.
struct InFlightFrame {
  std::shared_ptr<const void> payload;
};

// The driver lease of one registered surface, owned by the run entry.
struct ViewSurface {
  // Frame production's two optional values and two counters, in their initial state.
  std::optional<std::uint64_t> last_submitted;
  std::optional<std::uint64_t> last_presented;
  std::string label;
  std::deque<InFlightFrame> in_flight;
  std::shared_ptr<SurfaceRegistry> registry;
  SurfaceProfile profile;
  std::uint64_t next_epoch = 1;
  std::uint64_t queue_capacity = 64;
  // A detached surface is released without touching the registry.
  bool detached = false;
};

// BLAKE3 over the tagged capability digest, then over the tagged identity, revision and that
// digest; every integer 8-byte little-endian, each tag with its terminating zero byte.
vesk_identity::Blake3Digest surface_profile_digest(const SurfaceId& identity, std::uint64_t revision,
                                                   const CapabilityMap& capabilities);

// Registers the labelled surface, or brings a lost one back, and leases its driver. Failures are
// `RegistryAuthority` with one of the registry's fixed messages.
std::expected<ViewSurface, SurfaceError> create_view_surface(std::shared_ptr<SurfaceRegistry> registry,
                                                             std::string_view label, CapabilityMap capabilities);

// Marks the surface's entry lost and clears its lease. Never fails: teardown must always complete,
// so an entry that no longer matches is left as it is.
void release_view_surface(ViewSurface surface);

}  // namespace vesk_app
