/*
 * Turns nodes of a native menu into the GVariant values that dbusmenu replies and signals carry.
 * dbusmenu_layout walks the tree recursively and takes the properties of each node it visits from
 * dbusmenu_properties, which converts the label on the way. Nothing is kept between calls, and the
 * caller has to pass an id the menu contains.
 */
#include "framework/app/status_item_linux/dbus_menu_export.h"

#include <algorithm>

namespace vesk_app {
namespace {

bool wanted(const std::vector<std::string>& names, std::string_view name) {
  return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// One pass with one character of lookahead: "A&&B_C &D" becomes "A&B__C _D", and "R&" stays "R&".
std::string dbusmenu_label(std::string_view library_label) {
  std::string out;
  out.reserve(library_label.size() + 2);
  for (std::size_t i = 0; i < library_label.size(); ++i) {
    const char c = library_label[i];
    if (c == '&') {
      if (i + 1 < library_label.size() && library_label[i + 1] == '&') {
        out.push_back('&');
        // Skips the second "&", which would otherwise be read as a mnemonic marker.
        ++i;
      } else if (i + 1 < library_label.size()) {
        out.push_back('_');
      } else {
        out.push_back('&');  // nothing follows to be a mnemonic of
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

GVariant* dbusmenu_properties(const NativeMenu& menu, NativeNodeId id, const std::vector<std::string>& names) {
  const NativeNode& node = menu.node(id);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  auto add = [&](const char* name, GVariant* value) {
    if (wanted(names, name)) {
      g_variant_builder_add(&builder, "{sv}", name, value);
    } else {
      // The value arrives floating and the builder does not take it here, so it is sunk and
      // released to free it.
      g_variant_unref(g_variant_ref_sink(value));
    }
  };
  if (node.kind == NativeNodeKind::Separator) {
    add("type", g_variant_new_string("separator"));
  } else if (node.kind != NativeNodeKind::Menu) {
    add("label", g_variant_new_string(dbusmenu_label(node.label).c_str()));
    add("enabled", g_variant_new_boolean(node.enabled));
  }
  if (node.kind == NativeNodeKind::CheckItem) {
    add("toggle-type", g_variant_new_string("checkmark"));
    add("toggle-state", g_variant_new_int32(node.checked ? 1 : 0));
  }
  if (node.kind == NativeNodeKind::Menu || node.kind == NativeNodeKind::Submenu) {
    add("children-display", g_variant_new_string("submenu"));
  }
  return g_variant_builder_end(&builder);
}

// Returns a floating reference. Depth 1 gives the children with empty child lists, 0 gives the
// node alone, and a negative depth is passed down unchanged, so it never runs out.
GVariant* dbusmenu_layout(const NativeMenu& menu, NativeNodeId id, std::int32_t depth,
                          const std::vector<std::string>& names) {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (depth != 0) {
    for (NativeNodeId child : menu.node(id).children) {
      g_variant_builder_add(&children, "v", dbusmenu_layout(menu, child, depth < 0 ? depth : depth - 1, names));
    }
  }
  // Passing the builder's address ends it and moves the children into the tuple.
  return g_variant_new("(i@a{sv}av)", id, dbusmenu_properties(menu, id, names), &children);
}

}  // namespace vesk_app
