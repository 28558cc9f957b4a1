#pragma once
// Where the main window learns the desktop's colour scheme: a source that answers the current
// preference text ("dark", "light" or "no_preference") and reports when it may have changed. The
// in-process source serves tests; the desktop one asks the settings portal.
#include <functional>
#include <mutex>
#include <string>

namespace murmel_app::ui::settings {

inline constexpr std::string_view NO_COLOUR_SCHEME_PREFERENCE = "no_preference";

class ColourSchemeSource {
 public:
  virtual ~ColourSchemeSource() = default;
  // The preference now.
  virtual std::string read() = 0;
  // Calls `changed` (on any thread) whenever the preference may have changed.
  virtual void watch(std::function<void()> changed) = 0;
};

// A source whose value a test sets; `set` notifies the watcher.
class InProcessColourSchemeSource final : public ColourSchemeSource {
 public:
  std::string read() override;
  void watch(std::function<void()> changed) override;
  void set(std::string preference);

 private:
  std::mutex mutex_;
  std::string value_{NO_COLOUR_SCHEME_PREFERENCE};
  std::function<void()> changed_;
};

// The portal's `color-scheme` number as a preference text: 1 dark, 2 light, anything else none.
std::string colour_scheme_text(std::uint32_t portal_value);

}  // namespace murmel_app::ui::settings
