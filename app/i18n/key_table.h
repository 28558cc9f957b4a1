#pragma once
// Texts copied once and kept until the table goes: a text found again is the same copy, so a
// reference to it may be handed on for as long as the table lives. Safe from several threads.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace murmel_app::i18n {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

class KeyTable {
 public:
  // The kept copy of `text`, made on its first call. The lock is held only for the find-or-insert.
  const std::string& intern(std::string_view text);
  std::size_t size() const;

 private:
  mutable std::mutex lock_;
  TextSet texts_;  // set nodes never move, and nothing is ever erased
};

}  // namespace murmel_app::i18n
