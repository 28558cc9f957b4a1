#include "framework/app/window_loop/window_commands.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "framework/app/host_window/content_size.h"
#include "framework/app/host_window/window_placement.h"
#include "framework/app/host_window/window_show.h"

namespace vesk_app {
namespace {

constexpr std::string_view kQuitId = "vesk.quit";

std::optional<std::size_t> window_named(const AppLoop& loop, std::string_view name) {
  const auto found = std::find_if(loop.windows.begin(), loop.windows.end(),
                                  [name](const HostWindow& window) { return window.name == name; });
  if (found == loop.windows.end()) return std::nullopt;
  return static_cast<std::size_t>(found - loop.windows.begin());
}

MenuAction menu_action_of(const LiveMenus& menus, std::string_view id) {
  if (id.starts_with(TRAY_ID_PREFIX) && menus.tray) return menus.tray->menu.table.action_of(id);
  if (id.starts_with(BAR_ID_PREFIX) && menus.main_menu) return menus.main_menu->table.action_of(id);
  return nullptr;
}

void handle_activation(AppLoop& loop, std::string_view id) {
  if (id == kQuitId) {
    request_quit(loop);
    return;
  }
  if (MenuAction action = menu_action_of(loop.menus, id)) post_app_event(loop, AppEvent{MenuActionChosen{action}});
}

std::chrono::nanoseconds fade_of(const std::optional<WindowFade>& asked, const WindowSpec& spec) {
  return fade_duration(asked.value_or(spec.fade));
}

class CommandApplier {
 public:
  CommandApplier(WindowedLoop& loop, ShellEventLoop& event_loop) : loop_(loop), app_(loop.app), event_loop_(event_loop) {}

  // The error that ends the run, if the command failed.
  std::expected<void, std::string> apply(WindowCommand& command) {
    return std::visit([this](auto& kind) { return apply_kind(kind); }, command);
  }

 private:
  HostWindow* find(std::string_view name, std::size_t* index = nullptr) {
    const std::optional<std::size_t> found = window_named(app_, name);
    if (!found) return nullptr;
    if (index != nullptr) *index = *found;
    return &app_.windows[*found];
  }

  std::expected<void, std::string> apply_kind(SetVisible& command) {
    std::size_t index = 0;
    HostWindow* window = find(command.window, &index);
    if (window == nullptr) return {};
    const auto fade = fade_of(command.fade, window->spec);
    if (command.visible) return show_window(app_, index, event_loop_, fade, loop_.clock->now());
    hide_window(app_, index, event_loop_.main_queue(), fade, loop_.clock->now());
    return {};
  }

  std::expected<void, std::string> apply_kind(BringToFront& command) {
    std::size_t index = 0;
    HostWindow* window = find(command.window, &index);
    // An overlay comes and goes with its own commands; raising it would take the focus.
    if (window == nullptr || window->spec.overlay) return {};
    auto shown = show_window(app_, index, event_loop_, fade_duration(window->spec.fade), loop_.clock->now());
    if (!shown) return shown;
    HostWindow& raised = app_.windows[index];
    if (raised.native_window) bring_window_to_front(event_loop_.main_queue(), raised.native_window);
    return {};
  }

  std::expected<void, std::string> apply_kind(SetClickThrough& command) {
    HostWindow* window = find(command.window);
    if (window == nullptr || !window->spec.overlay) return {};
    window->click_through = command.click_through;
    if (window->native_window && app_.styling) app_.styling->set_click_through(window->native_window, command.click_through);
    return {};
  }

  std::expected<void, std::string> apply_kind(Move& command) {
    HostWindow* window = find(command.window);
    if (window == nullptr) return {};
    if (command.placement.screen == static_cast<ScreenChoice>(255)) {
      window->spec.placement.reset();
    } else {
      window->spec.placement = command.placement;
    }
    if (window->native_window) place_window(event_loop_, window->native_window, window->spec.placement);
    return {};
  }

  std::expected<void, std::string> apply_kind(Resize& command) {
    HostWindow* window = find(command.window);
    if (window == nullptr || command.width == 0 || command.height == 0) return {};
    window->spec.width = command.width;
    window->spec.height = command.height;
    // An auto-sized window takes its size from its content at its next frame instead.
    if (window->spec.auto_size == kAutoSizeOff && window->native_window) {
      set_content_size(event_loop_.main_queue(), window->native_window, command.width, command.height);
    }
    return {};
  }

  std::expected<void, std::string> apply_kind(SetDockVisible& command) {
    app_.config.show_in_dock = command.show;
    event_loop_.set_activation_policy(command.show ? ActivationPolicy::Regular : ActivationPolicy::Accessory);
    return {};
  }

  std::expected<void, std::string> apply_kind(Exit&) {
    app_.exit_requested = true;
    return {};
  }

  std::expected<void, std::string> apply_kind(RequestQuit&) {
    request_quit(app_);
    return {};
  }

  std::expected<void, std::string> apply_kind(SetTrayIcon& command) {
    return set_tray_icon(app_.menus, std::move(command.rgba), command.width, command.height);
  }

  std::expected<void, std::string> apply_kind(SetTrayTooltip& command) {
    return set_tray_tooltip(app_.menus, std::move(command.text));
  }

  template <class ItemCommand>
    requires(std::is_same_v<ItemCommand, SetMenuItemEnabled> || std::is_same_v<ItemCommand, SetMenuItemChecked> ||
             std::is_same_v<ItemCommand, SetMenuItemText>)
  std::expected<void, std::string> apply_kind(ItemCommand& command) {
    update_live_menu_items(app_.menus, MenuItemCommand{command});
    return {};
  }

  WindowedLoop& loop_;
  AppLoop& app_;
  ShellEventLoop& event_loop_;
};

}  // namespace

void handle_mailbox_messages(WindowedLoop& loop) {
  AppLoop& app = loop.app;
  if (!app.mailbox_sink) return;
  for (PostedMessage& message : mailbox_sink_drain(*app.mailbox_sink)) {
    std::visit(
        [&app](auto& kind) {
          using Kind = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<Kind, PostedMenuActivation>) {
            handle_activation(app, kind.id);
          } else {
            post_app_event(app, AppEvent{TrayNotice{kind}});
          }
        },
        message);
  }
}

bool apply_window_commands(WindowedLoop& loop, ShellEventLoop& event_loop) {
  CommandApplier applier(loop, event_loop);
  for (WindowCommand& command : event_sink_drain(loop.app.command_queue)) {
    if (auto applied = applier.apply(command); !applied) {
      fail_loop(loop.app, std::move(applied.error()));
      event_loop.exit();
      return false;
    }
  }
  return true;
}

}  // namespace vesk_app
