/*
 * Keeps shader entries by id and their source texts by content, both under one mutex that each
 * method holds for its whole call. Setting an entry reuses the key of a known text or assigns the
 * next one; removing an entry leaves its text and key in place, so setting the same text again
 * brings back the same key.
 */
#include "framework/gpu_render/custom_post/custom_post_registry.h"

#include <utility>

namespace vesk_render {

void CustomPostRegistry::set(std::uint32_t id, std::string_view source, const CustomPostParams& params,
                             std::uint8_t phase) {
  std::lock_guard lock(mutex_);
  auto it = sources_.find(source);
  if (it == sources_.end()) {
    auto text = std::make_shared<const std::string>(source);
    // The map key must view the stored string, not the caller's `source`, which may be gone after
    // the call. Moving the shared pointer afterwards leaves the string where it is, so the view
    // stays valid.
    const std::string_view view = *text;
    it = sources_.emplace(view, Interned{std::move(text), next_key_++}).first;
  }
  entries_.insert_or_assign(
      id, CustomPostEntry{.id = id, .source = it->second.text, .source_key = it->second.key, .params = params,
                          .phase = phase});
}

bool CustomPostRegistry::set_params(std::uint32_t id, const CustomPostParams& params) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  it->second.params = params;
  return true;
}

bool CustomPostRegistry::remove(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  return entries_.erase(id) > 0;
}

std::optional<CustomPostEntry> CustomPostRegistry::find(std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint64_t> CustomPostRegistry::source_key_of(std::string_view source) const {
  std::lock_guard lock(mutex_);
  const auto it = sources_.find(source);
  if (it == sources_.end()) return std::nullopt;
  return it->second.key;
}

}  // namespace vesk_render
