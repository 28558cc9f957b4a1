#include "main/desktop_host.h"

#include <optional>

#include "framework/app/accessibility_linux/accessibility_adapter_choice.h"
#include "framework/app/shell_x11/x11_presenter_factory.h"
#include "framework/app/shell_x11/x11_reduced_motion.h"
#include "framework/app/shell_x11/x11_shell.h"
#include "framework/app/shell_x11/x11_window_styling.h"
#include "framework/app/status_item_linux/status_notifier_library.h"
#include "framework/gpu/entry_table.h"

namespace murmel_main {
namespace {

// The X11 presenters need the event loop's main queue, which exists only once the run has
// created its loop: they are made then, just before the loop runs.
class LoopPresenters final : public vesk_app::PresenterFactory {
 public:
  void attach(vesk_app::MainQueue& queue) { factory_.emplace(queue, vesk_gpu::default_library_path()); }

  std::expected<vesk_app::WindowPresenter, vesk_app::PresentError> create_window_presenter(
      const vesk_app::NativeWindow& window, bool gpu, std::uint8_t present_mode,
      const vesk_app::RateSettings& settings) override {
    if (!factory_) {
      return std::unexpected(vesk_app::PresentError{
          vesk_app::present_error::Software{"the event loop is not running yet", "create"}});
    }
    return factory_->create_window_presenter(window, gpu, present_mode, settings);
  }

 private:
  std::optional<vesk_app::x11_shell::X11PresenterFactory> factory_;
};

}  // namespace

std::shared_ptr<const vesk_app::WindowedHost> desktop_windowed_host(const std::string& display) {
  auto host = std::make_shared<vesk_app::WindowedHost>();
  host->platform = &vesk_app::X11ShellPlatform::instance();
  auto presenters = std::make_shared<LoopPresenters>();
  host->presenters = presenters;
  host->before_run = [presenters](vesk_app::WindowedLoop&, vesk_app::ShellEventLoop& loop) {
    presenters->attach(loop.main_queue());
  };
  vesk_app::StatusNotifierOptions tray;
  tray.id = "murmel";
  host->menu_library = std::make_shared<vesk_app::StatusNotifierLibrary>(tray);
  host->styling = vesk_app::x11_window_styling();
  host->accessibility_adapters = [] {
    vesk_app::AtspiAdapterOptions options;
    options.application_name = "Murmel";
    return vesk_app::choose_accessibility_adapter(options);
  };
  // Without a settings connection the preference is never read, and motion stays as it is.
  if (auto motion = vesk_app::X11ReducedMotionSource::open(display)) host->reduced_motion = *motion;
  return host;
}

}  // namespace murmel_main
