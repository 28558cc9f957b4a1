#include "framework/ui/style/shared_writes.h"

#include <array>
#include <utility>

#include "framework/ui/style/style.h"

namespace vesk_ui::style_detail {
namespace {

template <std::size_t... Ids>
constexpr std::array<bool, kPropertyCount> plain_properties(std::index_sequence<Ids...>) {
  return {kPlainWrite<PayloadOf<Ids>>...};
}
constexpr std::array<bool, kPropertyCount> kPlainProperties = plain_properties(std::make_index_sequence<kPropertyCount>{});

struct Record {
  std::optional<Style> from;  // held: its address is the key, and it stays unwritten while held
  std::optional<Style> to;
  std::uint64_t bits = 0;
  PropertyId id = 0;
};

// Direct-mapped: a write whose slot holds another is recorded over it. A few hundred distinct
// writes in flight cover the elements a view builds alike; the rest simply are not shared.
constexpr std::size_t kSlots = 256;

thread_local bool records_released = false;

struct Records {
  std::array<Record, kSlots> slots;
  // Set before the slots go, so that a style freed with them records nothing.
  ~Records() { records_released = true; }
};

Records* records() {
  if (records_released) return nullptr;
  thread_local Records held;
  return &held;
}

Record* slot_of(const Style& from, PropertyId id, std::uint64_t bits) {
  Records* all = records();
  if (all == nullptr) return nullptr;
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(from.identity()) ^ (bits * 0x9E3779B97F4A7C15ull) ^ id;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return &all->slots[h % kSlots];
}

}  // namespace

bool plain_property(PropertyId id) { return id < kPropertyCount && kPlainProperties[id]; }

const Style* recorded_write(const Style& from, PropertyId id, std::uint64_t bits) {
  const Record* record = slot_of(from, id, bits);
  if (record == nullptr || !record->from || !record->from->shares_list_with(from) || record->id != id ||
      record->bits != bits) {
    return nullptr;
  }
  return &*record->to;
}

void record_write(const Style& from, PropertyId id, std::uint64_t bits, const Style& to) {
  Record* record = slot_of(from, id, bits);
  if (record == nullptr) return;
  // Taken out first: the styles it held may be the last handles on their lists, which go here.
  Record old = std::move(*record);
  record->from = from;
  record->to = to;
  record->bits = bits;
  record->id = id;
}

}  // namespace vesk_ui::style_detail
