/*
 * Keeps families in a map and records the calls made to it. One mutex guards the map and the list
 * of names asked for, while the two counters are atomic and can be read without it.
 */
#include "framework/text/font_family_provider.h"

namespace vesk_text {

void InMemoryFontFamilyProvider::add_family(std::string name, std::vector<FontFaceHandle> faces) {
  const std::lock_guard lock(mutex_);
  // Adding a name again replaces its earlier faces.
  families_.insert_or_assign(std::move(name), std::move(faces));
}

std::vector<std::string> InMemoryFontFamilyProvider::family_names() {
  ++list_calls_;
  const std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  names.reserve(families_.size());
  for (const auto& [name, faces] : families_) names.push_back(name);
  return names;
}

std::vector<FontFaceHandle> InMemoryFontFamilyProvider::load_family(std::string_view name) {
  ++load_calls_;
  const std::lock_guard lock(mutex_);
  // Recorded before the lookup, so unknown names appear in loaded_names() too.
  loaded_names_.emplace_back(name);
  if (const auto found = families_.find(name); found != families_.end()) return found->second;
  return {};
}

std::vector<std::string> InMemoryFontFamilyProvider::loaded_names() const {
  const std::lock_guard lock(mutex_);
  return loaded_names_;
}

}  // namespace vesk_text
