/*
 * Wraps a window in an element that the host can mount as a runtime of its own. The element's slot
 * holds one descriptor that keeps the window builder and the view factory; mounting runs both and
 * gives back the view with a hosted app around the runtime handle. From then on the app passes
 * frames and the unmount to that handle and turns its errors into text.
 */
#include "app/ui/host/runtime_root.h"

#include <fmt/format.h>

#include "framework/ui/owner.h"

namespace murmel_app::ui {
namespace {

class WindowDescriptor final : public vesk_app::RuntimeDescriptor {
 public:
  WindowDescriptor(std::string id, WindowBuilder build, WindowViewFactory factory)
      : id_(std::move(id)), build_(std::move(build)), factory_(std::move(factory)) {}

  std::string_view name() const override { return id_; }
  std::expected<vesk_app::RuntimeMount, std::string> mount(const vesk_app::RuntimeMountContext&,
                                                           vesk_ui::OwnerId) override {
    // Builder and factory are passed without a move, so the descriptor still holds both after a
    // mount.
    std::expected<MountedWindow, std::string> mounted = mount_under_runtime(build_, factory_);
    if (!mounted) return std::unexpected(std::move(mounted.error()));
    return vesk_app::RuntimeMount{std::make_unique<HostedWindowApp>(id_, std::move(mounted->handle)),
                                  std::move(mounted->view)};
  }

 private:
  std::string id_;
  WindowBuilder build_;
  WindowViewFactory factory_;
};

std::uint64_t& runtime_ids_given() {
  // One count per thread for all owners: ids asked for under owner 5 and then owner 9 end in
  // runtime:0 and runtime:1.
  thread_local std::uint64_t given = 0;
  return given;
}

}  // namespace

std::string runtime_id_for_current_owner() {
  const vesk_ui::OwnerSnapshot owner = vesk_ui::current_owner_context();
  if (owner.kind == vesk_ui::OwnerSnapshot::no_owner) return "@root:runtime:0";
  return fmt::format("@owner{}:runtime:{}", owner.serial, runtime_ids_given()++);
}

vesk_ui::Element runtime_root_element(WindowBuilder build, WindowViewFactory factory) {
  std::string id = runtime_id_for_current_owner();
  // Built before id is moved into the descriptor.
  std::string name = "runtime:" + id;
  auto descriptor = std::make_shared<WindowDescriptor>(std::move(id), std::move(build), std::move(factory));
  vesk_ui::Element element = vesk_app::runtime_slot_element({std::move(descriptor)}, "murmel_app::ui::runtime_root");
  return vesk_ui::Element::set_name_owned(std::move(element), std::move(name));
}

std::optional<std::string> HostedWindowApp::frame(std::uint64_t) {
  // Input goes in before the window is rendered; a failed pump skips the render.
  std::expected<void, RuntimeError> pumped = handle_->pump_input();
  if (!pumped) return to_string(pumped.error());
  std::expected<void, RuntimeError> rendered = handle_->render_step();
  if (!rendered) return to_string(rendered.error());
  return std::nullopt;
}

std::optional<std::string> HostedWindowApp::unmount(vesk_ui::OwnerId) {
  std::expected<void, RuntimeError> disposed = handle_->dispose(handle_->mounted_generation());
  if (!disposed) return to_string(disposed.error());
  return std::nullopt;
}

vesk::TypeIdentity HostedWindowApp::app_type() const { return vesk::type_identity<HostedWindowApp>(); }

}  // namespace murmel_app::ui
