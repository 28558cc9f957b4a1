#pragma once
// The part of the server behind its state lock: a generational slot table, the free list, the
// event list, the request map and the import table.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/assets/asset_error.h"
#include "framework/assets/asset_handle.h"
#include "framework/assets/asset_id.h"
#include "framework/assets/asset_path.h"
#include "framework/assets/import_job.h"
#include "framework/assets/loader.h"
#include "framework/assets/server_hash.h"
#include "framework/base/channel.h"
#include "framework/base/type_identity.h"

namespace vesk_assets {

struct SlotLoading {
  bool operator==(const SlotLoading&) const = default;
};
struct SlotLoaded {
  bool operator==(const SlotLoaded&) const = default;
};
struct SlotFailed {
  std::shared_ptr<const AssetError> error;  // every reader sees the same error
  bool operator==(const SlotFailed&) const = default;
};
using SlotStatus = std::variant<SlotLoading, SlotLoaded, SlotFailed>;

struct AssetSlot {
  SlotStatus status;
  std::vector<AssetPath> dependency_paths;  // what the last successful import read
  std::vector<AssetHandle> held_handles;    // sub-assets this asset keeps alive
  WeakAssetHandle link;                     // the slot's handle, to hand out again
  vesk::TypeIdentity type;                  // never-used slots: the empty identity
  SharedValue value;
  std::shared_ptr<const LoadRequest> request;  // slots an importer fills
  std::uint64_t ticket = 0;                    // moves on with every job issued for the slot
  std::uint32_t generation = 0;
  bool occupied = false;
  AssetId id;  // of the import that produced the value; kind 0 when none
};

// A generation of FFFFFFFE or more is followed by 1, so a live slot never has 0 or FFFFFFFF.
constexpr std::uint32_t next_generation(std::uint32_t generation) {
  return generation >= 0xFFFFFFFEU ? 1U : generation + 1U;
}

enum class AssetEventKind : std::uint8_t { Added = 0, Modified = 1, LoadFailed = 2, Removed = 3 };

struct AssetEvent {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  vesk::TypeIdentity type;
  AssetEventKind kind = AssetEventKind::Added;
  bool operator==(const AssetEvent&) const = default;
};

struct AssetState {
  explicit AssetState(vesk::Receiver<DropNotice> drop_receiver, ServerHasher hasher)
      : drops(std::move(drop_receiver)), requests(0, hasher), imports(0, hasher) {}

  vesk::Receiver<DropNotice> drops;
  std::vector<AssetSlot> slots;
  std::vector<std::uint32_t> free_slots;  // a stack: the latest freed index is reused first
  std::vector<AssetEvent> events;
  std::unordered_map<LoadKey, std::uint32_t, ServerHasher> requests;
  std::unordered_map<AssetId, ImportRecord, ServerHasher> imports;
  // Records of values that are gone are dropped once the table has doubled since the last sweep:
  // a sweep on every insert would cost the whole table each time.
  std::size_t imports_after_sweep = 0;

  // The slot for the pair when the index is in the table, the slot occupied and its generation the
  // pair's; null otherwise.
  AssetSlot* valid_slot(std::uint32_t index, std::uint32_t generation);
};

}  // namespace vesk_assets
