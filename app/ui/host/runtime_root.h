#pragma once
// A window's root element: one runtime slot named "runtime:" and the runtime id of the current
// owner. Mounting it builds the hosted window and mounts its view under a runtime handle.
#include <memory>
#include <string>
#include <string_view>

#include "app/ui/host/runtime_handle.h"
#include "framework/app/product_root/runtime_view.h"
#include "framework/ui/element/element.h"

namespace murmel_app::ui {

// The id the reactive runtime gives out for the current owner: "@owner{serial}:runtime:{n}", or
// "@root:runtime:0" when no owner is current.
std::string runtime_id_for_current_owner();

vesk_ui::Element runtime_root_element(WindowBuilder build, WindowViewFactory factory);

// The hosted application the host drives for a mounted window: each frame is a pump of the
// handle, and the unmount disposes it.
class HostedWindowApp final : public vesk_app::HostedApp {
 public:
  HostedWindowApp(std::string name, std::shared_ptr<RuntimeHandle> handle)
      : name_(std::move(name)), handle_(std::move(handle)) {}

  std::optional<std::string> step(std::uint64_t) override { return std::nullopt; }
  std::optional<std::string> tick(std::uint64_t, double, double) override { return std::nullopt; }
  std::optional<std::string> frame(std::uint64_t) override;
  std::optional<std::string> unmount(vesk_ui::OwnerId) override;
  bool wants_frame() const override { return handle_->wants_frame(); }
  std::string_view name() const override { return name_; }
  vesk::TypeIdentity app_type() const override;
  const std::shared_ptr<RuntimeHandle>& handle() const { return handle_; }

 private:
  std::string name_;
  std::shared_ptr<RuntimeHandle> handle_;
};

}  // namespace murmel_app::ui

template <>
struct vesk::TypeName<murmel_app::ui::HostedWindowApp> : vesk::NamedAs<"murmel_app::ui::HostedWindowApp"> {};
