#pragma once
// Hands an address or a file to the system to open (the browser for the sign-in page, the
// privacy settings for a permission).
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/port_error.h"

namespace murmel_app {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual std::expected<void, vesk_platform::PortError> open(std::string_view target) = 0;
  // With `links_refused` nothing is opened and the answer is the unavailable `links` capability;
  // otherwise exactly `open`.
  std::expected<void, vesk_platform::PortError> open_unless_refused(std::string_view target, bool links_refused);
};

// Opens nothing and remembers every target, for tests and hosts without a system opener yet.
class RecordingOpener final : public UrlOpener {
 public:
  std::expected<void, vesk_platform::PortError> open(std::string_view target) override;
  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

}  // namespace murmel_app
