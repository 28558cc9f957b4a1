#pragma once
// The accessibility adapter of a Linux desktop: the window's tree exported on the accessibility
// bus as AT-SPI objects, which is what screen readers such as Orca read. The application root
// lives at /org/a11y/atspi/accessible/root and is embedded in the desktop through the registry;
// every tree node is an object at /org/a11y/atspi/accessible/<node number>.
//
// Readers call in on a GLib thread of the adapter's own, which answers from the adapter's copy of
// the last tree under its lock and never touches the UI; the host's updates (main thread) replace
// that copy and tell readers what changed through AT-SPI's event signals. A reader's action goes
// into the shared accessibility state's queue, as the in-process adapter's do.
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "framework/app/accessibility/accessibility_adapter.h"

namespace vesk_app {

struct AtspiAdapterOptions {
  // The accessibility bus; none: AT_SPI_BUS_ADDRESS, else the launcher's answer on the session bus.
  std::optional<std::string> bus_address{};
  // The session bus to ask for the accessibility bus; none: the environment's.
  std::optional<std::string> session_bus_address{};
  std::chrono::milliseconds call_limit{2000};  // for each call the adapter makes
  std::string application_name = "vesk";       // the application root's name
  // The X server of the window, whose mapping and title the frame follows; none: DISPLAY.
  std::optional<std::string> display_name{};
};

inline constexpr const char* ATSPI_ROOT_PATH = "/org/a11y/atspi/accessible/root";
inline constexpr const char* ATSPI_REGISTRY = "org.a11y.atspi.Registry";

class AtspiAccessibilityAdapter final : public AccessibilityAdapter {
 public:
  // Finds and connects to the accessibility bus; the failure says what could not be reached.
  static std::expected<std::unique_ptr<AtspiAccessibilityAdapter>, std::string> connect(
      const AtspiAdapterOptions& options);
  ~AtspiAccessibilityAdapter() override;
  AtspiAccessibilityAdapter(const AtspiAccessibilityAdapter&) = delete;
  AtspiAccessibilityAdapter& operator=(const AtspiAccessibilityAdapter&) = delete;

  // Also refuses when the objects cannot be exported or the registry does not embed the root.
  // Once embedded it asks for the initial tree: a reader may walk the application from now on.
  std::expected<void, AdapterAttachFailure> attach(MainQueue& queue, const NativeWindow& window,
                                                   SharedAccessibilityHost host, RedrawTarget redraw) override;
  std::expected<void, std::string> update_tree(TreeUpdate update) override;
  void update_window_focus(bool focused) override;
  void detach() override;

  // The adapter's unique name on the accessibility bus, which readers address its objects by.
  const std::string& bus_name() const;

  struct Bridge;  // what the bus thread shares with the adapter

 private:
  explicit AtspiAccessibilityAdapter(std::shared_ptr<Bridge> bridge);

  std::shared_ptr<Bridge> bridge_;
};

}  // namespace vesk_app
