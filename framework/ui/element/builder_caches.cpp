/*
 * Hands out the calling thread's three builder caches, each in a ThreadMember slot told apart by
 * its own tag type. try_get gives nullptr after the thread's teardown, so callers test the pointer
 * before they borrow.
 */
#include "framework/ui/element/builder_caches.h"

#include "framework/ui/thread_member.h"

namespace vesk_ui::builder_caches {
namespace {

// Releasing cached styles and themes reaches no other member of the thread.
struct TextRoleCacheTag {
  static void before_first_use() {}
};
struct SwitchRegistryTag {
  static void before_first_use() {}
};
struct TextFieldRegistryTag {
  static void before_first_use() {}
};

}  // namespace

Guarded<TextRoleCache>* text_role_cache() { return ThreadMember<TextRoleCacheTag, Guarded<TextRoleCache>>::try_get(); }

Guarded<SwitchRegistry>* switch_registry() {
  return ThreadMember<SwitchRegistryTag, Guarded<SwitchRegistry>>::try_get();
}

Guarded<TextFieldRegistry>* text_field_registry() {
  return ThreadMember<TextFieldRegistryTag, Guarded<TextFieldRegistry>>::try_get();
}

}  // namespace vesk_ui::builder_caches
