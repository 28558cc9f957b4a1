#include "framework/app/product_root/ui_host.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "framework/app/product_root/host_sync.h"
#include "framework/text/fonts/cjk_class.h"
#include "framework/text/fonts/font_source.h"

namespace vesk_app {
void ui_host_ensure_built(ProductRoot& root) {
  if (root.ui_built) return;
  UiHostState state = ui_host_state_new(root.logical_width, root.logical_height);
  state.invalidation_markers = root.invalidation_markers;
  root.ui_host = std::move(state);
  ui_host_refresh_text_context(root);
  // The renderer's inputs: the handles share the root's font data rather than copy it.
  root.ui_host.render_environment = root.render_environment;
  root.ui_host.font_handles = root.font_handles;
  root.ui_built = true;
  // The first frame of the new host: mounts a pending root element.
  UiHost::sync_frame(root);
}

std::string root_locale_tag(const ProductRoot& root) {
  const vesk_ui::EnvironmentSnapshot snapshot = environment_snapshot(root);
  return host_locale_tag(snapshot.locale.language, snapshot.locale.region);
}

vesk_text::FontStack build_text_context(const ProductRoot& root) {
  vesk_text::FontStack stack = root.fonts;
  if (root.font_source) {
    // A source that yields no face leaves the configured faces in place: an empty primary list
    // would give every family an empty face list, so the window's text would have no font at all.
    vesk_text::FaceList faces = vesk_text::resolve_font_source_faces(*root.font_source);
    if (!faces.empty()) {
      stack.primary_faces = std::move(faces);
      // A registry of its own: what layout registers while measuring in this face stays out of
      // the registry the root's configured stacks share.
      stack.registry = std::make_shared<vesk_text::FamilyRegistry>();
    }
  }
  stack.cjk_class = vesk_text::cjk_class_of_locale(root_locale_tag(root));
  return stack;
}

void ui_host_refresh_text_context(ProductRoot& root) {
  root.ui_host.text_context = build_text_context(root);
  root.ui_host.text_context_revision += 1;
  root.ui_host.text_context_changed = true;
}

void refresh_theme(ProductRoot& root) {
  const vesk_ui::ThemeHandle theme = std::make_shared<const vesk_ui::theme::Theme>(build_host_theme(root));
  root.last_theme_locale_tag = root_locale_tag(root);
  UiHost::set_theme(root.ui_host, theme);
  for_each_hosted_world(root, [&](vesk_ecs::World& world) { insert_theme_resource(world, *theme); });
}

void set_logical_size(ProductRoot& root) {
  const float width = at_least_one_point(root.ui_host.width);
  const float height = at_least_one_point(root.ui_host.height);
  const bool changed = width != root.logical_width || height != root.logical_height;
  root.logical_width = width;
  root.logical_height = height;
  if (root.ui_built && changed) refresh_theme(root);
  sync_stage_viewport(root, stage_viewport_of(root));
}

}  // namespace vesk_app
