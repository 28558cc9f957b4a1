/*
 * Builds the table of factories through which the dictation service gets its Linux desktop
 * objects. desktop_service_platform only fills in callables: no capture, clipboard or keyring
 * object is made until one of them is called. The inserter and clipboard factories capture one
 * SharedClipboard, so both work through the same X11 owner. SystemUrlOpener, which the opener
 * factory returns, passes link targets on to the system.
 */
#include "main/desktop_platform.h"

#include <filesystem>
#include <mutex>

#include "app/sounds/interaction_sounds.h"
#include "framework/audio/capture/pipeline/device_capture_backend.h"
#include "framework/audio/pulse/pulse_host.h"
#include "framework/platform/linux/desktop_text_inserter.h"
#include "framework/platform/linux/permission_probes.h"
#include "framework/platform/linux/secret_service_store.h"
#include "framework/platform/linux/sink_volume_control.h"
#include "framework/platform/linux/x11_clipboard.h"
#include "framework/platform/linux/xdg_autostart.h"
#include "framework/platform/system_opener.h"

namespace murmel_main {
namespace {

// The same text as kBundleId in main/data_folder.h but a separate constant, so changing one leaves
// the other as it was.
constexpr const char* kBundleIdentifier = "ai.murmel.app";
constexpr const char* kApplicationName = "Murmel";

// One X11 clipboard owner for the whole run, opened by whichever factory asks first.
class SharedClipboard {
 public:
  // The lock covers both the test and the opening, so two factories called at once from different
  // threads cannot open two owners. A null result is not remembered: the next call tries to open
  // again.
  std::shared_ptr<vesk_platform::X11Clipboard> get() {
    std::lock_guard lock(mutex_);
    if (!clipboard_) clipboard_ = vesk_platform::X11Clipboard::open();
    return clipboard_;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<vesk_platform::X11Clipboard> clipboard_;
};

// The entry's state is read even when the program's own path is not known; writing it then
// fails with the reason, which the General page shows.
std::unique_ptr<vesk_platform::LoginItem> login_item_for_this_program() {
  return std::make_unique<vesk_platform::XdgAutostartLoginItem>(
      vesk_platform::XdgAutostartLoginItem::for_this_program(kBundleIdentifier, kApplicationName));
}

}  // namespace

vesk_platform::InsertionConfig dictation_insertion_config() {
  using namespace std::chrono_literals;
  vesk_platform::InsertionConfig config;
  config.insert_strategies = {vesk_platform::InsertionStrategy::Accessibility,
                              vesk_platform::InsertionStrategy::ClipboardPaste};
  config.select_strategies = {vesk_platform::SelectionStrategy::Accessibility,
                              vesk_platform::SelectionStrategy::ClipboardCopy};
  config.paste_settle = 250ms;
  config.copy_timeout = 300ms;
  config.modifier_timeout = 500ms;
  config.verify_timeout = 200ms;
  return config;
}

std::expected<void, vesk_platform::PortError> SystemUrlOpener::open(std::string_view target) {
  return vesk_platform::open_with_system(opened_, target);
}

ServicePlatform desktop_service_platform() {
  // Held by shared_ptr and copied into both lambdas that use it, which keeps it alive after this
  // function returns, for as long as either factory exists.
  auto clipboard = std::make_shared<SharedClipboard>();
  ServicePlatform platform;
  platform.capture = []() -> std::unique_ptr<vesk_audio::CaptureBackend> {
    return std::make_unique<vesk_audio::DeviceCaptureBackend>(vesk_audio::pulse::make_pulse_host());
  };
  platform.inserter = [clipboard]() -> std::shared_ptr<vesk_platform::TextInserter> {
    vesk_platform::DesktopInserterOptions options;
    options.config = dictation_insertion_config();
    return vesk_platform::make_desktop_text_inserter(clipboard->get(), std::move(options));
  };
  platform.clipboard = [clipboard]() -> std::shared_ptr<vesk_platform::ClipboardAccess> { return clipboard->get(); };
  // The one factory here that takes an argument: the caller names the journal when it asks for the
  // ducker.
  platform.ducker = [](const std::filesystem::path& journal) { return vesk_platform::make_system_ducker(journal); };
  platform.login_item = login_item_for_this_program;
  platform.secret_store = [] { return std::make_unique<vesk_platform::SecretServiceStore>(); };
  platform.permissions = []() -> std::unique_ptr<vesk_platform::PermissionProbes> {
    return std::make_unique<vesk_platform::DesktopPermissionProbes>();
  };
  platform.opener = []() -> std::unique_ptr<murmel_app::UrlOpener> { return std::make_unique<SystemUrlOpener>(); };
  platform.sounds = []() -> std::unique_ptr<murmel_app::SoundPlayer> {
    return std::make_unique<murmel_app::InteractionSounds>(vesk_audio::pulse::make_pulse_host(), vesk::system_clock());
  };
  return platform;
}

}  // namespace murmel_main
