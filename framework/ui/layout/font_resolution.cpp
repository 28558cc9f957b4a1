/*
 * Turns a style's choice of font family into faces registered under one name. A family list is
 * picked from the style or the theme, the faces of its families are gathered in list order, and
 * they are registered under the key of the list's stack name, which the returned copy of the style
 * then carries as its family. Installed families and concrete generics go through one cache shared
 * by the process and guarded by a mutex; aliases are answered by the current font stack instead.
 */
#include "framework/ui/layout/font_resolution.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/overloaded.h"
#include "framework/text/font_request.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/text/fonts/loaded_face.h"
#include "framework/ui/measure/measure_slot.h"

namespace vesk_ui {
namespace {

using vesk_text::FaceList;
using vesk_text::FontFamily;
using vesk_text::GenericFamily;

// The concrete family a generic name stands for, or none for those the system UI font serves.
std::optional<std::string_view> concrete_family(GenericFamily family) {
  switch (family) {
    case GenericFamily::SystemUi:
    case GenericFamily::AppleSystem:
    case GenericFamily::BlinkMacSystemFont:
    case GenericFamily::UiSansSerif: return std::nullopt;
    case GenericFamily::UiMonospace:
    case GenericFamily::Monospace: return "Courier New";
    case GenericFamily::SansSerif: return "Arial";
    case GenericFamily::Serif: return "Times New Roman";
  }
  // A value that no case names is treated like the system UI generics.
  return std::nullopt;
}

// Same length, ASCII A to Z compared without case, every other byte exactly.
bool same_family_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::optional<vesk_text::LoadedFace> load_face(const vesk_text::FontFaceHandle& handle) {
  // Data held in memory wins over the path. From a file, the face is matched by its own index
  // rather than by its position in the list, and no match gives no face.
  if (handle.data) return vesk_text::LoadedFace::from_data(handle.data, handle.index);
  const auto file = vesk_text::font_file_faces(handle.path);
  if (!file || !file->faces) return std::nullopt;
  for (const vesk_text::LoadedFace& face : *file->faces) {
    if (face.index == handle.index) return face;
  }
  return std::nullopt;
}

// The faces of the handles in order, a face equal to an earlier one (face id and synthetic flag)
// dropped; none when nothing loads.
std::optional<FaceList> load_group(const std::vector<vesk_text::FontFaceHandle>& handles) {
  FaceList group;
  for (const vesk_text::FontFaceHandle& handle : handles) {
    auto face = load_face(handle);
    if (!face) continue;
    bool seen = false;
    // Both fields must match: of faces (7, plain), (7, synthetic), (7, plain), the first two stay
    // and the third is dropped.
    for (const vesk_text::LoadedFace& kept : group) seen = seen || (kept.id == face->id && kept.variant == face->variant);
    if (!seen) group.push_back(std::move(*face));
  }
  if (group.empty()) return std::nullopt;
  return group;
}

class InstalledFamilies {
 public:
  static InstalledFamilies& instance() {
    static InstalledFamilies families;
    return families;
  }

  // Clears the cache under the same lock that swaps the provider, so no group from the old
  // provider answers for the new one. Returns the previous provider. Null is accepted: lookups
  // then find nothing until another provider is installed.
  std::shared_ptr<vesk_text::FontFamilyProvider> install(std::shared_ptr<vesk_text::FontFamilyProvider> provider) {
    const std::lock_guard lock(mutex_);
    cache_.clear();
    return std::exchange(provider_, std::move(provider));
  }

  std::size_t size() const {
    const std::lock_guard lock(mutex_);
    return cache_.size();
  }

  // The group of an installed family or a concrete generic; the lock is held across the lookup
  // and the loading of a missing family, so each is looked up once per process.
  std::optional<FaceList> group(const FontFamily& family) {
    // This mutex is not recursive, so a provider must not call back into this class while it lists
    // or loads families.
    const std::lock_guard lock(mutex_);
    CacheKey key = cache_key(family);
    if (const auto found = cache_.find(key); found != cache_.end()) return found->second;
    std::optional<FaceList> group = provider_ ? load(family) : std::nullopt;
    // Misses are stored too, including those met with no provider, and last until the next install
    // clears them. The cache keeps its own copy, so callers may move from the result.
    cache_.emplace(std::move(key), group);
    return group;
  }

 private:
  // The entry's tag with its generic byte or its name.
  using CacheKey = std::pair<std::size_t, std::string>;
  // The tag keeps a generic and an installed family apart whatever their text. Names are kept as
  // spelled, so "Arial" and "arial" take two entries although both can load the same family.
  static CacheKey cache_key(const FontFamily& family) {
    if (const auto* generic = std::get_if<FontFamily::Generic>(&family.value)) {
      return {family.value.index(), std::string(1, static_cast<char>(generic->family))};
    }
    if (const auto* installed = std::get_if<FontFamily::Installed>(&family.value)) {
      return {family.value.index(), installed->name};
    }
    return {family.value.index(), std::get<FontFamily::Alias>(family.value).name};
  }

