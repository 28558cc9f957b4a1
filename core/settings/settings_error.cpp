/*
 * Turns a settings error into readable text, which the header's fmt formatter also uses.
 */
#include "core/settings/settings_error.h"

#include "core/settings/settings.h"

namespace murmel {

std::string to_string(const SettingsError& error) {
  switch (error.kind) {
    case SettingsError::Kind::Io:
      return "settings file I/O: " + error.message;
    case SettingsError::Kind::Invalid:
      return "settings file is not valid: " + error.message;
    case SettingsError::Kind::TooNew:
      return fmt::format("settings file version {} is newer than this build supports ({})", error.version,
                         SETTINGS_VERSION);
  }
  // Each named kind returns above, so only a value outside the enum gets here.
  return {};
}

}  // namespace murmel
