#pragma once
// A hosted application of a type the host does not drive through a world: every visit of the
// hosted worlds skips it.
#include <optional>
#include <string>
#include <string_view>

#include "framework/app/product_root/hosted_app.h"

namespace vesk_app::testing {

class ForeignApp final : public HostedApp {
 public:
  std::optional<std::string> step(std::uint64_t) override { return std::nullopt; }
  std::optional<std::string> tick(std::uint64_t, double, double) override { return std::nullopt; }
  std::optional<std::string> frame(std::uint64_t) override { return std::nullopt; }
  std::optional<std::string> unmount(vesk_ui::OwnerId) override { return std::nullopt; }
  std::string_view name() const override { return "foreign"; }
  vesk::TypeIdentity app_type() const override { return vesk::type_identity<int>(); }
};

}  // namespace vesk_app::testing
