#pragma once
// The shader library: the WGSL modules a program text pulls in with `#import` (shader_defs.h).
// The registry is fixed at compile time; the lookup is byte-exact and case-sensitive, with no
// trimming. Fixed modules are static texts; generated ones (`vesk::ui_instance_kind`,
// `vesk::noise`, `vesk::pigment`) are built once, at their first lookup, under a once-guard, so
// concurrent first callers all receive the one text, and later lookups take no lock.
//
// Twenty-four modules: the UI and foundation ones (`vesk::color`, `vesk::fullscreen`,
// `vesk::ui_instance_kind`, `vesk::ui_group`, `vesk::pigment`, `vesk::noise`, `vesk::brdf`),
// `vesk::octahedral`, and the scene renderer's (scene_shader_modules.h): frame block, geometry,
// materials, lights, shadows, sky and screen space.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vesk_render {

// The module's text, or nothing when no module has exactly that name. The text lives as long as
// the program.
std::optional<std::string_view> shader_library(std::string_view name);

// The names of the registered modules, in registry order.
std::span<const std::string_view> shader_library_names();

// The text of `vesk::ui_instance_kind`: one `const K_NAME: u32 = Nu;` line per kind, in table
// order, each ending with a line feed.
std::string ui_instance_kind_module();

// How many times the generated module `name` was built in this process (0 or 1; 0 for a fixed
// module): lets tests see that racing first lookups build once.
std::size_t shader_library_builds(std::string_view name);

}  // namespace vesk_render
