#pragma once
// The system locale as the host mirrors it: the process-wide slot the host's offered operation
// fills (this system leaves it empty), the tag parser with its right-to-left tables, and the tag
// the host builds back from a locale value.
#include <optional>
#include <string>
#include <string_view>

#include "framework/ui/environment/environment_change.h"

namespace vesk_app {

// The surface environment's locale record with the script the tag named beside it.
struct HostLocaleValue : vesk_ui::LocaleEnvironment {
  // Kept for the right-to-left decision only; the written value has no script field.
  std::string script;
  bool operator==(const HostLocaleValue&) const = default;
};

// Pieces split at "-" and "_", empty ones skipped. The first, lower-cased, is the language ("und"
// without pieces); then a piece of 2 or 3 ASCII letters or digits, while there is no region, is the
// region upper-cased; a 4-character piece, while there is neither script nor region, is the
// script lower-cased; everything else is ignored. No region gives "ZZ".
HostLocaleValue parse_locale_tag(std::string_view tag);

// The language alone when the region is empty or "ZZ", language-region otherwise; empty when the
// language is empty or "und".
std::string host_locale_tag(std::string_view language, std::string_view region);

// The process-wide system-locale slot.
void set_system_locale(std::optional<std::string> tag);
std::optional<std::string> system_locale();

}  // namespace vesk_app
