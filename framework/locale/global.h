#pragma once
// The process-wide Localizer that the user interface translates through. Until the application
// installs its own, the instance is a Localizer for "en" without catalogs, so every text is its
// formatted English source.
#include <memory>
#include <string>

#include "framework/locale/message.h"

namespace vesk_locale {

// The current instance (created on first use). The caller's reference keeps it alive even when
// another is installed meanwhile.
std::shared_ptr<const Localizer> global_localizer();

// Replaces the process-wide instance. A translation already running finishes with the instance it
// started with; the old one goes when its last holder lets go.
void install_localizer(std::shared_ptr<const Localizer> localizer);

// Appends the translation of `request` through the process-wide instance to `out`. Never fails.
void format_message_global(const MessageRequest& request, std::string& out);

}  // namespace vesk_locale
