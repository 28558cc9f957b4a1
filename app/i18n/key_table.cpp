/*
 * Finds or inserts under one lock, so two threads asking for the same new text get references to
 * one copy.
 */
#include "app/i18n/key_table.h"

namespace murmel_app::i18n {

const std::string& KeyTable::intern(std::string_view text) {
  const std::lock_guard guard(lock_);
  auto found = texts_.find(text);
  if (found == texts_.end()) found = texts_.emplace(text).first;
  return *found;
}

std::size_t KeyTable::size() const {
  const std::lock_guard guard(lock_);
  return texts_.size();
}

}  // namespace murmel_app::i18n
