// OwnerArena lookup and insertion beside a plain slot-map vector that keeps the same records with
// the same generation check and the same last-in-first-out reuse: the cost of the arena's
// bookkeeping (id table, high-water mark, live count, retirement) over the bare table. Insertion
// is measured in steady state, an insert followed by the disposal that frees its slot again.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/owner_arena.h"

namespace {

using vesk_ui::Owner;
using vesk_ui::OwnerArena;
using vesk_ui::OwnerId;

constexpr std::uint32_t owner_count = 1024;

struct PlainSlotMap {
  struct Slot {
    std::uint32_t generation = 1;
    std::optional<Owner> owner;
  };
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free;

  OwnerId insert(Owner owner) {
    if (!free.empty()) {
      const std::uint32_t index = free.back();
      free.pop_back();
      slots[index].owner.emplace(std::move(owner));
      return {index, slots[index].generation};
    }
    slots.push_back({1, std::move(owner)});
    return {static_cast<std::uint32_t>(slots.size() - 1), 1};
  }
  Owner* lookup(OwnerId id) {
    if (id.id >= slots.size() || !slots[id.id].owner || slots[id.id].generation != id.generation) return nullptr;
    return &*slots[id.id].owner;
  }
  // Hands the record out, as the arena does for the disposal steps that run on it.
  std::optional<Owner> remove(OwnerId id) {
    if (lookup(id) == nullptr) std::abort();
    std::optional<Owner> record = std::exchange(slots[id.id].owner, std::nullopt);
    ++slots[id.id].generation;
    free.push_back(id.id);
    return record;
  }
};

void OwnerArena_Lookup(benchmark::State& state) {
  OwnerArena arena;
  std::vector<OwnerId> ids;
  for (std::uint32_t i = 0; i < owner_count; ++i) ids.push_back(vesk_ui::insert_owner(arena, "owner", true));
  std::uint32_t next = 0;
  for (auto _ : state) {
    auto found = arena.lookup(ids[next++ % owner_count]);
    if (!found) std::abort();
    benchmark::DoNotOptimize(*found);
  }
}
BENCHMARK(OwnerArena_Lookup);

void PlainSlotMap_Lookup(benchmark::State& state) {
  PlainSlotMap map;
  std::vector<OwnerId> ids;
  for (std::uint32_t i = 0; i < owner_count; ++i) ids.push_back(map.insert(Owner("owner")));
  std::uint32_t next = 0;
  for (auto _ : state) {
    Owner* found = map.lookup(ids[next++ % owner_count]);
    if (found == nullptr) std::abort();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(PlainSlotMap_Lookup);

void OwnerArena_InsertAndFree(benchmark::State& state) {
  OwnerArena arena;
  for (std::uint32_t i = 0; i < owner_count; ++i) vesk_ui::insert_owner(arena, "owner", true);
  for (auto _ : state) {
    const OwnerId id = vesk_ui::insert_owner(arena, "owner", false);
    std::optional<Owner> record = arena.take_for_disposal(id);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(OwnerArena_InsertAndFree);

void PlainSlotMap_InsertAndFree(benchmark::State& state) {
  PlainSlotMap map;
  for (std::uint32_t i = 0; i < owner_count; ++i) map.insert(Owner("owner"));
  for (auto _ : state) {
    const OwnerId id = map.insert(Owner("owner"));
    std::optional<Owner> record = map.remove(id);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(PlainSlotMap_InsertAndFree);

}  // namespace
