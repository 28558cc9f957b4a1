#pragma once
// Before an element is laid out its font choice (`font_family`, `font_stack`) becomes one
// synthetic family the thread's font stack knows: the list that applies is chosen, the faces of
// every entry are gathered (installed families from the system's font database, generic ones from
// fixed concrete families or the system UI font, aliases from the stack itself) and registered
// under the list's stack name, which is written back into the style.
#include <cstddef>
#include <memory>

#include "framework/text/font_family_provider.h"
#include "framework/ui/style/style.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {

// The same list when nothing applies or changes, else a copy-on-write copy with `font_stack` (24)
// and `font_family` (23) rewritten. Steps that gather faces run only while the thread's measuring
// slot holds a font stack.
Style resolve_font_family(const Style& style, const theme::Theme& theme);

// ---- The process-wide cache of installed families, behind one mutex. ----
// Puts `provider` in place of the system font database (null: none, so no installed family is
// found) and empties the cache, whose entries came from the previous one; returns that one.
std::shared_ptr<vesk_text::FontFamilyProvider> install_font_family_provider(
    std::shared_ptr<vesk_text::FontFamilyProvider> provider);
// Entries, found and missing, held by the cache.
std::size_t installed_family_cache_size();

}  // namespace vesk_ui
