#pragma once
// A native menu in the words of com.canonical.dbusmenu: the menu is item 0, every other node keeps
// its native number as its dbusmenu id.
#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/menus/native_menu.h"

namespace vesk_app {

// A library label ("&&" a literal "&", a single "&" marking a mnemonic) as a dbusmenu label, whose
// mnemonic marker is "_": a literal "_" becomes "__".
std::string dbusmenu_label(std::string_view library_label);

// The node's properties (a{sv}); `names` empty: all of them, else only those named.
GVariant* dbusmenu_properties(const NativeMenu& menu, NativeNodeId id,
                              const std::vector<std::string>& names);

// The (ia{sv}av) layout of `id` and its children down to `depth` levels (-1: all).
GVariant* dbusmenu_layout(const NativeMenu& menu, NativeNodeId id, std::int32_t depth,
                          const std::vector<std::string>& names);

}  // namespace vesk_app
