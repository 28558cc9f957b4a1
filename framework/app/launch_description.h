#pragma once
// The application's complete description of itself for the host, and its window, tray and menu
// checks. The manifest checks and the digest are in `launch_manifest.h`.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/app_config.h"
#include "framework/app/app_loop/event_sink.h"
#include "framework/app/launch_description_error.h"
#include "framework/app/launch_extension.h"
#include "framework/app/menu_description.h"
#include "framework/app/window_description.h"

namespace vesk_app {

struct AppEvent;

// The application's event handler, and the registered name of the action type its menu actions
// carry (only actions of that type are accepted).
struct DesktopEventHandler {
  std::shared_ptr<const std::function<void(const AppEvent&)>> handle;
  std::string_view action_type_name;
};

struct SurfaceDecl {
  std::string name;
  std::string backend;
};
struct PortProviderDecl {
  std::string name;
  std::string implementation;
  std::vector<std::string> dependencies;
};
struct NamedProviderDecl {
  std::string name;
  std::string implementation;
};
struct CapabilityDecl {
  std::string name;
  std::string text;
  std::uint64_t identity = 0;
  std::uint16_t value16 = 0;
  std::uint8_t value8 = 0;
};

struct LaunchSpec {
  AppConfig config = AppConfig::default_config();
  std::string app_name;
  std::vector<SurfaceDecl> surfaces;
  std::vector<PortProviderDecl> port_providers;
  std::vector<NamedProviderDecl> asset_providers;
  std::vector<NamedProviderDecl> extensions;
  std::vector<CapabilityDecl> capabilities;
  std::vector<std::string> required_ports;
  std::string host_class = "generic";
  std::vector<std::string> supported_hosts = {"generic", "native", "wasm"};
  std::optional<std::string> secondary_name;
  std::string foundation_contract_digest = "foundation-unset";
  std::string source_digest = "source-unset";
  std::vector<WindowSpec> windows;
  std::optional<std::string> manifest_json;
  std::vector<std::vector<std::uint8_t>> fonts;  // the bytes given to `with_font`
  std::optional<TraySpec> tray;
  std::optional<std::vector<MenuSpec>> menu_bar;
  std::optional<DesktopEventHandler> event_handler;
  std::vector<std::string> scene_ids;
  // The parts that follow the loop from outside (launch_extension.h), called in this order; not
  // the manifest's `extensions` declarations above.
  LaunchExtensions extension_hooks;
  // Shared with the host, which drains it; the application posts to it from any thread.
  AppEventSink command_queue = new_app_event_sink();

  explicit LaunchSpec(std::string name) : app_name(std::move(name)) {}

  LaunchSpec& with_font(std::vector<std::uint8_t> bytes) {
    fonts.push_back(std::move(bytes));
    return *this;
  }
};

std::optional<LaunchSpecError> check_windows_tray_menus(const LaunchSpec& spec);

}  // namespace vesk_app