  // Called with the lock held and a provider set. Takes a generic or an installed family only: the
  // std::get below throws for an alias.
  std::optional<FaceList> load(const FontFamily& family) {
    if (const auto* generic = std::get_if<FontFamily::Generic>(&family.value)) {
      const auto concrete = concrete_family(generic->family);
      if (!concrete) return std::nullopt;
      return load_group(provider_->load_family(*concrete));
    }
    const std::string& wanted = std::get<FontFamily::Installed>(family.value).name;
    // The first name that matches without case decides, even if nothing of it loads, and the
    // provider is asked with its own spelling rather than the wanted one.
    for (const std::string& name : provider_->family_names()) {
      if (same_family_name(name, wanted)) return load_group(provider_->load_family(name));
    }
    return std::nullopt;
  }

  mutable std::mutex mutex_;
  std::shared_ptr<vesk_text::FontFamilyProvider> provider_;
  std::map<CacheKey, std::optional<FaceList>> cache_;
};

bool is_system_ui_generic(GenericFamily family) { return !concrete_family(family).has_value(); }

void append_system_ui(std::vector<FaceList>& groups) {
  // Cloned because the groups are later moved into the registry, while the system list stays where
  // it is.
  if (const auto& system = vesk_text::system_ui_faces()) groups.push_back(vesk_text::clone_face_list(*system));
}

// Groups keep the order of the list, but not its positions: an alias can add several, and a family
// with no faces adds none.
std::vector<FaceList> collect_groups(const vesk_text::FontStack& stack, const std::vector<FontFamily>& list) {
  std::vector<FaceList> groups;
  for (const FontFamily& family : list) {
    std::visit(vesk::Overloaded{
                   [&](const FontFamily::Alias& alias) {
                     const std::uint64_t key = vesk_text::font_family_key(alias.name);
                     auto registered = stack.family_face_lists(key);
                     // A registered alias is final even if its lists are empty; the fallbacks
                     // below serve key 0 only when it is unregistered, and any other unknown alias
                     // adds nothing.
                     if (registered.found) {
                       for (FaceList& group : registered.face_lists) groups.push_back(std::move(group));
                     } else if (key == 0) {
                       // The system UI faces stand in only when the stack has no primary faces and
                       // permits the fallback.
                       if (stack.primary_faces) {
                         groups.push_back(vesk_text::clone_face_list(*stack.primary_faces));
                       } else if (stack.system_ui_fallback) {
                         append_system_ui(groups);
                       }
                     }
                   },
                   [&](const FontFamily::Generic& generic) {
                     if (is_system_ui_generic(generic.family)) {
                       append_system_ui(groups);
                     } else if (auto group = InstalledFamilies::instance().group(family)) {
                       groups.push_back(std::move(*group));
                     }
                   },
                   [&](const FontFamily::Installed&) {
                     if (auto group = InstalledFamilies::instance().group(family)) groups.push_back(std::move(*group));
                   },
               },
               family.value);
  }
  return groups;
}

}  // namespace

std::shared_ptr<vesk_text::FontFamilyProvider> install_font_family_provider(
    std::shared_ptr<vesk_text::FontFamilyProvider> provider) {
  return InstalledFamilies::instance().install(std::move(provider));
}

std::size_t installed_family_cache_size() { return InstalledFamilies::instance().size(); }

Style resolve_font_family(const Style& style, const theme::Theme& theme) {
  const std::vector<FontFamily>* list = nullptr;
  const auto& own_stack = style.font_stack();
  // The style's own list comes first, then the theme's default list for an empty or "ui" name,
  // then the theme's list of that name. Any other name returns the style unchanged, with nothing
  // registered.
  if (own_stack.has_value() && !own_stack->families.empty()) {
    list = &own_stack->families;
  } else if (const std::string& family = style.family(); family.empty() || family == "ui") {
    list = &theme.font_families;
  } else if (const auto named = theme.family_lists.find(family); named != theme.family_lists.end()) {
    list = &named->second;
  } else {
    return style;
  }
  if (list->empty()) return style;

  Style resolved = style;
  if (!own_stack.has_value() || own_stack->families != *list) {
    // Copied before the write: the list may be the style's own, which the write replaces.
    resolved.put<24>(vesk_text::FontFamilyList{std::vector<FontFamily>(*list)});
  }
  const std::vector<FontFamily>& families = resolved.font_stack()->families;
  const std::string stack_name = vesk_text::stack_family_name(families);
  {
    // With no stack in the slot nothing is registered, yet the style still gets its list and stack
    // name below.
    const auto slot = MeasureSlot::read();
    if (slot->has_value()) {
      const vesk_text::FontStack& stack = **slot;
      std::vector<FaceList> groups = collect_groups(stack, families);
      stack.registry->register_family(vesk_text::font_family_key(stack_name), std::move(groups));
    }
  }
  // A style that has already been resolved carries this name, so resolving it again skips the
  // write.
  if (resolved.family() != stack_name) resolved.set_family(stack_name);
  return resolved;
}

}  // namespace vesk_ui
