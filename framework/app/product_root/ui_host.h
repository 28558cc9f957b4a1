#pragma once
// The product root's UI host: building it once, its text context, the theme refresh and the
// viewport sync that follows the logical size.
#include "framework/app/product_root/product_root.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_app {

// Builds the UI host once: a new state for the root's logical size with the root's invalidation
// markers, then its text context, then the root's render environment and font handles, then its
// first frame (`UiHost::sync_frame`). Later calls return at once.
void ui_host_ensure_built(ProductRoot& root);

// A copy of the root's fonts with the CJK class of the environment's locale. With a font source
// whose face loads, that face is the copy's only primary face and the copy's family registry is a
// fresh one.
vesk_text::FontStack build_text_context(const ProductRoot& root);

// Replaces the text context, counts the revision and marks it changed.
void ui_host_refresh_text_context(ProductRoot& root);

// The environment locale's tag (`host_locale_tag`).
std::string root_locale_tag(const ProductRoot& root);

// The host theme built again (`build_host_theme`): remembered with the locale it was built for, handed to the UI host and
// written into every hosted world, replacing what the world held.
void refresh_theme(ProductRoot& root);

// The root's logical size follows the UI host (each at least 1.0); a change while the UI is built
// refreshes the theme, which records the size fluid type reads; then the stage viewport goes into
// every hosted world.
void set_logical_size(ProductRoot& root);

}  // namespace vesk_app
