#pragma once
// What the service thread hands to the dictation service at its start: the platform objects, the
// endpoints and the paths.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/secrets/key_store.h"
#include "app/service/activity.h"
#include "app/service/speech_services.h"
#include "app/service/url_opener.h"
#include "app/sounds/sound_player.h"
#include "core/engine/speech_services.h"
#include "core/settings/settings.h"
#include "framework/audio/capture/capture_backend.h"
#include "framework/base/channel.h"
#include "framework/platform/audio_ducker.h"
#include "framework/platform/clipboard.h"
#include "framework/platform/login_item.h"
#include "framework/platform/permission_probe.h"
#include "framework/platform/text_inserter.h"
#include "framework/runtime/runtime.h"

namespace murmel_app {

// Builds the engine's speech clients from the settings and, while signed in, the account access.
using SpeechServiceFactory = std::function<std::optional<murmel::SpeechServices>(
    const murmel::Settings&, const std::optional<ServiceAccess>&, const vesk_runtime::Handle&)>;

// The shortcut listener's channel: the service sends the configured shortcuts on it.
using ShortcutSender = vesk::Sender<murmel::Shortcuts>;

struct ServicePorts {
  std::string auth_base_url;
  std::string auth_client_id;
  std::string api_base_url;
  std::unique_ptr<vesk_audio::CaptureBackend> capture;  // unprepared; null: no microphone on this host
  std::shared_ptr<vesk_platform::TextInserter> inserter;
  std::shared_ptr<vesk_platform::ClipboardAccess> clipboard;
  std::unique_ptr<vesk_platform::AudioDucker> ducker;  // null: other applications' audio is left alone
  std::unique_ptr<vesk_platform::LoginItem> login_item;
  std::optional<KeyStore> keys;  // always set by the service thread
  std::unique_ptr<vesk_platform::PermissionProbes> permissions;
  std::unique_ptr<UrlOpener> opener;
  std::unique_ptr<SoundPlayer> sounds;  // null: no cues
  SpeechServiceFactory speech_services = make_speech_services;
  std::shared_ptr<HostActivity> activity;
};

struct ServicePaths {
  std::filesystem::path settings_file;  // "settings.json" in the data folder
  std::filesystem::path journal_folder;  // "journal" in the data folder
};

// A permission probe that answers what it is told, for tests and hosts without a probe of their own.
class FixedPermissionProbes final : public vesk_platform::PermissionProbes {
 public:
  FixedPermissionProbes(vesk_platform::PermissionState accessibility, vesk_platform::PermissionState input_monitoring)
      : accessibility_(accessibility), input_monitoring_(input_monitoring) {}
  vesk_platform::PermissionState accessibility() override { return accessibility_; }
  vesk_platform::PermissionState input_monitoring() override { return input_monitoring_; }
  std::optional<vesk_platform::PermissionState> media_authorization(vesk_platform::Permission) override {
    return std::nullopt;
  }

 private:
  vesk_platform::PermissionState accessibility_;
  vesk_platform::PermissionState input_monitoring_;
};

// A login item that cannot be registered: the state of a host without one.
class UnavailableLoginItem final : public vesk_platform::LoginItem {
 public:
  vesk_platform::LoginItemStatus login_item_status() override { return vesk_platform::LoginItemStatus::Unavailable; }
  std::expected<vesk_platform::LoginItemStatus, vesk_platform::PortError> set_login_item(bool) override;
};

}  // namespace murmel_app
