#include "framework/ui/element/name_table.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "framework/ui/thread_member.h"

namespace vesk_ui {
namespace {

// Longer texts are rarely names that repeat, and hashing them costs more than their block.
constexpr std::size_t kLongestHeld = 64;
constexpr std::size_t kFirstCapacity = 1024;

// Open addressing with linear probing, at most half full. A slot holds the name's text with its
// hash; the table's own handle keeps the text alive, so a handle it gives out stays that text's.
class NameTable {
 public:
  SharedText find_or_add(std::string_view text, std::string* owned) {
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    if (slots_.empty()) slots_.resize(kFirstCapacity);
    std::size_t at = hash & (slots_.size() - 1);
    for (;; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (!slot.text) break;
      if (slot.hash == hash && *slot.text == text) return slot.text;
    }
    SharedText made = std::make_shared<const std::string>(owned != nullptr ? std::move(*owned) : std::string(text));
    if (2 * (held_ + 1) > slots_.size()) {
      make_room();
      insert(hash, made);
    } else {
      slots_[at] = Slot{hash, made};
      ++held_;
    }
    return made;
  }

  std::size_t held() const { return held_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    SharedText text;
  };

  // Drops the names only the table holds (no element has them any more); the table doubles when
  // the names still held would fill more than a quarter of it, so that a purge is followed by at
  // least as many insertions as it visited slots.
  void make_room() {
    std::vector<Slot> kept;
    kept.reserve(held_);
    for (Slot& slot : slots_) {
      if (slot.text && slot.text.use_count() > 1) kept.push_back(std::move(slot));
    }
    std::size_t capacity = slots_.size();
    while (4 * (kept.size() + 1) > capacity) capacity *= 2;
    slots_.clear();
    slots_.resize(capacity);
    held_ = 0;
    for (Slot& slot : kept) insert(slot.hash, std::move(slot.text));
  }

  void insert(std::uint64_t hash, SharedText text) {
    std::size_t at = hash & (slots_.size() - 1);
    while (slots_[at].text) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = Slot{hash, std::move(text)};
    ++held_;
  }

  std::vector<Slot> slots_;
  std::size_t held_ = 0;
};

// Releasing names reaches no other member of the thread.
struct NameTableTag {
  static void before_first_use() {}
};

SharedText name_of(std::string_view text, std::string* owned) {
  if (text.empty()) return nullptr;
  NameTable* table = text.size() <= kLongestHeld ? ThreadMember<NameTableTag, NameTable>::try_get() : nullptr;
  if (table == nullptr) {
    return std::make_shared<const std::string>(owned != nullptr ? std::move(*owned) : std::string(text));
  }
  return table->find_or_add(text, owned);
}

}  // namespace

SharedText element_name(std::string_view text) { return name_of(text, nullptr); }

SharedText element_name_owned(std::string text) { return name_of(text, &text); }

std::size_t element_names_held() {
  const NameTable* table = ThreadMember<NameTableTag, NameTable>::try_get();
  return table == nullptr ? 0 : table->held();
}

}  // namespace vesk_ui
