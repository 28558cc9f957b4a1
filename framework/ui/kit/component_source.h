#pragma once
// Stable identifiers of component sources: derived from the application's package name and
// version and a component's full type path, so the same component has the same identifier on every
// run and machine, and two components never share one.
#include <string_view>

#include "framework/identity/id128.h"

namespace vesk_ui::kit {

// The package the identifiers are derived under. The version is fixed here, not taken from the
// build: a new release must not change the identifiers of unchanged components.
inline constexpr std::string_view kComponentPackageName = "murmel-app";
inline constexpr std::string_view kComponentPackageVersion = "0.1.1";

// `source_path` is the full type path, for example "murmel_app::ui::settings::History".
vesk_identity::Id128 component_source_id(std::string_view source_path);

}  // namespace vesk_ui::kit
