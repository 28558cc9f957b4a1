#pragma once
// The tables a SetupArena keeps for the regions and the owner-bound work that setup primitives
// register. Disposing a Component marks its entries and cancels their handles, so work that
// outlives the Component sees that it should stop.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "framework/ui/owner_id.h"

namespace vesk_ui {

// Shared between a table entry and the work it stands for. Richer handles begin with this record.
struct WorkHandle {
  bool cancelled = false;
};

struct RegionEntry {
  // Filled and read by the primitive that registered the region.
  std::array<std::optional<std::string>, 3> texts;
  std::shared_ptr<WorkHandle> handle;
  OwnerId owner;
  bool disposed = false;
};

struct OwnerTableEntry {
  OwnerId owner;
  std::shared_ptr<WorkHandle> handle;
  // Both set when the owner is disposed.
  bool disposed = false;
  bool cancelled = false;
};

using RegionTable = std::unordered_map<std::uint64_t, RegionEntry>;
using OwnerTable = std::unordered_map<std::uint64_t, OwnerTableEntry>;

}  // namespace vesk_ui
