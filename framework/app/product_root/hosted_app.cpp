#include "framework/app/product_root/hosted_app.h"

#include "framework/base/fatal.h"

namespace vesk_app {

HostAppGuard::HostAppGuard(HostApp& app) : app_(&app) {
  if (app_->borrowed_) vesk::fatal("hosted application already borrowed");
  app_->borrowed_ = true;
}

HostAppGuard::~HostAppGuard() {
  if (app_ != nullptr) app_->borrowed_ = false;
}

std::optional<HostAppGuard> downcast_hosted_app(HostedApp& app) {
  if (app.app_type() != vesk::type_identity<HostApp>()) return std::nullopt;
  return std::optional<HostAppGuard>(std::in_place, static_cast<HostApp&>(app));
}

}  // namespace vesk_app
